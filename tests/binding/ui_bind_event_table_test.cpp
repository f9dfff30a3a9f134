/*
 * Checks how an event table connects the binds in its part of a scene tree, finds events by name
 * or by type, and drops their subscribers. The tests place binds with Bind first and then call
 * Table, whose reactivation of the node triggers the connecting, so a bind's name must be set by
 * then. A connected bind points at the very event object that the table returns from FindEvent,
 * and most checks compare those two pointers. Failures show up either as log entries or as a
 * CastError, so tests clear the fixture's log between steps to tell which call wrote what.
 */
#include "binding/ui_bind_event_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binding/ui_event_bind.h"
#include "platform/document/document.h"
#include "platform/document/field_codecs.h"
#include "platform/document/instantiate.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;

// A bind that records its connections.
class ProbeBind : public UIEventBind {
  public:
    // An empty filter does not stop a connection to an event with parameters: the document test
    // connects this bind to "Pick", which carries an Int and a String.
    std::vector<EUIEventParamType> GetFilterParamType() const override { return {}; }
    // Counts refreshes so that a test can tell one connection from a repeated one.
    void RefreshBind() override { ++refreshes; }
    int refreshes = 0;
};

KAVO_COMPONENT(ProbeBind, UIEventBind);

class UIBindEventTableTest : public test::KavoTest {
  protected:
    static std::shared_ptr<UIEventBase> Event(const std::string& name) { return UIEventP0(name).Event(); }
    static Handle<ProbeBind> Bind(SceneObject& node, std::string eventName) {
        auto bind = node.AddComponent<ProbeBind>();
        bind->m_EventName = std::move(eventName);
        return bind;
    }
    // Adds a table with the events to `node`; it wakes, and connects, once the node is active again.
    static Handle<UIBindEventTable> Table(SceneObject& node, std::vector<std::string> events) {
        // On an active node the table would wake inside AddComponent, before it holds an event,
        // and the binds would find nothing to connect to.
        node.SetActive(false);
        auto table = node.AddComponent<UIBindEventTable>();
        for (const std::string& name : events)
            table->SetEvent(Event(name));
        node.SetActive(true);
        return table;
    }
};

TEST_F(UIBindEventTableTest, ConnectsItsPartOfTheTreeDownToNestedTables) {
    auto root = SceneObject::Create("root");
    auto hidden = SceneObject::Create("hidden", root.Get());
    // Stays inactive for the whole test, so its bind can only be connected by the table's walk.
    hidden->SetActive(false);
    auto nested = SceneObject::Create("nested", root.Get());
    auto deep = SceneObject::Create("deep", nested.Get());

    auto onRoot = Bind(*root, "Close");
    auto onHidden = Bind(*hidden, "Close");
    auto onDeep = Bind(*deep, "Pick");
    // The nested table wakes first and connects "deep". Waking the root table later switches this
    // subtree off and on again, which must not connect it a second time.
    auto nestedTable = Table(*nested, {"Pick"});
    // The root table also defines "Pick", so if its walk went past the nested table, "deep" would
    // end up on the wrong event instead of merely failing.
    auto rootTable = Table(*root, {"Close", "Pick"});

    EXPECT_TRUE(onRoot->m_Binded);
    EXPECT_TRUE(onHidden->m_Binded);  // inactive nodes are connected too
    EXPECT_EQ(onRoot->m_UIEvent, rootTable->FindEvent("Close"));
    EXPECT_EQ(onHidden->m_UIEvent, rootTable->FindEvent("Close"));
    EXPECT_EQ(onRoot->EventTable(), rootTable);
    // The bind below the nested table belongs to it alone, connected once.
    EXPECT_EQ(onDeep->m_UIEvent, nestedTable->FindEvent("Pick"));
    EXPECT_NE(onDeep->m_UIEvent, rootTable->FindEvent("Pick"));
    EXPECT_EQ(onDeep->refreshes, 1);
    EXPECT_TRUE(log().Texts().empty());
}

TEST_F(UIBindEventTableTest, ConnectionErrorsNameTheNode) {
    auto root = SceneObject::Create("root");
    auto button = SceneObject::Create("button", root.Get());
    auto missing = Bind(*button, "Nope");
    auto unnamed = Bind(*button, "");
    auto authored = Bind(*button, "stale name");
    // This event is a separate object from the table's "Close". Its name wins over m_EventName,
    // and connecting replaces the reference with the table's own event.
    authored->m_UIEvent = Event("Close");  // an authored reference lends its name only
    auto table = Table(*root, {"Close"});

    EXPECT_EQ(missing->m_UIEvent, nullptr);
    EXPECT_EQ(unnamed->m_UIEvent, nullptr);
    EXPECT_EQ(authored->m_UIEvent, table->FindEvent("Close"));
    // One error for three binds: an empty name leaves the bind unconnected without a message, and
    // "stale name" is not looked up.
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"button没找到这个事件 Nope 请检查配置"});
    EXPECT_EQ(log().Entries().front().context, missing.Get());

    log().Clear();
    auto loose = SceneObject::Create("loose");
    auto orphan = Bind(*loose, "Close");
    // With no table above the node nothing triggers a connection, so the test asks for it
    // directly.
    orphan->OnRefreshEvent();
    EXPECT_EQ(orphan->m_UIEvent, nullptr);
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"loose 事件表==ull 请检查"});
}

TEST_F(UIBindEventTableTest, LookupsAndClears) {
    auto root = SceneObject::Create("root");
    auto table = Table(*root, {"Idle", "Busy"});
    // An empty name counts as an error and is logged, while an unknown name just below gives null
    // silently.
    EXPECT_EQ(table->FindEvent(""), nullptr);
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"空的事件名称  请检查"});
    log().Clear();
    EXPECT_EQ(table->FindEvent("missing"), nullptr);
    EXPECT_FALSE(table->FindEvent<UIEventP0>("missing"));
    EXPECT_TRUE(table->FindEvent<UIEventP0>("Idle"));
    // A name that exists with other parameter types throws, so callers can tell a wrong type from
    // an absent event, which gives an empty result.
    EXPECT_THROW(table->FindEvent<UIEventP1<int32_t>>("Idle"), CastError);

    EXPECT_FALSE(table->ClearEvent("Idle"));  // no subscriber list: false, silently
    EXPECT_TRUE(log().Texts().empty());
    EXPECT_FALSE(table->ClearEvent("Gone"));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"没有这个事件定义Gone"});

    auto busy = table->FindEvent<UIEventP0>("Busy");
    auto handle = busy.Add([] {});
    // Clearing one event removes its subscribers but keeps the event in the table, which is why
    // the next Add can still be reached by ClearAllEvents.
    EXPECT_TRUE(table->ClearEvent("Busy"));
    handle = busy.Add([] {});
    // Read after Add, since subscribing may itself take a handler from the pool. Clearing then
    // gives back exactly one, for "Busy"; "Idle" has no subscriber to release.
    const int pooled = PublicUIEventP0::HandlerPool().countInactive();
    table->ClearAllEvents();
    EXPECT_EQ(PublicUIEventP0::HandlerPool().countInactive(), pooled + 1);
    EXPECT_FALSE(handle.IsCurrent());
    EXPECT_EQ(table->FindEvent("Busy"), nullptr);
    EXPECT_TRUE(table->EventDic().empty());
}

// Runs a callback from its destroy hook, after the table's own (components are destroyed in order).
class OnDestroyProbe : public platform::Behaviour {
  public:
    // Must be set before the object is destroyed, because calling an empty std::function throws.
    std::function<void()> onDestroy;
    void OnDestroy() override { onDestroy(); }
};

TEST_F(UIBindEventTableTest, DestroyClearsEveryEventAndLeavesLookupsSafe) {
    auto root = SceneObject::Create("root");
    auto table = Table(*root, {"Idle"});
    auto idle = table->FindEvent<UIEventP0>("Idle");
    int calls = 0;
    idle.Add([&] { ++calls; });
    std::vector<std::string> late;
    // The probe is added after the table, so its hook sees a table that has already been torn
    // down. The lambda captures locals by reference, which works because DestroyImmediate runs the
    // hook before the test returns.
    root->AddComponent<OnDestroyProbe>()->onDestroy = [&] {
        late.push_back(table->FindEvent("Idle") ? "found" : "null");
        late.push_back(table->ClearEvent("Idle") ? "cleared" : "false");
        table->ClearAllEvents();
    };
    platform::DestroyImmediate(root.Get());
    EXPECT_EQ(late, (std::vector<std::string>{"null", "false"}));
    EXPECT_TRUE(log().Texts().empty());
    // The typed wrapper still reaches the event after the table is gone, but the subscriber was
    // removed, so Invoke leaves calls at 0.
    EXPECT_FALSE(idle->HasDelegates());
    idle.Invoke();
    EXPECT_EQ(calls, 0);
}

TEST_F(UIBindEventTableTest, AuthoredEventsComeFromTheDocumentAndSurviveInstantiate) {
    // The bind sits on a child and names "Pick", so loading must both restore the table's events
    // and connect the child to one of them.
    auto root = platform::LoadDocumentText(R"({"objects": [{"id": 1, "name": "Dialog",
        "components": [{"id": 2, "type": "UIBindEventTable", "fields": {"m_EventDic": [
            {"m_EventName": "Close", "AllEventParamType": []},
            {"m_EventName": "Pick", "AllEventParamType": ["Int", "String"]}]}}],
        "children": [{"id": 3, "name": "Ok", "components": [
            {"id": 4, "type": "ProbeBind", "fields": {"m_EventName": "Pick"}}]}]}]})",
                                           "dialog");
    // The loaded tree and its copy go through the same checks. In each one the child's bind must
    // hold the event of that tree's own table.
    for (const Handle<SceneObject>& tree : {root, platform::Instantiate(root)}) {
        auto table = tree->GetComponent<UIBindEventTable>();
        auto pick = table->FindEvent<UIEventP2<int32_t, std::string>>("Pick");
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->AllEventParamType(),
                  (std::vector<EUIEventParamType>{EUIEventParamType::Int, EUIEventParamType::String}));
        EXPECT_TRUE(table->FindEvent<UIEventP0>("Close"));
        EXPECT_EQ(tree->Find("Ok")->GetComponent<ProbeBind>()->m_UIEvent, pick.Event());
    }
    EXPECT_TRUE(log().Texts().empty());
}

}  // namespace
}  // namespace kavo
