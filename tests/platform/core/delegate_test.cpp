/*
 * Checks a delegate that compares by what it calls, a multicast list that calls its delegates in
 * order, and a subscription handle that takes its own entry out of the list. Callbacks append
 * letters to a string, so one comparison shows both who was called and in what order. Many cases
 * change the list while it is being walked: removed entries must be skipped from then on, and
 * added ones must wait for the next walk. The last tests cover handles and lists that end in
 * either order.
 */
#include "platform/core/delegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

struct Counter {
    int hits = 0;
    std::string trace;
    void Hit() { ++hits; }
    void Other() {}
    // Adds hits to the sum, so the result shows that the call reached the right object.
    int Add(int a, int b) { return a + b + hits; }
    int Peek() const { return hits; }
    virtual ~Counter() = default;
    virtual void Virt() { trace += "base"; }
};
struct Derived : Counter {
    void Virt() override { trace += "derived"; }
};

// Shared by the whole program, so a test sets it to zero before counting.
int g_freeCalls = 0;
void FreeHit() {
    ++g_freeCalls;
}
void OtherFree() {}

using Action = Delegate<void()>;

TEST(DelegateTest, IdentityTable) {
    Counter a, b;
    auto lambda = [] {};
    // A lambda has no equality of its own, so identity begins at the conversion to a delegate:
    // copies of l1 are equal, while converting the same lambda twice gives two different
    // delegates.
    Action l1(lambda);
    Action l1Copy = l1;
    struct Case {
        Action x, y;
        bool equal;
        const char* what;
    };
    const Case cases[] = {
        {Action(&a, &Counter::Hit), Action(&a, &Counter::Hit), true, "same object and member"},
        {Action(&a, &Counter::Hit), Action(&b, &Counter::Hit), false, "another object"},
        {Action(&a, &Counter::Hit), Action(&a, &Counter::Other), false, "another member"},
        {Action(&FreeHit), Action(&FreeHit), true, "same function"},
        {Action(&FreeHit), Action(&OtherFree), false, "another function"},
        {l1, l1Copy, true, "copies of one lambda delegate"},
        {Action(lambda), Action(lambda), false, "two conversions of a lambda"},
        {Action(), Action(nullptr), true, "empty"},
        {Action(), Action(&FreeHit), false, "empty vs function"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.x == c.y, c.equal) << c.what;
        if (c.equal) {
            // Equal delegates must have equal hashes or a hash set would keep duplicates. Unequal
            // ones may collide, so nothing is checked for them.
            EXPECT_EQ(c.x.Hash(), c.y.Hash()) << c.what;
        }
    }
    std::unordered_set<Action> set{Action(&a, &Counter::Hit), Action(&a, &Counter::Hit), l1, l1Copy};
    // Four entries fall into two groups: the two for a.Hit, and l1 with its copy.
    EXPECT_EQ(set.size(), 2u);
}

TEST(DelegateTest, Invocation) {
    Counter c;
    c.hits = 10;
    Delegate<int(int, int)> add(&c, &Counter::Add);
    // 1 + 2 plus the 10 already in hits.
    EXPECT_EQ(add(1, 2), 13);
    EXPECT_EQ(add.Target(), &c);
    const Counter& cc = c;
    Delegate<int()> peek(&cc, &Counter::Peek);
    EXPECT_EQ(peek(), 10);

    // Virtual members dispatch on the object; the identity of &Counter::Virt is the same for both.
    Derived d;
    Action virt(&d, &Counter::Virt);
    virt();
    EXPECT_EQ(d.trace, "derived");
    Counter* asBase = &d;
    // Built through a base pointer, yet equal to the one built from the Derived object.
    EXPECT_EQ(Action(asBase, &Counter::Virt), virt);

    int total = 0;
    // The counter n lives inside the function object. The first call adds 1 + 0 and the copy adds
    // 1 + 1, which makes 3; with separate state the total would be 2.
    Delegate<void(int)> counting([&total, n = 0](int v) mutable { total += v + n++; });
    Delegate<void(int)> copy = counting;
    counting(1);
    copy(1);  // the copy shares the function object (and its state)
    EXPECT_EQ(total, 3);

    g_freeCalls = 0;
    Action free(&FreeHit);
    free();
    EXPECT_EQ(g_freeCalls, 1);
    EXPECT_THROW(Action()(), NullReferenceError);
    // A null function or a null object gives an empty delegate at construction, and calling an
    // empty one throws, as above.
    EXPECT_FALSE(Action(static_cast<void (*)()>(nullptr)));
    EXPECT_FALSE(Action(static_cast<Counter*>(nullptr), &Counter::Hit));
}

TEST(DelegateTest, WeakMember) {
    auto owner = std::make_shared<Counter>();
    Counter* raw = owner.get();
    Action weak = Action::Weak(owner, &Counter::Hit);
    // A weak delegate equals a plain one for the same object and member, so being weak is no part
    // of its identity.
    EXPECT_EQ(weak, Action(raw, &Counter::Hit));
    weak();
    EXPECT_EQ(owner->hits, 1);
    EXPECT_TRUE(weak.IsAlive());
    // The delegate does not keep its object alive: this drops the last owner.
    owner.reset();
    EXPECT_FALSE(weak.IsAlive());
    weak();  // does nothing once the object is gone
    // The temporary owner dies at the end of this statement, so the call below finds no object and
    // returns a zero int instead of 3.
    Delegate<int(int, int)> sum = Delegate<int(int, int)>::Weak(std::make_shared<Counter>(), &Counter::Add);
    EXPECT_EQ(sum(1, 2), 0);
}

class MulticastTest : public test::KavoTest {};

TEST_F(MulticastTest, AddRemoveInOrder) {
    std::string log;
    Action a([&] { log += 'a'; });
    Action b([&] { log += 'b'; });
    MulticastDelegate<void()> list;
    list.Add(a);
    list.Add(b);
    list.Add(a);
    list.Add(Action());  // ignored
    EXPECT_EQ(list.Count(), 3);
    list.Invoke();
    EXPECT_EQ(log, "aba");
    EXPECT_TRUE(list.Remove(a));  // the last added occurrence
    log.clear();
    list.Invoke();
    EXPECT_EQ(log, "ab");
    // A new lambda has an identity of its own and so matches no entry.
    EXPECT_FALSE(list.Remove(Action([] {})));
    EXPECT_TRUE(list.Contains(b));
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    list.Invoke();
    EXPECT_EQ(log, "ab");
}

TEST_F(MulticastTest, ChangesDuringTheWalk) {
    std::string log;
    MulticastDelegate<void(int)> list;
    Delegate<void(int)> late([&](int) { log += "L"; });
    Delegate<void(int)> second([&](int) { log += "2"; });
    Delegate<void(int)> third([&](int) { log += "3"; });
    // Declared before it is assigned because the lambda captures it by reference to remove itself.
    Delegate<void(int)> self;
    self = Delegate<void(int)>([&](int) {
        log += "S";
        list.Remove(self);   // removing itself: the walk goes on
        list.Remove(third);  // removing a later one: skipped in this walk
        // So many additions push the list to reallocate in the middle of a walk, which a walk
        // holding pointers into the old storage would not survive.
        for (int i = 0; i < 100; ++i)
            list.Add(late);  // added: not called in this walk (and the list grows)
    });
    list.Add(self);
    list.Add(second);
    list.Add(third);
    list.Invoke(1);
    EXPECT_EQ(log, "S2");
    // Three entries, less self and third, plus the hundred added.
    EXPECT_EQ(list.Count(), 101);
    log.clear();
    // Takes out one of the hundred equal entries, leaving 99 calls after "2".
    list.Remove(late);
    list.Invoke(1);
    EXPECT_EQ(log, "2" + std::string(99, 'L'));
}

TEST_F(MulticastTest, ClearAndNestedInvokeDuringTheWalk) {
    std::string log;
    MulticastDelegate<void()> list;
    int depth = 0;
    Action nested([&] {
        log += "n";
        // The depth check lets only the first call start another walk; without it the recursion
        // would not end.
        if (depth++ == 0) list.Invoke();  // a nested walk sees the current list
    });
    Action clear([&] {
        log += "c";
        list.Clear();
    });
    Action after([&] { log += "x"; });
    list.Add(nested);
    list.Add(clear);
    list.Add(after);
    list.Invoke();
    // outer: n -> inner: n c (clears) -> outer resumes: clear and after are now removed
    EXPECT_EQ(log, "nnc");
    EXPECT_EQ(list.Count(), 0);
    // A list cleared in the middle of a walk must still accept and call new entries.
    list.Add(after);
    list.Invoke();
    EXPECT_EQ(log, "nncx");
}

TEST_F(MulticastTest, ExceptionsPropagateOrAreLogged) {
    // Named trace because a local called log would hide the fixture's log(), which is needed at
    // the end.
    std::string trace;
    MulticastDelegate<void()> list;
    Action boom([&] {
        trace += "b";
        throw InvalidOperationError("boom");
    });
    Action after([&] { trace += "a"; });
    // Runs ahead of boom, so a removal is already pending when the exception cuts the walk short.
    Action removeAfter([&] { list.Remove(after); });
    list.Add(removeAfter);
    list.Add(boom);
    list.Add(after);
    EXPECT_THROW(list.Invoke(), InvalidOperationError);
    EXPECT_EQ(trace, "b");
    // The walk ended cleanly: the removal made during it took effect.
    EXPECT_EQ(list.Count(), 2);
    list.Add(after);
    trace.clear();
    // Left in, it would remove after again before its turn, and the test could not show that
    // InvokeSafe goes on past the failure.
    list.Remove(removeAfter);
    // Logs what boom throws and carries on with the next entry, where Invoke passes the exception
    // to its caller.
    list.InvokeSafe();
    EXPECT_EQ(trace, "ba");
    EXPECT_TRUE(log().Contains(LogLevel::Error, "kavo::InvalidOperationError: boom"));
}

TEST_F(MulticastTest, CopyKeepsLiveEntries) {
    int hits = 0;
    Action a([&] { ++hits; });
    MulticastDelegate<void()> list;
    list.Add(a);
    list.Add(a);
    MulticastDelegate<void()> copy = list;
    copy.Invoke();
    EXPECT_EQ(hits, 2);
    EXPECT_TRUE(copy.Remove(a));
    // The copy has its own entries, so removing one there leaves both in the original.
    EXPECT_EQ(list.Count(), 2);
}

// Three subscribed callbacks "a", "b", "c"; each writes its letter, then runs its action (if any).
struct SubscriptionFixture {
    // Declared first and so destroyed last: the handles below go while their list still exists.
    MulticastDelegate<void()> list;
    Subscription subs[3];
    Subscription extra;
    std::string log;
};

TEST_F(MulticastTest, ASubscriptionUnsubscribesWhenItGoes) {
    using Action = std::function<void(SubscriptionFixture&)>;
    struct Case {
        const char* what;
        Action before;       // run before the first walk
        Action during[3];    // run by a, b, c in their calls
        const char* first;   // what the first walk calls
        const char* second;  // and the next one
        int count;           // callbacks left in the list
    };
    // In "assigned over", slot 0 takes over c's handle. That drops the entry slot 0 held, so a
    // goes and "bc" remains. "Released" gives up the handle but leaves the entry in the list.
    const Case cases[] = {
        {"reset before the walk", [](auto& f) { f.subs[1].Reset(); }, {}, "ac", "ac", 2},
        {"out of scope", [](auto& f) { Subscription gone = std::move(f.subs[1]); }, {}, "ac", "ac", 2},
        {"assigned over", [](auto& f) { f.subs[0] = std::move(f.subs[2]); }, {}, "bc", "bc", 2},
        {"released", [](auto& f) { f.subs[1].Release(); }, {}, "abc", "abc", 3},
        {"the list moved",
         [](auto& f) {
             // Moves the list away and back. The handle must follow its entry, or the Reset below
             // would not remove b.
             MulticastDelegate<void()> moved = std::move(f.list);
             f.list = std::move(moved);
             f.subs[1].Reset();
         },
         {},
         "ac",
         "ac",
         2},
        {"removes itself in its call", {}, {[](auto& f) { f.subs[0].Reset(); }, {}, {}}, "abc", "bc", 2},
        {"drops a later one", {}, {[](auto& f) { f.subs[2] = Subscription(); }, {}, {}}, "ab", "ab", 2},
        {"drops an earlier one", {}, {{}, {}, [](auto& f) { f.subs[0].Reset(); }}, "abc", "bc", 2},
        {"subscribes during the walk",
         {},
         {{},
          [](auto& f) {
              // b runs in both walks. Without the check the second walk would subscribe again, and
              // the assignment would drop the first extra entry.
              if (!f.extra) f.extra = f.list.Subscribe([&f] { f.log += 'x'; });
          },
          {}},
         "abc",
         "abcx",
         4},
        {"clears the list", {}, {[](auto& f) { f.list.Clear(); }, {}, {}}, "a", "", 0},
    };
    for (const Case& c : cases) {
        SubscriptionFixture f;
        for (int i = 0; i < 3; ++i) {
            // The index and the action are captured by value because both change with the loop,
            // while the fixture is captured by reference and outlives its list.
            f.subs[i] = f.list.Subscribe([&f, i, act = c.during[i]] {
                f.log += static_cast<char>('a' + i);
                // Cases leave unused actions empty, and calling an empty std::function throws.
                if (act) act(f);
            });
        }
        if (c.before) c.before(f);
        f.list.Invoke();
        EXPECT_EQ(f.log, c.first) << c.what;
        f.log.clear();
        f.list.Invoke();
        EXPECT_EQ(f.log, c.second) << c.what;
        EXPECT_EQ(f.list.Count(), c.count) << c.what;
    }
}

TEST_F(MulticastTest, ASubscriptionOutlivesItsList) {
    int calls = 0;
    Subscription kept;
    {
        MulticastDelegate<void()> list;
        kept = list.Subscribe([&] { ++calls; });
        EXPECT_TRUE(kept.IsActive());
        list.Invoke();
    }
    EXPECT_FALSE(kept.IsActive());
    kept.Reset();  // the list is gone: nothing to do
    EXPECT_EQ(calls, 1);

    auto list = std::make_unique<MulticastDelegate<void()>>();
    Subscription late = list->Subscribe([&] { ++calls; });
    MulticastDelegate<void()> copy = *list;  // the copy's entry has no subscription
    list.reset();
    // Drops a handle whose list is already gone. The copy's entry must not be touched, so calls
    // still rises from 1 to 2.
    late = Subscription();
    copy.Invoke();
    EXPECT_EQ(calls, 2);
}

TEST_F(MulticastTest, SubscriptionsAndIdentityRemovalMeetInOneList) {
    std::string log;
    Action a([&] { log += 'a'; });
    MulticastDelegate<void()> list;
    list.Add(a);
    Subscription sub = list.Subscribe(a);  // the same callback twice: two entries
    // An empty delegate adds no entry and gives back an inactive handle, so the count stays at 2.
    EXPECT_FALSE(list.Subscribe(Action()).IsActive());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Remove(a));  // the last added: the subscribed one
    EXPECT_FALSE(sub.IsActive());
    sub.Reset();  // its entry is already gone; the added one stays
    list.Invoke();
    EXPECT_EQ(log, "a");

    // A callback that holds a subscription of its own list may die inside a removal.
    auto inner = std::make_shared<Subscription>(list.Subscribe([&] { log += 'i'; }));
    Subscription outer = list.Subscribe([inner, &log] { log += 'o'; });
    // Leaves the callback of outer as the only owner of the inner handle.
    inner.reset();
    // Removing this entry destroys its callback, which destroys the inner handle, which removes a
    // second entry from the same list while the first removal is under way. Only the plain a is
    // left.
    outer.Reset();
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace kavo
