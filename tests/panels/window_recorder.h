// A recording window for the window, panel and view tests: its options, handler result and animation
// length are set by the test, and every hook it runs is appended to `trace`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton_mgr.h"
#include "panels/base_panel.h"
#include "panels/base_view.h"
#include "panels/panel_mgr.h"
#include "platform/async/awaitables.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_object.h"
#include "support/kavo_test.h"

namespace kavo::test {

template <class Base>
class Recorder : public Base {
  public:
    EWindowOption option = EWindowOption::None;
    std::vector<std::string> trace;
    bool openResult = true;
    bool throwInOpen = false;
    bool throwInTween = false;
    // Frames the open and close animations take (0: none pass).
    int tweenFrames = 0;
    // Called inside the open and close animations.
    std::function<void()> inTween;

    // Gives the window an owner object, its binding record's names and the panel manager link, as the
    // factory would.
    void Bind(const std::string& resName, bool active) {
        auto owner = platform::SceneObject::Create(resName);
        owner->SetActive(active);
        this->OwnerSceneObject = owner;
        this->m_UIBindVo.PkgName = "TestPkg";
        this->m_UIBindVo.ResName = resName;
        this->m_PanelMgr = PanelMgr::Inst();
    }

    EWindowOption WindowOption() const override { return option; }
    void OnClose() override { trace.push_back("OnClose"); }
    int CountOf(const std::string& entry) const {
        int n = 0;
        for (const auto& t : trace)
            n += t == entry;
        return n;
    }

  protected:
    Task<bool> OnOpen() override {
        trace.push_back("OnOpen");
        if (throwInOpen) throw InvalidOperationError("open failed");
        return Task<bool>::FromResult(openResult);
    }
    Task<void> OnOpenTween() override { return Animate("OpenTween", true); }
    void OnOpenTweenStart() override {
        trace.push_back("OpenStart");
        Base::OnOpenTweenStart();
    }
    void OnOpenTweenEnd() override {
        trace.push_back("OpenEnd");
        Base::OnOpenTweenEnd();
    }
    Task<void> OnCloseTween() override { return Animate("CloseTween", false); }
    void OnCloseTweenStart() override {
        trace.push_back("CloseStart");
        Base::OnCloseTweenStart();
    }
    void OnCloseTweenEnd() override {
        trace.push_back("CloseEnd");
        Base::OnCloseTweenEnd();
    }

  private:
    Task<void> Animate(std::string name, bool open) {
        trace.push_back(name);
        if (inTween) inTween();
        if (throwInTween) throw InvalidOperationError("tween failed");
        for (int i = 0; i < tweenFrames; ++i)
            co_await NextFrame();
        Task<void> base = open ? Base::OnOpenTween() : Base::OnCloseTween();
        co_await base;
    }
};

template <class W>
std::shared_ptr<W> MakeWindow(const std::string& resName = "TestRes", bool active = true) {
    auto window = std::make_shared<W>();
    window->Bind(resName, active);
    return window;
}

// Windows reach the panel manager, a singleton.
class WindowTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
    }
};

using PanelRecorder = Recorder<BasePanel>;
using ViewRecorder = Recorder<BaseView>;

}  // namespace kavo::test
