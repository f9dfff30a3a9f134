#include "platform/gameframework/event_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "support/kavo_test.h"

namespace kavo::platform::gameframework {
namespace {


struct Ping : IEventMessage {
    int value = 0;
};
struct Pong : IEventMessage {};
struct LoudPing : Ping {};

class EventBusTest : public test::KavoTest {
  protected:
    std::vector<std::string> calls;

    // A listener that records its name (and the ping's value when there is one).
    auto Recorder(std::string name) {
        return [this, name](const IEventMessage& m) {
            const auto* ping = dynamic_cast<const Ping*>(&m);
            calls.push_back(ping && ping->value ? name + std::to_string(ping->value) : name);
        };
    }
};

TEST_F(EventBusTest, DeliversToTheExactClassNewestFirst) {
    EventBus::AddListener<Ping>(Recorder("a"));
    EventBus::AddListener<Ping>(
        [this](const Ping& p) { calls.push_back("typed" + std::to_string(p.value)); });
    EventBus::AddListener<Ping>(Recorder("c"));
    EventBus::AddListener<Pong>(Recorder("pong"));
    Ping ping;
    ping.value = 7;
    EventBus::SendMessage(ping);
    EXPECT_EQ(calls, (std::vector<std::string>{"c7", "typed7", "a7"}));

    calls.clear();
    EventBus::SendMessage(LoudPing{});  // a derived class has its own listeners
    EventBus::SendMessage(Pong{});
    EXPECT_EQ(calls, (std::vector<std::string>{"pong"}));
}

TEST_F(EventBusTest, ListenersAddedOrRemovedDuringASend) {
    ListenerId a = 0, self = 0, d = 0;
    a = EventBus::AddListener<Ping>(Recorder("a"));
    EventBus::AddListener<Ping>(Recorder("b"));
    self = EventBus::AddListener<Ping>([&](const IEventMessage&) {
        calls.push_back("self");
        EXPECT_TRUE(EventBus::RemoveListener(self));     // removing the running listener is safe
        EXPECT_TRUE(EventBus::RemoveListener(a));        // not reached yet: not called
        d = EventBus::AddListener<Ping>(Recorder("d"));  // added: not called by this send
        for (int i = 0; i < 64; ++i)
            EventBus::AddListener<Pong>([](const Pong&) {});
    });
    EventBus::AddListener<Ping>(Recorder("e"));
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"e", "self", "b"}));

    calls.clear();
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"d", "e", "b"}));
    EXPECT_EQ(EventBus::ListenerCount<Ping>(), 3u);
    EXPECT_FALSE(EventBus::RemoveListener(a));
    EXPECT_FALSE(EventBus::RemoveListener(0));
    EXPECT_TRUE(EventBus::RemoveListener(d));
}

TEST_F(EventBusTest, NestedSendsDeliverInFull) {
    // The chain of the patch flow: a listener's handler sends another message whose listener sends back.
    EventBus::AddListener<Ping>(Recorder("ping-old"));
    EventBus::AddListener<Ping>([&](const Ping& p) {
        calls.push_back("ping" + std::to_string(p.value));
        if (p.value == 1) EventBus::SendMessage(Pong{});
    });
    EventBus::AddListener<Pong>([&](const Pong&) {
        calls.push_back("pong");
        EventBus::AddListener<Ping>(Recorder("late"));
        Ping again;
        again.value = 2;
        EventBus::SendMessage(again);
    });
    Ping first;
    first.value = 1;
    EventBus::SendMessage(first);
    EXPECT_EQ(calls, (std::vector<std::string>{"ping1", "pong", "late2", "ping2", "ping-old2", "ping-old1"}));
}

TEST_F(EventBusTest, AListenersExceptionIsLoggedAndDeliveryGoesOn) {
    EventBus::AddListener<Ping>(Recorder("first"));
    EventBus::AddListener<Ping>([](const Ping&) { throw InvalidOperationError("UserEventDefine.Unknown"); });
    EventBus::AddListener<Ping>([](const Ping&) { throw 42; });
    EXPECT_NO_THROW(EventBus::SendMessage(Ping{}));
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"unknown exception",
                                        "kavo::InvalidOperationError: UserEventDefine.Unknown"}));
    EXPECT_THROW(EventBus::AddListener(typeid(Ping), MessageListener()), ArgumentError);
}

TEST_F(EventBusTest, GroupsRemoveTheirOwnListenersTogether) {
    EXPECT_FALSE(EventBus::IsInitialized());
    EventGroup window;
    window.AddListener<Ping>(Recorder("window-ping")).AddListener<Pong>(Recorder("window-pong"));
    auto manager = std::make_unique<EventGroup>();
    manager->AddListener<Ping>(Recorder("manager"));
    EventBus::Initialize();  // listeners registered before the bus starts are kept
    EXPECT_TRUE(EventBus::IsInitialized());
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"manager", "window-ping"}));

    calls.clear();
    manager.reset();  // a dying group takes its listeners with it
    window.RemoveAllListener();
    EXPECT_EQ(window.Count(), 0u);
    EventBus::SendMessage(Ping{});
    EventBus::SendMessage(Pong{});
    EXPECT_TRUE(calls.empty());
    window.AddListener<Pong>(Recorder("again"));
    EventBus::SendMessage(Pong{});
    EXPECT_EQ(calls, (std::vector<std::string>{"again"}));
}

TEST_F(EventBusTest, DestroyDuringASendStopsTheRest) {
    EventBus::AddListener<Ping>(Recorder("never"));
    EventBus::AddListener<Ping>([&](const Ping&) {
        calls.push_back("destroy");
        RestartHost();
    });
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(EventBus::ListenerCount<Ping>(), 0u);
}

}  // namespace
}  // namespace kavo::platform::gameframework
