// Raising an event allocates nothing, whatever its parameters and whoever unsubscribes during the raise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/ui_bind_param_vo.h"
#include "binding/ui_event.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo {
namespace {

// Each raise adds the text length plus the list length, and one more for a non-null pointer, so
// `seen` shows that every argument arrived.
struct Subscriber {
    size_t seen = 0;
    void OnEvent(UIBindParamVo* p, const std::string& s, const std::vector<int32_t>& l, double, bool) {
        seen += s.size() + l.size() + (p ? 1 : 0);
    }
};

class UIEventAllocationTest : public test::KavoTest {};

TEST_F(UIEventAllocationTest, RaisingAllocatesNothing) {
    using Event = UIEventP5<UIBindParamVo*, std::string, std::vector<int32_t>, double, bool>;
    Event event("OnChanged");
    // Sized up front because each delegate is bound to the address of an element; growing the
    // vector later would move them.
    std::vector<Subscriber> subscribers(8);
    for (Subscriber& s : subscribers)
        event.Add(UIEventDelegate<UIBindParamVo*, std::string, std::vector<int32_t>, double, bool>(
            &s, &Subscriber::OnEvent));
    size_t lambdaSeen = 0;
    // Declared before the lambda so that it can be captured by reference, and filled when Add
    // returns, ahead of the first raise.
    UIEventHandleP5<UIBindParamVo*, std::string, std::vector<int32_t>, double, bool> self;
    self = event.Add([&](UIBindParamVo*, const std::string& s, const std::vector<int32_t>&, double, bool) {
        lambdaSeen += s.size();
        self.Dispose();  // leaves the list during the raise
    });
    UIBindParamVo param(Object("p"));
    const std::string text = "a text too long for the short-string buffer";
    const std::vector<int32_t> list{1, 2, 3};

    // Counting starts after the subscriptions and arguments are built, so only the two raises are
    // measured. The first runs with a handler leaving the list, the second without it.
    tools::AllocationCounter counter;
    event.Invoke(&param, text, list, 1.5, true);
    event.Invoke(&param, text, list, 1.5, true);
    EXPECT_EQ(counter.Count(), 0);
    // The text has 43 characters, so each raise adds 43 + 3 + 1 = 47 and two raises give 94. The
    // lambda saw only the first raise, so it holds 43.
    EXPECT_EQ(subscribers.front().seen, 2 * (text.size() + list.size() + 1));
    EXPECT_EQ(lambdaSeen, text.size());
}

}  // namespace
}  // namespace kavo
