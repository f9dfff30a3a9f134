/*
 * Checks a holder that carries either one value or a list and reads items out by index and type,
 * giving the caller's default when a read fails. It also checks that Put empties a holder and
 * keeps it for the next static Get.
 */
#include "binding/ui_bind_param_vo.h"

#include <gtest/gtest.h>

#include "support/kavo_test.h"

namespace kavo {
namespace {

class UIBindParamVoTest : public test::KavoTest {};

TEST_F(UIBindParamVoTest, TypedReadsAreExactAndFallBackToTheDefault) {
    const Object texts(std::vector<Object>{"first", "second"});
    struct IntCase {
        const char* what;
        Object data;
        int index;
        int32_t expected;
    };
    // Text is parsed but numbers must match the type exactly: "42" reads as 42, while an int64_t 7
    // gives the default. A single value answers only to index 0.
    const IntCase ints[] = {
        {"text parses", Object("42"), 0, 42},
        {"bad text", Object("4x2"), 0, -1},
        {"64-bit integer is not widened or narrowed", Object(int64_t{7}), 0, -1},
        {"exact type", Object(int32_t{9}), 0, 9},
        {"single value at index 1", Object(int32_t{9}), 1, -1},
        {"single value at index -1", Object(int32_t{9}), -1, -1},
        {"no data", Object(), 0, -1},
        {"list element", Object(std::vector<Object>{int32_t{1}, "12"}), 1, 12},
        {"past the list", Object(std::vector<Object>{int32_t{1}}), 1, -1},
    };
    for (const IntCase& c : ints) {
        UIBindParamVo holder(c.data);
        // The default -1 differs from every successful result here, so a failed read cannot pass
        // for a good one.
        EXPECT_EQ(holder.Get<int32_t>(c.index, -1), c.expected) << c.what;
    }

    UIBindParamVo list(texts);
    EXPECT_EQ(list.Get<std::string>(1, ""), "second");
    EXPECT_EQ(list.Get<std::string>(2, "none"), "none");
    // A null item reads as "" for a text and as the default for a value type.
    UIBindParamVo withNull(Object(std::vector<Object>{Object(), "x"}));
    EXPECT_EQ(withNull.Get<std::string>(0, "default"), "");
    EXPECT_EQ(withNull.Get<double>(0, 2.5), 2.5);
}

TEST_F(UIBindParamVoTest, PutClearsTheHolderAndTheNextGetReusesIt) {
    auto holder = UIBindParamVo::Get(Object("old"));
    // The raw pointer stays usable after Put because the pool keeps the holder alive, and it later
    // proves that the same object came back.
    UIBindParamVo* raw = holder.get();
    UIBindParamVo::Put(std::move(holder));
    EXPECT_TRUE(raw->m_Data.IsNull());
    UIBindParamVo::Put(nullptr);  // ignored

    auto again = UIBindParamVo::Get(Object(int32_t{5}));
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(again->Get<int32_t>(), 5);
    UIBindParamVo::Put(std::move(again));
}

}  // namespace
}  // namespace kavo
