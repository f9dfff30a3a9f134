// What the interface object tests share: interface classes that write every hook they get into one journal
// (and throw from a chosen one), templates built in code with their binding components, and a fixture that
// serves them through a fake loader with their binding records registered.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/collection_pools.h"
#include "foundation/fake_loader.h"
#include "foundation/singleton_mgr.h"
#include "panels/base_component.h"
#include "panels/ui_base.h"
#include "panels/ui_bind_cde_table.h"
#include "panels/ui_bind_helper.h"
#include "platform/core/errors.h"
#include "platform/core/object.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"

namespace kavo::test {

// Marks the list ListPool<Object> hands out next (by a capacity nothing else asks for), so that a test sees
// whether an open that took it gave it back: the pool hands out the last list it got first.
class MarkedPoolList {
  public:
    static constexpr size_t kMark = 4099;

    MarkedPoolList() {
        // Empty this thread's cache, so that the marked list is the one on top.
        for (int i = 0; i < detail::PoolThreadCache::kPerStore; ++i)
            m_held.push_back(ListPool<Object>::Get());
        PooledList<Object> list = ListPool<Object>::Get();
        list->reserve(kMark);
        ListPool<Object>::Put(std::move(list));
    }
    ~MarkedPoolList() {
        for (auto& list : m_held)
            ListPool<Object>::Put(std::move(list));
    }
    MarkedPoolList(const MarkedPoolList&) = delete;
    MarkedPoolList& operator=(const MarkedPoolList&) = delete;

    // True when the next list handed out is the marked one (it goes back on top either way).
    bool IsBack() const {
        PooledList<Object> list = ListPool<Object>::Get();
        const bool back = list->capacity() == kMark;
        ListPool<Object>::Put(std::move(list));
        return back;
    }

  private:
    std::vector<PooledList<Object>> m_held;
};

// "Owner:Hook" entries, in call order.
inline std::vector<std::string>& UIJournal() {
    static std::vector<std::string> journal;
    return journal;
}
// "Owner:Hook" that throws InvalidOperationError("boom") when it is reached; empty for none.
inline std::string& UIThrowAt() {
    static std::string at;
    return at;
}
// The journal's entries for `hook` only, in order.
inline std::vector<std::string> UIJournalOf(const std::string& hook) {
    std::vector<std::string> out;
    for (const std::string& e : UIJournal())
        if (e.size() > hook.size() && e.compare(e.size() - hook.size(), hook.size(), hook) == 0 &&
            e[e.size() - hook.size() - 1] == ':')
            out.push_back(e);
    return out;
}

inline void NoteUIHook(const UIBase& ui, const char* hook) {
    const platform::SceneObject* owner = ui.OwnerSceneObject.GetEvenIfDestroyed();
    std::string entry = (owner ? owner->Name() : std::string("?")) + ":" + hook;
    UIJournal().push_back(entry);
    if (entry == UIThrowAt()) throw InvalidOperationError("boom");
}

// Writes the hooks every interface class may override.
template <class Base>
class Journaled : public Base {
  protected:
    void UIBind() override { NoteUIHook(*this, "UIBind"); }
    void Initialize() override { NoteUIHook(*this, "Initialize"); }
    void OnStart() override { NoteUIHook(*this, "OnStart"); }
    void OnActivate() override { NoteUIHook(*this, "OnActivate"); }
    void OnDeactivate() override { NoteUIHook(*this, "OnDeactivate"); }
    void UnUIBind() override { NoteUIHook(*this, "UnUIBind"); }
    void OnDestroyed() override { NoteUIHook(*this, "OnDestroyed"); }
};

// Every hook, the framework's own included.
class JournalUI : public Journaled<UIBase> {
  public:
    const platform::Handle<UIBindCDETable>& BoundTable() const { return CDETable(); }
    const platform::Handle<UIBindEventTable>& BoundEvents() const { return EventTable(); }
    bool HasPanelMgr() const { return m_PanelMgr != nullptr; }

  protected:
    void SealedInitialize() override { NoteUIHook(*this, "SealedInitialize"); }
    void SealedStart() override { NoteUIHook(*this, "SealedStart"); }
    void SealedOnDestroy() override { NoteUIHook(*this, "SealedOnDestroy"); }
};

// A reusable part: the framework hooks are sealed empty.
using JournalPart = Journaled<BaseComponent>;

// One creator class per record of the tests.
class KitShopUI : public JournalUI {};
class KitTipUI : public JournalUI {};
class KitItemPart : public JournalPart {};
class KitGemPart : public JournalPart {};
class KitBadgePart : public JournalPart {};

inline UIBindVo KitRecord(const TypeInfo& creator, std::string pkg, std::string res) {
    return {&TypeOf<UIBase>(), &creator, &creator, std::move(pkg), std::move(res)};
}

// An object with a rect transform and a binding component for (pkg, res), under `parent`, or a detached root
// (a template, as a loader holds it) when `parent` is null.
inline platform::Handle<UIBindCDETable> KitTemplateNode(const std::string& name,
                                                        platform::SceneObject* parent, const std::string& pkg,
                                                        const std::string& res) {
    platform::Handle<platform::SceneObject> object =
        parent ? platform::SceneObject::Create(name, parent, platform::TransformKind::RectTransform)
               : platform::World::Current().Scenes().CreateDetachedObject(
                     name, platform::TransformKind::RectTransform);
    auto cde = object->AddComponent<UIBindCDETable>();
    cde->PkgName = pkg;
    cde->ResName = res;
    return cde;
}

// A nested child template under `parent`'s object, listed in `parent`'s AllChildCdeTable.
inline platform::Handle<UIBindCDETable> KitChildNode(UIBindCDETable& parent, const std::string& name,
                                                     const std::string& pkg, const std::string& res,
                                                     bool active = true) {
    auto child = KitTemplateNode(name, parent.GetSceneObject(), pkg, res);
    child->GetSceneObject()->SetActive(active);
    parent.AllChildCdeTable.push_back(child);
    return child;
}

class UIKitTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
        UIJournal().clear();
        UIThrowAt().clear();
        loader.Install();
    }
    void TearDown() override {
        UIJournal().clear();
        UIThrowAt().clear();
        KavoTest::TearDown();
    }

    // Registers the records (once per test, before the first lookup).
    void UseRecords(std::vector<UIBindVo> records) {
        UIBindHelper::InternalGameGetUIBindVoFunc = [records = std::move(records)] { return records; };
        ASSERT_TRUE(UIBindHelper::InitAllBind());
    }
    // Serves `root` (a template) as `res`.
    void Serve(const std::string& res, const platform::Handle<UIBindCDETable>& root) {
        loader.Add(res, root->GetSceneObject()->SharedAs<platform::EngineObject>());
    }
    std::vector<std::string> Errors() { return log().Texts(platform::LogLevel::Error); }

    FakeLoader loader;
};

}  // namespace kavo::test
