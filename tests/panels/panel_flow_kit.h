// Panels for the panel manager's flow tests: their placement, options, open result and tween length come
// from a per-resource spec the test sets, and what the manager does to them goes into one journal
// ("Res:Event"). They are made by the real factory from templates served by the fake loader.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panel_root_kit.h"
#include "panels/base_panel.h"
#include "panels/panel_info.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_helper.h"
#include "platform/async/awaitables.h"
#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "ui_test_kit.h"

namespace kavo::test {

struct PanelSpec {
    EPanelLayer layer = EPanelLayer::Panel;
    EPanelOption option = EPanelOption::None;
    EPanelStackOption stack = EPanelStackOption::Visible;
    int priority = 0;
    EWindowOption window = EWindowOption::None;
    bool openResult = true;
    bool throwInOpen = false;
    int tweenFrames = 0;    // frames each open or close animation lasts
    bool banClose = false;  // what DoBanClose answers
    float cacheTime = 10;
};

inline std::map<std::string, PanelSpec>& PanelSpecs() {
    static std::map<std::string, PanelSpec> specs;
    return specs;
}
inline std::vector<std::string>& FlowJournal() {
    static std::vector<std::string> journal;
    return journal;
}
// The holder the last pooled-parameter open handed a panel (weak: it must not keep the holder out of the
// pool).
inline std::weak_ptr<ParamVo>& LastOpenHolder() {
    static std::weak_ptr<ParamVo> holder;
    return holder;
}

class FlowPanel : public BasePanel, public IKAVOBack, public IKAVOBanClose {
  public:
    const PanelSpec& Spec() const { return PanelSpecs()[UIResName()]; }
    EPanelLayer Layer() const override { return Spec().layer; }
    EPanelOption PanelOption() const override { return Spec().option; }
    EPanelStackOption StackOption() const override { return Spec().stack; }
    int Priority() const override { return Spec().priority; }
    EWindowOption WindowOption() const override { return Spec().window; }

    void OnClose() override { Note("OnClose"); }
    void DoBackClose(PanelInfo& info) override { Note("DoBackClose " + info.Name()); }
    void DoBackAdd(PanelInfo& info) override { Note("DoBackAdd " + info.Name()); }
    void DoBackHome(PanelInfo& info) override { Note("DoBackHome " + info.Name()); }
    bool DoBanClose() override { return Spec().banClose; }

    std::weak_ptr<ParamVo> holder;  // the last open's holder, as the handler saw it
    Object data;                    // and its data then

  protected:
    void Note(const std::string& what) const { FlowJournal().push_back(UIResName() + ":" + what); }
    float CachePanelTime() const override { return Spec().cacheTime; }

    Task<bool> OnOpen() override {
        Note("OnOpen");
        if (Spec().throwInOpen) throw InvalidOperationError("boom");
        return Task<bool>::FromResult(Spec().openResult);
    }
    Task<bool> OnOpen(std::shared_ptr<ParamVo> param) override {
        holder = param;
        LastOpenHolder() = param;
        data = param ? param->Data : Object();
        return OnOpen();
    }
    Task<void> OnOpenTween() override { return Animate("OpenTween"); }
    Task<void> OnCloseTween() override { return Animate("CloseTween"); }

  private:
    Task<void> Animate(std::string name) {
        auto keep = weak_from_this().lock();
        Note(name);
        for (int i = 0; i < Spec().tweenFrames; ++i)
            co_await NextFrame();
        Note(name + " end");
    }
};

// A second creator class, so that a test can open one panel by class.
class ClassPanel : public FlowPanel {};
// Opens with typed parameters.
class TypedPanel : public FlowPanel, public IKAVOOpen<int, std::string> {
  public:
    int number = 0;
    std::string text;
    Task<bool> OnOpen(int n, std::string t) override {
        Note("OnOpen typed");
        number = n;
        text = std::move(t);
        return Task<bool>::FromResult(true);
    }
};
// A creator that is not a panel, under a panel record.
class NotAPanelUI : public UIBase {};

inline UIBindVo PanelRecord(const TypeInfo& creator, std::string res) {
    return {&TypeOf<BasePanel>(), &creator, &creator, "Test", std::move(res)};
}

class PanelFlowTest : public PanelRootTest {
  protected:
    void SetUp() override {
        PanelRootTest::SetUp();
        PanelSpecs().clear();
        FlowJournal().clear();
    }
    void TearDown() override {
        PanelRootTest::TearDown();
        PanelSpecs().clear();
        FlowJournal().clear();
    }

    // Registers the records, serves one template per record and starts the manager.
    void Start(const std::vector<UIBindVo>& records) {
        UIBindHelper::InternalGameGetUIBindVoFunc = [records] { return records; };
        for (const UIBindVo& vo : records) {
            loader.Add(vo.ResName, KitTemplateNode(vo.ResName, nullptr, vo.PkgName, vo.ResName)
                                       ->GetSceneObject()
                                       ->SharedAs<platform::EngineObject>());
        }
        ASSERT_TRUE(StartPanelMgr());
        log().Clear();
        FlowJournal().clear();
    }
    // Records for FlowPanel under each name, with their specs.
    void StartPanels(const std::map<std::string, PanelSpec>& specs) {
        std::vector<UIBindVo> records;
        for (const auto& [name, spec] : specs) {
            PanelSpecs()[name] = spec;
            records.push_back(PanelRecord(TypeOf<FlowPanel>(), name));
        }
        Start(records);
    }

    // Opens by name and runs the frames it needs.
    std::shared_ptr<BasePanel> Open(const std::string& name, int frames = 0) {
        auto task = mgr->OpenPanelAsync(name);
        Frames(frames);
        EXPECT_TRUE(task.IsCompleted()) << name;
        return task.IsCompleted() ? task.Result() : nullptr;
    }
    void Close(const std::string& name, bool tween = true, bool ignoreElse = false, int frames = 0) {
        auto task = mgr->ClosePanelAsync(name, tween, ignoreElse);
        Frames(frames);
        EXPECT_TRUE(task.IsCompleted()) << name;
    }
    // The panel objects of a layer, in sibling order, by resource name (active ones marked "+").
    std::vector<std::string> LayerContents(EPanelLayer layer) {
        std::vector<std::string> names;
        platform::SceneObject& rect = *mgr->GetLayerRect(layer)->GetSceneObject();
        for (int i = 0; i < rect.ChildCount(); ++i) {
            auto child = rect.GetChild(i);
            std::string name = child->Name();
            if (auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at);
            names.push_back(name + (child->ActiveSelf() ? "+" : ""));
        }
        return names;
    }
    std::vector<std::string> Errors() { return log().Texts(platform::LogLevel::Error); }
    // The journal's entries since the last call.
    std::vector<std::string> TakeJournal() { return std::exchange(FlowJournal(), {}); }
};

}  // namespace kavo::test
