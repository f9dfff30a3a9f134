/*
 * Drives the static EventBus with small message classes whose listeners push short strings into
 * one list, then compares that list with the exact order expected. A message goes to the listeners
 * of its own dynamic class, newest first, and a Subscription keeps its listener registered until
 * it is reset, replaced or destroyed. The tests then disturb a send from inside a listener: by
 * adding, removing, nesting, throwing and restarting the host. EventGroup and MessageHandlers are
 * checked last, as owners of several listeners and as a table of one handler per class.
 */
#include "platform/gameframework/event_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/type_registry.h"
#include "support/kavo_test.h"

namespace kavo::platform::gameframework {
namespace {


// Zero counts as "no value" for Recorder, so a test that wants the number in its strings has to
// set a non-zero one.
struct Ping : IEventMessage {
    int value = 0;
};
struct Pong : IEventMessage {};
// Adds nothing to Ping; it exists to show that inheritance plays no part in choosing listeners.
struct LoudPing : Ping {};

class EventBusTest : public test::KavoTest {
  protected:
    std::vector<std::string> calls;
    // Declared after calls and so destroyed before it: the subscriptions are gone before the list
    // their listeners write to.
    std::vector<Subscription> kept;  // listeners that stay for the whole test

    // The returned Subscription has to be stored, because dropping it would remove the listener
    // again at once.
    template <EventMessage T, class F>
    void Listen(F&& listener) {
        kept.push_back(EventBus::AddListener<T>(std::forward<F>(listener)));
    }

    // A listener that records its name (and the ping's value when there is one).
    auto Recorder(std::string name) {
        // The name is captured by value because the listener is called long after Recorder has
        // returned.
        return [this, name](const IEventMessage& m) {
            // Taking the base class lets one recorder serve any message. For a Pong the cast gives
            // null and the bare name is recorded; a Ping with value 7 turns "a" into "a7", one
            // with value 0 stays "a".
            const auto* ping = dynamic_cast<const Ping*>(&m);
            calls.push_back(ping && ping->value ? name + std::to_string(ping->value) : name);
        };
    }
};

TEST_F(EventBusTest, DeliversToTheExactClassNewestFirst) {
    Listen<Ping>(Recorder("a"));
    // Takes the concrete class instead of the base. It sits between two recorders to show that
    // both kinds of listener share one order.
    Listen<Ping>([this](const Ping& p) { calls.push_back("typed" + std::to_string(p.value)); });
    Listen<Ping>(Recorder("c"));
    Listen<Pong>(Recorder("pong"));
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
    Subscription a, self, d;
    // Registration order is a, b, self, e, so a send visits e, self, b and then a.
    a = EventBus::AddListener<Ping>(Recorder("a"));
    Listen<Ping>(Recorder("b"));
    self = EventBus::AddListener<Ping>([&](const IEventMessage&) {
        calls.push_back("self");
        // The lines below still use the captured references, so the callable has to stay alive
        // until it returns, although its registration is gone.
        self.Reset();                                    // removing the running listener is safe
        a.Reset();                                       // not reached yet: not called
        d = EventBus::AddListener<Ping>(Recorder("d"));  // added: not called by this send
        // Adds many listeners of another class in the middle of the send, so that storage the bus
        // grows for them may move while the Ping listeners are being walked.
        for (int i = 0; i < 64; ++i)
            Listen<Pong>([](const Pong&) {});
    });
    Listen<Ping>(Recorder("e"));
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"e", "self", "b"}));

    calls.clear();
    // By now a and self are gone and d is the newest, which gives d, e, b.
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"d", "e", "b"}));
    EXPECT_EQ(EventBus::ListenerCount<Ping>(), 3u);
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(d.IsActive());
    // Assigning an empty subscription drops the one d held, so the count goes from 3 to 2.
    d = Subscription();
    EXPECT_EQ(EventBus::ListenerCount<Ping>(), 2u);
}

TEST_F(EventBusTest, NestedSendsDeliverInFull) {
    // The chain of the patch flow: a listener's handler sends another message whose listener sends back.
    Listen<Ping>(Recorder("ping-old"));
    Listen<Ping>([&](const Ping& p) {
        calls.push_back("ping" + std::to_string(p.value));
        // The test for 1 ends the recursion: the inner Ping carries 2 and sends nothing further.
        if (p.value == 1) EventBus::SendMessage(Pong{});
    });
    Listen<Pong>([&](const Pong&) {
        calls.push_back("pong");
        // Registered before the inner send, so that send reaches it first, while the outer Ping
        // send already under way does not.
        Listen<Ping>(Recorder("late"));
        Ping again;
        again.value = 2;
        EventBus::SendMessage(again);
    });
    // Value 1 gives "ping1", which sends the Pong. That adds "late" and sends value 2 to all three
    // Ping listeners: late2, ping2, ping-old2. Only then does the outer send go on to its last
    // listener with ping-old1.
    Ping first;
    first.value = 1;
    EventBus::SendMessage(first);
    EXPECT_EQ(calls, (std::vector<std::string>{"ping1", "pong", "late2", "ping2", "ping-old2", "ping-old1"}));
}

TEST_F(EventBusTest, AListenersExceptionIsLoggedAndDeliveryGoesOn) {
    Listen<Ping>(Recorder("first"));
    // Runs second of the three; its class name and text both end up in the log line.
    Listen<Ping>([](const Ping&) { throw InvalidOperationError("UserEventDefine.Unknown"); });
    // An int is not a std::exception, so there is no text to log. As the newest listener it throws
    // first, which puts "unknown exception" ahead of the other error.
    Listen<Ping>([](const Ping&) { throw 42; });
    EXPECT_NO_THROW(EventBus::SendMessage(Ping{}));
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"unknown exception",
                                        "kavo::InvalidOperationError: UserEventDefine.Unknown"}));
    // An empty listener is refused when it is added, not when a message is sent.
    EXPECT_THROW((void)EventBus::AddListener(typeid(Ping), MessageListener()), ArgumentError);
}

TEST_F(EventBusTest, GroupsRemoveTheirOwnListenersTogether) {
    EXPECT_FALSE(EventBus::IsInitialized());
    EventGroup window;
    // AddListener returns the group, so registrations can be chained.
    window.AddListener<Ping>(Recorder("window-ping")).AddListener<Pong>(Recorder("window-pong"));
    auto manager = std::make_unique<EventGroup>();
    manager->AddListener<Ping>(Recorder("manager"));
    EventBus::Initialize();  // listeners registered before the bus starts are kept
    EXPECT_TRUE(EventBus::IsInitialized());
    // The manager's listener was added last and therefore comes first, even though it belongs to
    // another group.
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"manager", "window-ping"}));

    calls.clear();
    manager.reset();  // a dying group takes its listeners with it
    window.RemoveAllListener();
    EXPECT_EQ(window.Count(), 0u);
    EventBus::SendMessage(Ping{});
    EventBus::SendMessage(Pong{});
    EXPECT_TRUE(calls.empty());
    // RemoveAllListener empties the group without ending its use.
    window.AddListener<Pong>(Recorder("again"));
    EventBus::SendMessage(Pong{});
    EXPECT_EQ(calls, (std::vector<std::string>{"again"}));
}

TEST_F(EventBusTest, DestroyDuringASendStopsTheRest) {
    Listen<Ping>(Recorder("never"));
    // Added last, so it runs before "never"; the restart then clears the bus while this send is
    // still on the stack.
    Listen<Ping>([&](const Ping&) {
        calls.push_back("destroy");
        RestartHost();
    });
    Subscription outlived = EventBus::AddListener<Pong>(Recorder("pong"));
    EventBus::SendMessage(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(EventBus::ListenerCount<Ping>(), 0u);
    EXPECT_FALSE(outlived.IsActive());  // the bus's lists went with the restart; dropping it later is safe
}

TEST_F(EventBusTest, MessageHandlersActOnTheExactClass) {
    MessageHandlers handlers;
    // The second On<Ping> replaces the first handler instead of joining it, so value 3 gives
    // "replaced3" and no "ping3".
    handlers.On<Ping>([this](const Ping& p) { calls.push_back("ping" + std::to_string(p.value)); })
        .On<Pong>([this](const Pong&) { calls.push_back("pong"); })
        .On<Ping>([this](const Ping& p) { calls.push_back("replaced" + std::to_string(p.value)); });
    Ping ping;
    ping.value = 3;
    handlers.Handle(ping);
    EXPECT_TRUE(handlers.TryHandle(Pong{}));
    EXPECT_FALSE(handlers.TryHandle(LoudPing{}));  // a derived class is a class of its own
    EXPECT_EQ(calls, (std::vector<std::string>{"replaced3", "pong"}));
    try {
        // Handle throws where TryHandle returned false, and the exception's text is the full name
        // of the message class.
        handlers.Handle(LoudPing{});
        ADD_FAILURE() << "no listener: expected NotImplementedError";
    } catch (const NotImplementedError& e) {
        EXPECT_STREQ(e.what(), "kavo::platform::gameframework::(anonymous namespace)::LoudPing");
    }

    // Registered on the bus once per class, in the order the classes were first added.
    calls.clear();
    EventGroup group;
    // One listener is registered for each class that has a handler. It notes the class name before
    // passing the message on, so a Pong leaves "Pong", "pong".
    handlers.ListenIn(group, MessageListener([&](const IEventMessage& m) {
                          calls.push_back(MessageType(m).Name());
                          handlers.Handle(m);
                      }));
    // Three On calls named two classes, hence two registrations.
    EXPECT_EQ(group.Count(), 2u);
    EventBus::SendMessage(Pong{});
    EventBus::SendMessage(ping);
    EXPECT_EQ(calls, (std::vector<std::string>{"Pong", "pong", "Ping", "replaced3"}));
}

}  // namespace
}  // namespace kavo::platform::gameframework
