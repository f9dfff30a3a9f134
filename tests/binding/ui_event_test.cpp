/*
 * Exercises raising and subscribing on the typed events, mostly by changing the subscriber list
 * from inside a running raise. Add hands out a handle, and Remove, Dispose and Clear detach
 * through it or in bulk, while callbacks record what the walk reached. Handle state comes from a
 * pool shared by events with the same number of parameters, so the tests compare pool counts
 * before and after and check that an old handle has no hold on reused state. Refusals are checked
 * through return values, the captured log and, for one misuse, an exception. The last test covers
 * the names and types behind the parameter kinds.
 */
#include "binding/ui_event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "binding/ui_bind_param_vo.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

class UIEventTest : public test::KavoTest {};

TEST_F(UIEventTest, SubscribersRunInOrderAndAThrowingOneDoesNotStopTheRest) {
    UIEventP2<int32_t, std::string> event("OnPick");
    std::vector<std::string> calls;
    event.Add([&](int32_t i, const std::string& s) {
        calls.push_back("A" + std::to_string(i) + s);
        // It records first and throws afterwards, so "A3x" proves the call was made. The raise
        // catches the exception, logs one error and goes on to B instead of letting it reach the
        // caller.
        throw std::runtime_error("boom");
    });
    event.Add([&](int32_t i, const std::string& s) { calls.push_back("B" + std::to_string(i) + s); });

    EXPECT_NO_THROW(event.Invoke(3, "x"));
    EXPECT_EQ(calls, (std::vector<std::string>{"A3x", "B3x"}));
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
}

TEST_F(UIEventTest, RemovalsDuringARaiseSkipTheRemovedAndGoOn) {
    UIEventP0 event("OnTap");
    std::vector<std::string> calls;
    // The handles are declared before the callbacks because the first one captures them by
    // reference. They are filled in by the assignments below, before the raise reads them.
    UIEventHandleP0 a, b, c;
    a = event.Add([&] {
        calls.push_back("A");
        a.Dispose();      // its own handle
        event.Remove(b);  // one not yet called
    });
    b = event.Add([&] { calls.push_back("B"); });
    c = event.Add([&] { calls.push_back("C"); });
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
    // Three were added and two removed during the walk, which leaves C. The second raise confirms
    // that the links around it are still sound.
    EXPECT_EQ(event->Count(), 1);

    calls.clear();
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"C"}));
}

TEST_F(UIEventTest, ClearDuringARaiseCallsNobodyElse) {
    UIEventP1<int32_t> event("OnValue");
    int later = 0;
    event.Add([&](int32_t) { event.Clear(); });
    event.Add([&](int32_t) { ++later; });
    event.Add([&](int32_t) { ++later; });
    // The pool is shared by the whole process, so its absolute size depends on what ran before.
    // The count is taken after the three Adds, and the difference of 3 is therefore exactly what
    // Clear gave back.
    const int pooledBefore = PublicUIEventP1::HandlerPool().countInactive();
    event.Invoke(1);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(event->HasDelegates());
    // The three handles reach the pool once the walk is over.
    EXPECT_EQ(PublicUIEventP1::HandlerPool().countInactive(), pooledBefore + 3);
}

TEST_F(UIEventTest, ARaiseSurvivesTheLastOwnerOfTheEventLetGo) {
    auto event = std::make_unique<UIEventP0>("OnClose");
    int after = 0;
    event->Add([&] { event.reset(); });
    event->Add([&] { ++after; });
    // The copy shares its subscriber list with the original, so invoking it reaches both callbacks
    // added through the other object, even after the first of them has destroyed that object.
    UIEventP0 keep = *event;
    keep.Invoke();  // the first subscriber drops one owner; the walk holds the event
    EXPECT_EQ(after, 1);
}

TEST_F(UIEventTest, SubscribersAddedDuringARaiseAreReachedOnlyIfTheCurrentOneWasNotLast) {
    // Which of the two subscribers adds one more during the first raise.
    for (int adder : {0, 1}) {
        UIEventP0 event("OnTap");
        std::vector<std::string> calls;
        for (int i = 0; i < 2; ++i) {
            event.Add([&, i] {
                calls.push_back(std::to_string(i));
                // With adder 0 the list grows while subscriber 1 is still to come, so the walk
                // goes on to "1" and then "added". With adder 1 the current subscriber was the
                // last when it was called, so the walk ends there. The size limit confines adding
                // to the first raise; i is captured by value because the loop variable is gone by
                // then.
                if (i == adder && calls.size() <= 2) event.Add([&] { calls.push_back("added"); });
            });
        }
        event.Invoke();
        const std::vector<std::string> expected =
            adder == 0 ? std::vector<std::string>{"0", "1", "added"} : std::vector<std::string>{"0", "1"};
        EXPECT_EQ(calls, expected) << "added by " << adder;
    }
}

TEST_F(UIEventTest, NullCallbackAndListStates) {
    UIEventP0 event("E");
    // Adding a null callback logs an error but still makes a subscription, so the handle is valid
    // and the event counts as bound.
    auto handle = event.Add(nullptr);
    EXPECT_TRUE(handle);
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"E 添加了一个空回调"});
    log().Clear();
    event.Invoke();  // the null callback is skipped silently
    EXPECT_TRUE(log().Texts().empty());

    // A never-bound event warns; Remove gives it an empty list, which counts as bound.
    UIEventP0 fresh("F");
    EXPECT_FALSE(fresh.Clear());
    fresh.Invoke();
    EXPECT_EQ(log().Texts(LogLevel::Warning), std::vector<std::string>{"F 未绑定任何事件"});
    log().Clear();
    // The handle belongs to another event, so nothing is detached and the result is false, yet the
    // call leaves an empty list behind. That is why the next raise no longer warns.
    EXPECT_FALSE(fresh.Remove(handle));
    EXPECT_TRUE(fresh->HasDelegates());
    fresh.Invoke();
    EXPECT_TRUE(log().Texts().empty());
    // The first Clear drops the empty list and reports true; the second finds no list and reports
    // false.
    EXPECT_TRUE(fresh.Clear());
    EXPECT_FALSE(fresh.Clear());

    EXPECT_FALSE(event.Remove(nullptr));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"E UIEventParamHandle == null"});
}

TEST_F(UIEventTest, AStaleHandleNeverDetachesTheSubscriptionThatReusesItsPooledState) {
    UIEventP1<std::string> first("First");
    auto old = first.Add([](const std::string&) {});
    // countAll counts the states ever created, so an unchanged value after the next Add proves
    // that a state was reused rather than made.
    const int made = PublicUIEventP1::HandlerPool().countAll();
    EXPECT_TRUE(first.Clear());

    // The pooled state goes to the next subscription of the arity, whatever its parameter types.
    UIEventP1<float> second("Second");
    int calls = 0;
    auto fresh = second.Add([&](float) { ++calls; });
    EXPECT_EQ(PublicUIEventP1::HandlerPool().countAll(), made);  // the pool is last in, first out
    // The old handle still refers to the state now used by the second event, but it knows that it
    // is out of date and shows an empty callback instead of the new owner's.
    EXPECT_FALSE(old.IsCurrent());
    EXPECT_TRUE(old.UIEventParamDelegate().IsEmpty());

    // Were the stale handle to act on the reused state, this would detach the float subscriber and
    // the raise below would count 0.
    old.Dispose();
    EXPECT_FALSE(second.Remove(UIEventHandleP1<float>()));
    second.Invoke(1.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fresh.UIEventParamDelegate());
}

TEST_F(UIEventTest, DisposeAfterRemoveIsRefusedAndTheListStaysIntact) {
    UIEventP0 event("E");
    int calls = 0;
    auto removed = event.Add([&] { ++calls; });
    auto kept = event.Add([&] { ++calls; });
    EXPECT_TRUE(event.Remove(removed));
    EXPECT_FALSE(event.Remove(removed));
    EXPECT_TRUE(removed.UIEventParamDelegate());  // a removed handle keeps its callback
    // Disposing after Remove throws, whereas disposing twice is harmless. The two ways of
    // detaching are not interchangeable, and the exception must leave the other subscriber
    // attached.
    EXPECT_THROW(removed.Dispose(), InvalidOperationError);
    event.Invoke();
    EXPECT_EQ(calls, 1);

    kept.Dispose();
    kept.Dispose();  // detached already: nothing
    event.Invoke();
    EXPECT_EQ(calls, 1);
}

TEST_F(UIEventTest, EveryKindCarriesItsValue) {
    UIBindParamVo param(Object("p"));
    auto node = platform::SceneObject::Create("node");
    UIEventP5<UIBindParamVo*, std::vector<int64_t>, Vector3, platform::Handle<platform::SceneObject>, Object>
        event("E");
    int calls = 0;
    event.Add([&](UIBindParamVo* p, const std::vector<int64_t>& l, const Vector3& v,
                  const platform::Handle<platform::SceneObject>& o, const Object& x) {
        // The counter guards the expectations in this callback: were it never called, they would
        // be skipped and the test would pass without checking anything.
        ++calls;
        EXPECT_EQ(p->Get<std::string>(), "p");
        EXPECT_EQ(l, (std::vector<int64_t>{1, 2}));
        EXPECT_EQ(v, Vector3(1, 2, 3));
        EXPECT_EQ(o.Get(), node.Get());
        EXPECT_EQ(x.As<int32_t>(), 4);
    });
    event.Invoke(&param, {1, 2}, Vector3(1, 2, 3), node, Object(int32_t{4}));
    EXPECT_EQ(calls, 1);
}

TEST_F(UIEventTest, ParamTypeNames) {
    struct Row {
        EUIEventParamType kind;
        const char* shortName;
        const char* fullName;
    };
    const Row rows[] = {
        {EUIEventParamType::ParamVo, "UIBindParamVo", "kavo::UIBindParamVo"},
        {EUIEventParamType::Object, "object", "std::object"},
        {EUIEventParamType::Int, "int", "std::int"},
        {EUIEventParamType::Vector3, "Vector3", "kavo::Vector3"},
        {EUIEventParamType::List_String, "List<string>", "std::List<string>"},
        {EUIEventParamType::Ulong, "ulong", "std::ulong"},
        {EUIEventParamType::EngineSceneObject, "SceneObject", "kavo::platform::SceneObject"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(UIEventParamTypeHelper::GetParamTypeString(r.kind), r.shortName);
        EXPECT_EQ(UIEventParamTypeHelper::GetParamTypeFullString(r.kind), r.fullName);
    }
    // Addresses are compared because TypeOf gives one descriptor object per type, so identity
    // means the same type.
    EXPECT_EQ(&UIEventParamTypeHelper::GetParamType(EUIEventParamType::List_Long),
              &TypeOf<std::vector<int64_t>>());
    EXPECT_TRUE(log().Texts().empty());

    // A value outside the known kinds gives an empty name and falls back to the int32_t type. Each
    // of the two lookups logs its own error, hence the same text twice.
    const auto unknown = static_cast<EUIEventParamType>(16);
    EXPECT_EQ(UIEventParamTypeHelper::GetParamTypeString(unknown), "");
    EXPECT_EQ(&UIEventParamTypeHelper::GetParamType(unknown), &TypeOf<int32_t>());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"没有实现这个新类型 16", "没有实现这个新类型 16"}));
}

}  // namespace
}  // namespace kavo
