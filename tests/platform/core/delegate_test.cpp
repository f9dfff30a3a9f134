#include "platform/core/delegate.h"

#include <gtest/gtest.h>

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
    int Add(int a, int b) { return a + b + hits; }
    int Peek() const { return hits; }
    virtual ~Counter() = default;
    virtual void Virt() { trace += "base"; }
};
struct Derived : Counter {
    void Virt() override { trace += "derived"; }
};

int g_freeCalls = 0;
void FreeHit() {
    ++g_freeCalls;
}
void OtherFree() {}

using Action = Delegate<void()>;

TEST(DelegateTest, IdentityTable) {
    Counter a, b;
    auto lambda = [] {};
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
            EXPECT_EQ(c.x.Hash(), c.y.Hash()) << c.what;
        }
    }
    std::unordered_set<Action> set{Action(&a, &Counter::Hit), Action(&a, &Counter::Hit), l1, l1Copy};
    EXPECT_EQ(set.size(), 2u);
}

TEST(DelegateTest, Invocation) {
    Counter c;
    c.hits = 10;
    Delegate<int(int, int)> add(&c, &Counter::Add);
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
    EXPECT_EQ(Action(asBase, &Counter::Virt), virt);

    int total = 0;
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
    EXPECT_FALSE(Action(static_cast<void (*)()>(nullptr)));
    EXPECT_FALSE(Action(static_cast<Counter*>(nullptr), &Counter::Hit));
}

TEST(DelegateTest, WeakMember) {
    auto owner = std::make_shared<Counter>();
    Counter* raw = owner.get();
    Action weak = Action::Weak(owner, &Counter::Hit);
    EXPECT_EQ(weak, Action(raw, &Counter::Hit));
    weak();
    EXPECT_EQ(owner->hits, 1);
    EXPECT_TRUE(weak.IsAlive());
    owner.reset();
    EXPECT_FALSE(weak.IsAlive());
    weak();  // does nothing once the object is gone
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
    Delegate<void(int)> self;
    self = Delegate<void(int)>([&](int) {
        log += "S";
        list.Remove(self);   // removing itself: the walk goes on
        list.Remove(third);  // removing a later one: skipped in this walk
        for (int i = 0; i < 100; ++i)
            list.Add(late);  // added: not called in this walk (and the list grows)
    });
    list.Add(self);
    list.Add(second);
    list.Add(third);
    list.Invoke(1);
    EXPECT_EQ(log, "S2");
    EXPECT_EQ(list.Count(), 101);
    log.clear();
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
    list.Add(after);
    list.Invoke();
    EXPECT_EQ(log, "nncx");
}

TEST_F(MulticastTest, ExceptionsPropagateOrAreLogged) {
    std::string trace;
    MulticastDelegate<void()> list;
    Action boom([&] {
        trace += "b";
        throw InvalidOperationError("boom");
    });
    Action after([&] { trace += "a"; });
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
    list.Remove(removeAfter);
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
    EXPECT_EQ(list.Count(), 2);
}

}  // namespace
}  // namespace kavo
