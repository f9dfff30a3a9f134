#include "platform/core/ordered_dictionary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kavo {
namespace {

using Dict = OrderedDictionary<std::string, int>;

std::vector<std::string> Keys(const Dict& d) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : d)
        keys.push_back(k);
    return keys;
}

// A small dictionary scans its keys and a large one hashes them: the same operations must give the same
// answers on both sides of the switch, and across it (growing into the index, copies of either form).
TEST(OrderedDictionaryTest, BehavesTheSameScannedAndIndexed) {
    for (const size_t count : {size_t{3}, Dict::kIndexedFrom - 1, Dict::kIndexedFrom, Dict::kIndexedFrom + 5}) {
        SCOPED_TRACE(count);
        Dict d;
        std::vector<std::string> order;
        for (size_t i = 0; i < count; ++i) {
            const std::string key = "k" + std::to_string(count - i);  // not sorted, so order is insertion's
            d.Add(key, static_cast<int>(i));
            order.push_back(key);
        }
        EXPECT_EQ(Keys(d), order);
        EXPECT_FALSE(d.TryAdd(order[1], 99));
        EXPECT_THROW(d.Add(order[0], 99), ArgumentError);
        EXPECT_EQ(d.Count(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(d.At(order[i]), static_cast<int>(i));
        EXPECT_EQ(d.Find("absent"), nullptr);
        EXPECT_THROW(d.At("absent"), ArgumentError);

        d.Set(order[0], 42);  // in place
        d.Set("new", 7);      // at the end
        order.push_back("new");
        EXPECT_EQ(Keys(d), order);
        EXPECT_EQ(d.At(order[0]), 42);

        // Removing keeps the others' order, and later keys stay findable at their new positions.
        EXPECT_TRUE(d.Remove(order[1]));
        EXPECT_FALSE(d.Remove(order[1]));
        order.erase(order.begin() + 1);
        EXPECT_EQ(Keys(d), order);
        EXPECT_EQ(d.At("new"), 7);
        EXPECT_EQ(d.At(order[1]), 2);
        EXPECT_FALSE(d.ContainsKey(std::string("k") + std::to_string(count - 1)));

        const Dict copy = d;
        Dict assigned;
        assigned.Add("old", 1);
        assigned = copy;
        for (const Dict* c : std::initializer_list<const Dict*>{&copy, &assigned}) {
            EXPECT_EQ(*c, d);
            EXPECT_EQ(c->At("new"), 7);
            EXPECT_FALSE(c->ContainsKey("old"));
        }
        Dict moved = std::move(assigned);
        EXPECT_EQ(moved, d);
        EXPECT_TRUE(assigned.IsEmpty());
        EXPECT_FALSE(assigned.ContainsKey("new"));
        assigned.Add("again", 1);  // a moved-from dictionary is usable
        EXPECT_EQ(assigned.At("again"), 1);

        d.Clear();
        EXPECT_TRUE(d.IsEmpty());
        EXPECT_FALSE(d.ContainsKey("new"));
        d.Add("new", 1);
        EXPECT_EQ(d.At("new"), 1);
    }
}

}  // namespace
}  // namespace kavo
