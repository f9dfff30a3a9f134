/*
 * Pins down results of the math helpers, the priority queue, the list, array and dictionary
 * extensions, byte reversal and id generation, with their edge cases. The queue is run side by
 * side with the standard one, and the shuffle is played through its possible draws instead of
 * being sampled. Random sources are seeded, passed in as callables or installed as a generator, so
 * those checks repeat exactly. The default id source is shared state, so the id test resets it on
 * entry and on exit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/collection_extensions.h"
#include "foundation/math_util.h"
#include "foundation/priority_queue.h"
#include "platform/core/errors.h"
#include "platform/core/id_source.h"
#include "platform/core/ref_object.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

TEST(MathUtilTest, ConstantsAndTruncatedResults) {
    // Compared exactly, without a tolerance: PI is cut to 3.141, not rounded to 3.142, and R2A has
    // to be computed from that shortened value.
    EXPECT_EQ(MathUtil::PI, 3.141);
    EXPECT_EQ(MathUtil::PI2, 6.282);
    EXPECT_EQ(MathUtil::R2A, 180 / 3.141);
    EXPECT_EQ(MathUtil::A2R, 0.01745);
    EXPECT_EQ(MathUtil::Sqrt2, std::sqrt(2.0));

    // Three decimals are kept and the rest is cut: 1.23456 becomes 1234.56 thousandths, then 1234,
    // then 1.234. The sine, root and power results below are cut in the same way.
    EXPECT_EQ(MathUtil::PrecisionIntercept(1.23456), 1.234);
    EXPECT_EQ(MathUtil::PrecisionIntercept(-1.23456), -1.234);  // toward zero
    EXPECT_EQ(MathUtil::Sqrt(2), 1.414);
    EXPECT_EQ(MathUtil::Sin(-0.5), -0.479);
    EXPECT_EQ(MathUtil::Cos(0), 1.0);
    EXPECT_EQ(MathUtil::Floor(2.7), 2.0);
    EXPECT_EQ(MathUtil::Ceiling(2.1), 3.0);
    EXPECT_EQ(MathUtil::Atan2(1, 1), 0.785);
    EXPECT_EQ(MathUtil::Pow(2, 0.5), 1.414);
    EXPECT_EQ(MathUtil::Distance(0, 0, 1, 1), 1.414f);
    EXPECT_EQ(MathUtil::DistanceTo(0.0, 0.0, 3.0, 4.0), 5.0);
    EXPECT_EQ(MathUtil::DistanceTo(0, 0, 2, 3), 3);  // 3.605 toward zero
    EXPECT_EQ(MathUtil::DistanceNoSqrt(0, 0, 3, 4), 25.0f);
    // The index is x + y * width, here 2 + 3 * 10.
    EXPECT_EQ(MathUtil::CalcuIndexByXY(2, 3, 10), 32);
    // The fraction is measured from the floor, so it is not negative: -1.25 - (-2) = 0.75.
    EXPECT_FLOAT_EQ(MathUtil::Fract(-1.25f), 0.75f);

    // Beyond the 32-bit range the conversion saturates instead of being undefined; NaN gives 0.
    EXPECT_EQ(MathUtil::PrecisionIntercept(3e6), 2147483.647);
    // In thousandths this is -3e9, below the lowest 32-bit value of -2147483648, so that limit
    // divided by a thousand comes back.
    EXPECT_EQ(MathUtil::PrecisionIntercept(-3e6), -2147483.648);
    EXPECT_EQ(MathUtil::PrecisionIntercept(std::numeric_limits<double>::quiet_NaN()), 0.0);
    // The power overflows a double to infinity, which ends at the upper limit like other large
    // values.
    EXPECT_EQ(MathUtil::Pow(10, 400), 2147483.647);
    // Integer distances of far-apart points: the squares exceed 32 bits.
    EXPECT_EQ(MathUtil::DistanceTo(0, 0, 50000, 50000), 70710);
    // The true distance is 4294967295, which an int32_t cannot hold, so the result stops at the
    // maximum.
    EXPECT_EQ(
        MathUtil::DistanceTo(std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 0),
        std::numeric_limits<int32_t>::max());
    EXPECT_EQ(MathUtil::CalcuIndexByXY(0, 65536, 65536), 0);  // wraps on 32 bits
}

TEST(MathUtilTest, RangeChecksAndTheirArgumentOrders) {
    EXPECT_EQ(MathUtil::Clamp(5, 3, 1), 3);  // max before min
    EXPECT_EQ(MathUtil::Clamp(0, 3, 1), 1);
    EXPECT_EQ(MathUtil::Clamp(0.5f, 1.0f, 0.0f), 0.5f);
    EXPECT_TRUE(MathUtil::IsRange(3, 1, 3));
    EXPECT_FALSE(MathUtil::IsRange(4, 1, 3));

    // Range corrects the variable in place and returns true when it had to. 5 becomes 3, and the
    // second call returns false because the bound itself is within the range.
    int i = 5;
    EXPECT_TRUE(MathUtil::Range(i, 0, 3));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(MathUtil::Range(i, 0, 3));
    double d = -1;
    EXPECT_TRUE(MathUtil::Range(d, 0.0, 1.0));
    EXPECT_EQ(d, 0.0);
    float f = 0.5f;
    EXPECT_FALSE(MathUtil::Range(f, 0.0f, 1.0f));
    EXPECT_EQ(MathUtil::FixedByRange(9, 0, 3), 3);
    EXPECT_EQ(MathUtil::FixedByRange(-1.0f, 0.0f, 3.0f), 0.0f);

    // The opposite sense: true when already inside.
    float v = 0.5f;
    EXPECT_TRUE(NumChecker::CheckRange(v, 0, 1));
    v = 2;
    EXPECT_FALSE(NumChecker::CheckRange(v, 0, 1));
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(NumChecker::GetRange(-3, 0, 1), 0.0f);
}

TEST(PriorityQueueTest, PopsGreatestFirstAndKeepsTheHeapLayout) {
    PriorityQueue<int> q;
    for (int v : {5, 1, 9, 3})
        q.Push(v);
    EXPECT_EQ(q.Count(), 4);
    EXPECT_EQ(q.Top(), 9);
    // Root 0 has the single child 1; 1 has 2 and 3.
    EXPECT_GE(q[0], q[1]);
    // The parent of slot n is n / 2 in integer division: 1 / 2 gives 0, while 2 / 2 and 3 / 2 both
    // give 1.
    EXPECT_GE(q[1], q[2]);
    EXPECT_GE(q[1], q[3]);
    EXPECT_EQ(std::vector<int>(q.begin(), q.end()).size(), 4u);
    std::vector<int> popped;
    while (q.Count() > 0)
        popped.push_back(q.Pop());
    EXPECT_EQ(popped, (std::vector<int>{9, 5, 3, 1}));

    // Written as try and catch because the message is compared too; FAIL() covers the case where
    // nothing is thrown.
    try {
        q.Top();
        FAIL();
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "The PriorityQueue is empty.");
    }
    EXPECT_THROW(q.Pop(), InvalidOperationError);
}

TEST(PriorityQueueTest, MatchesTheStandardQueueOnRandomWork) {
    // The fixed seed makes a failing step repeat on the next run.
    std::mt19937 rng(7);
    // Starting at capacity 1 makes the storage grow from the first few pushes on.
    PriorityQueue<int> q(1);
    std::priority_queue<int> ref;
    for (int step = 0; step < 5000; ++step) {
        // An empty queue forces a push, so Pop is not called without elements. Otherwise about two
        // draws in three push, which lets the queue grow while it is still being popped.
        if (ref.empty() || rng() % 3 != 0) {
            // With only 100 possible values over 5000 steps, equal elements are frequent and ties
            // get tested as well.
            const int v = static_cast<int>(rng() % 100);
            q.Push(v);
            ref.push(v);
        } else {
            ASSERT_EQ(q.Pop(), ref.top());
            ref.pop();
        }
        ASSERT_EQ(q.Count(), static_cast<int>(ref.size()));
        // Heap invariant with the root's single child.
        for (int n = 1; n < q.Count(); ++n)
            ASSERT_LE(q[n], q[n / 2]) << n;
    }
}

TEST(PriorityQueueTest, GrowthComparerMembershipAndCapacity) {
    PriorityQueue<int> q;
    EXPECT_EQ(q.Capacity(), 16);
    // The seventeenth push no longer fits into 16 slots and doubles the capacity.
    for (int i = 0; i < 17; ++i)
        q.Push(i);
    EXPECT_EQ(q.Capacity(), 32);

    // A reversed comparer makes a min-heap.
    PriorityQueue<std::string> minQ([](const std::string& a, const std::string& b) { return b.compare(a); });
    // With the operands swapped, "a" compares as greater than "b", so it is popped first.
    for (const char* s : {"b", "a", "c"})
        minQ.Push(s);
    EXPECT_EQ(minQ.Pop(), "a");
    EXPECT_TRUE(minQ.Contains("b"));
    EXPECT_FALSE(minQ.Contains("a"));

    // Membership is counted: popping one of two copies keeps the other contained.
    PriorityQueue<int> dup;
    dup.Push(5);
    dup.Push(5);
    dup.Push(1);
    EXPECT_EQ(dup.Pop(), 5);
    EXPECT_TRUE(dup.Contains(5));
    EXPECT_EQ(dup.Pop(), 5);
    EXPECT_FALSE(dup.Contains(5));
    dup.Clear();
    EXPECT_EQ(dup.Count(), 0);
    EXPECT_FALSE(dup.Contains(1));

    EXPECT_THROW(PriorityQueue<int>(0), ArgumentError);
    EXPECT_THROW(PriorityQueue<int>(-3), ArgumentError);
    // Index 32 is the first one past the capacity reached above.
    EXPECT_THROW(q[32], ArgumentError);

    // Popped and cleared slots let go of their elements.
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    // The comparer returns a signed difference, and a positive result ranks its first argument
    // higher.
    PriorityQueue<std::shared_ptr<int>> refs(2, [](const auto& a, const auto& b) { return *a - *b; });
    // Moving the pointer in leaves the queue as the only owner. The pointer returned by Pop dies
    // at the end of its statement, so watch expires only if the slot has dropped its reference
    // too.
    refs.Push(std::move(held));
    refs.Pop();
    EXPECT_TRUE(watch.expired());
}

TEST(ListExtTest, RemovalsAndSafeAccess) {
    std::vector<std::string> list{"a", "b", "c"};
    int moved = 7;
    // After slot 1 is removed the former last element sits there and moved reports 1. Removing the
    // last slot relocates nothing, which is reported as -1.
    EXPECT_TRUE(ListExt::FastRemoveAt(list, 1, moved));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(moved, 1);
    list = {"a", "b", "c"};
    EXPECT_TRUE(ListExt::FastRemoveAt(list, 2, moved));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(moved, -1);
    EXPECT_FALSE(ListExt::FastRemoveAt(list, 2, moved));
    EXPECT_FALSE(ListExt::FastRemoveAt(list, -1, moved));
    EXPECT_EQ(moved, -1);
    EXPECT_TRUE(ListExt::FastRemove(list, std::string("a")));
    EXPECT_EQ(list, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(ListExt::FastRemove(list, std::string("zz")));

    std::vector<int> nums{1, 2, 3};
    EXPECT_EQ(ListExt::Pop(nums), 3);
    EXPECT_EQ(ListExt::Shift(nums), 1);
    EXPECT_EQ(nums, std::vector<int>{2});
    std::vector<int> empty;
    // An empty list yields a default value, 0 for int, instead of failing.
    EXPECT_EQ(ListExt::Pop(empty), 0);
    EXPECT_EQ(ListExt::Shift(empty), 0);
    const int front[] = {0, 1};
    // The result is a new list with the extra elements in front; nums itself stays as it was.
    EXPECT_EQ(ListExt::Unshift(nums, std::span<const int>(front)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(nums, std::vector<int>{2});

    EXPECT_EQ(ListExt::SafeGetValue(nums, 0, -1), 2);
    EXPECT_EQ(ListExt::SafeGetValue(nums, 1, -1), -1);
    EXPECT_EQ(ListExt::SafeGetValue(nums, -1, -1), -1);  // a negative index is outside, not a fault
    EXPECT_TRUE(ListExt::SafeSetValue(nums, 0, 5));
    EXPECT_FALSE(ListExt::SafeSetValue(nums, 1, 5));
    EXPECT_FALSE(ListExt::SafeSetValue(nums, -1, 5));
    EXPECT_EQ(nums, std::vector<int>{5});

    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(1);
    std::vector<std::shared_ptr<int>> ptrs{a};
    EXPECT_TRUE(ListExt::VerifyIndex(ptrs, 0, a));
    EXPECT_FALSE(ListExt::VerifyIndex(ptrs, 0, b));  // same value, another object
    EXPECT_FALSE(ListExt::VerifyIndex(ptrs, 1, a));
}

TEST(ListExtTest, SearchesDrawsAndOrdering) {
    const std::vector<int> list{7, 1, 7};
    // The third argument is the start, with negative values treated as 0, and the fourth is an
    // exclusive end. Searching from 1 to 2 therefore looks only at slot 1 and misses the 7 in slot
    // 2.
    EXPECT_EQ(ListExt::IndexOf(list, 7), 0);
    EXPECT_EQ(ListExt::IndexOf(list, 7, 1), 2);
    EXPECT_EQ(ListExt::IndexOf(list, 7, 1, 2), -1);
    EXPECT_EQ(ListExt::IndexOf(list, 7, -5), 0);
    EXPECT_EQ(ListExt::IndexOf(list, 7, 9), -1);
    // The predicate takes the element first and the sought value second, so 7 + 1 == 8 matches at
    // slot 0. An end of 0 means no limit here; read as a real bound it would leave nothing to
    // search.
    EXPECT_EQ(ListExt::IndexOf(list, 8, 0, 0,
                               std::function<bool(const int&, const int&)>(
                                   [](const int& x, const int& v) { return x + 1 == v; })),
              0);

    // The upper bound given to the draw is exclusive, so hi - 1 picks the last slot. An empty list
    // gives the default value.
    EXPECT_EQ(ListExt::GetRnd(list, [](int, int hi) { return hi - 1; }), 7);
    EXPECT_EQ(ListExt::GetRnd(list, [](int, int) { return 1; }), 1);
    EXPECT_EQ(ListExt::GetRnd(std::vector<int>{}, [](int, int) { return 0; }), 0);

    struct Item {
        int key;
        std::string name;
    };
    const std::vector<Item> items{{1, "a"}, {2, "b"}, {1, "c"}};
    // Key 1 occurs twice and the later item, "c", replaces the earlier one.
    auto byKey = ListExt::ToDictionary(items, [](const Item& i) { return i.key; });
    EXPECT_EQ(byKey.size(), 2u);
    EXPECT_EQ(byKey.at(1).name, "c");

    std::vector<Item> sorted{{2, "x"}, {1, "y"}, {2, "z"}, {1, "w"}};
    ListExt::OrderSelf(sorted, [](const Item& i) { return i.key; });
    std::string names;
    for (const Item& i : sorted)
        names += i.name;
    EXPECT_EQ(names, "ywxz");  // stable
    // Descending order is not the ascending result reversed, which would give "zxwy": items with
    // equal keys keep their relative order.
    ListExt::OrderSelf(
        sorted, [](const Item& i) { return i.key; }, true);
    names.clear();
    for (const Item& i : sorted)
        names += i.name;
    EXPECT_EQ(names, "xzyw");  // stable descending

    const uint32_t ids[] = {3, 4};
    EXPECT_TRUE(ListExt::ContainsByUint(ids, 4));
    EXPECT_FALSE(ListExt::ContainsByUint(ids, 5));
    EXPECT_TRUE(ListExt::EqualsUInt(2, 2));
}

// Every draw sequence a shuffle can make, by playing back each combination of draws once.
std::map<std::vector<int>, int> EveryOutcome(void (*shuffle)(std::vector<int>&, const RandomRange&), int n) {
    std::map<std::vector<int>, int> outcomes;
    // Holds the draw results to play back. It starts empty, so the first run answers 0 throughout
    // and finds out how many draws the shuffle makes.
    std::vector<int> choices;
    for (;;) {
        std::vector<int> ranges;
        size_t k = 0;
        RandomRange playback = [&](int lo, int hi) {
            // Records how many values this draw could have taken, which the counting step below
            // needs as its limit.
            ranges.push_back(hi - lo);
            const int c = k < choices.size() ? choices[k] : 0;
            ++k;
            return lo + c;
        };
        std::vector<int> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t>(i)] = i;
        shuffle(v, playback);
        ++outcomes[v];
        // Gives each draw of this run a position in choices, with 0 for those not chosen yet.
        choices.resize(ranges.size(), 0);
        // Next combination, last draw fastest.
        size_t pos = choices.size();
        // Counts like an odometer: positions at their highest value return to 0 and the one before
        // them advances. With ranges 2 and 3, the choices 0,2 are followed by 1,0.
        while (pos > 0 && choices[pos - 1] + 1 >= ranges[pos - 1])
            choices[--pos] = 0;
        // Reaching the front means that no position could advance, so the combinations are used
        // up.
        if (pos == 0) break;
        ++choices[pos - 1];
    }
    return outcomes;
}

TEST(CollectionExtensionsTest, ShuffleMakesEveryOrderEquallyLikely) {
    const auto outcomes =
        EveryOutcome([](std::vector<int>& v, const RandomRange& r) { ListExtensions::Shuffle(v, r); }, 4);
    // Four elements have 24 orders, and each must come from exactly one draw combination; then
    // uniform draws give uniform orders. A shuffle that drew from all four slots four times would
    // have 256 combinations, which cannot be split evenly over 24.
    EXPECT_EQ(outcomes.size(), 24u);
    for (const auto& [order, count] : outcomes)
        EXPECT_EQ(count, 1);

    SeedDefaultRandom(11);
    std::vector<int> v{1, 2, 3, 4, 5, 6, 7, 8};
    ListExtensions::Shuffle(v);
    // Sorting a copy shows that no element was lost or doubled, without depending on the order the
    // seed produces.
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    int arr[] = {1, 2, 3};
    ArrayExtensions::Shuffle(std::span<int>(arr), [](int lo, int) { return lo; });
    EXPECT_EQ(arr[0] + arr[1] + arr[2], 6);
}

class Base : public RefObject {};
class Derived : public Base {};

TEST(CollectionExtensionsTest, DuplicatesCastsComparerAndEmptyValue) {
    std::vector<int> list{3, 1, 3, 2, 1};
    ListExtensions::RemoveDuplicate(list);
    // The first occurrence of a value stays in its place and later ones go. The list version edits
    // its argument, while the array version returns a new vector.
    EXPECT_EQ(list, (std::vector<int>{3, 1, 2}));
    const std::string words[] = {"b", "a", "b"};
    EXPECT_EQ(ArrayExtensions::RemoveDuplicate(std::span<const std::string>(words)),
              (std::vector<std::string>{"b", "a"}));

    // One element of the target type, one only of the base type and one null.
    const std::shared_ptr<Base> bases[] = {std::make_shared<Derived>(), std::make_shared<Base>(), nullptr};
    auto derived = ArrayExtensions::Cast<Base, Derived>(bases);
    // Elements that cannot be cast become null instead of being dropped, so positions still match
    // the source.
    ASSERT_EQ(derived.size(), 3u);
    EXPECT_EQ(derived[0].get(), bases[0].get());
    EXPECT_EQ(derived[1], nullptr);
    EXPECT_EQ(derived[2], nullptr);

    const auto& cmp = ListComparer<int>::Default();
    EXPECT_EQ(&cmp, &ListComparer<int>::Default());
    EXPECT_TRUE(cmp.Equals({1, 2}, {1, 2}));
    EXPECT_FALSE(cmp.Equals({1, 2}, {2, 1}));
    EXPECT_FALSE(cmp.Equals({1}, {1, 1}));
    EXPECT_EQ(cmp.GetHashCode({}), 0u);
    // The hash ignores order although Equals does not. {1, 2} and {2, 1} merely collide, which a
    // hash container permits; equal lists with different hashes would break lookups.
    EXPECT_EQ(cmp.GetHashCode({1, 2}), cmp.GetHashCode({2, 1}));
    // The comparer is given twice because it serves as both the hash and the equality function.
    std::unordered_set<std::vector<int>, ListComparer<int>, ListComparer<int>> keyed;
    keyed.insert({1, 2});
    EXPECT_TRUE(keyed.contains({1, 2}));

    const auto& e1 = EmptyValue<std::vector<int>>::Value();
    EXPECT_EQ(&e1, &EmptyValue<std::vector<int>>::Value());
    EXPECT_TRUE(e1.empty());

    EXPECT_EQ(Endian::ReverseBytes(uint16_t{0x1234}), 0x3412);
    EXPECT_EQ(Endian::ReverseBytes(uint32_t{0x12345678}), 0x78563412u);
    EXPECT_EQ(Endian::ReverseBytes(uint64_t{0x0102030405060708}), 0x0807060504030201ull);
}

TEST(CollectionExtensionsTest, RemoveAllIsReentrant) {
    std::unordered_map<int, std::string> outer{{1, "a"}, {2, "b"}, {3, "c"}};
    std::unordered_map<int, std::string> inner{{10, "x"}, {11, "y"}};
    // The filter returns true for entries to remove, so keys 1 and 3 go. The inner sweep runs
    // while the outer one is still under way, so any working storage shared between calls would
    // mix up their keys.
    DictionaryExtensions::RemoveAll(outer, [&](int key, const std::string&) {
        // A filter that sweeps another dictionary of the same key type meanwhile.
        DictionaryExtensions::RemoveAll(inner, [](int k, const std::string&) { return k == 10; });
        return key != 2;
    });
    EXPECT_EQ(outer.size(), 1u);
    EXPECT_TRUE(outer.contains(2));
    EXPECT_EQ(inner.size(), 1u);
    EXPECT_TRUE(inner.contains(11));
}

// Needs the KavoTest fixture because the repeated-key case reads log().
class SerializableDictionaryTest : public test::KavoTest {};

TEST_F(SerializableDictionaryTest, RoundTripsThroughItsDataAndSurvivesRepeatedKeys) {
    using Dict = SerializableDictionary<int, std::string>;
    Dict dict;
    dict[1] = "a";
    dict[2] = "b";
    // Ordinary writes do not touch data; it is filled only by OnBeforeSerialize.
    EXPECT_FALSE(dict.data.has_value());
    dict.OnBeforeSerialize();
    ASSERT_TRUE(dict.data.has_value());
    EXPECT_EQ(dict.data->size(), 2u);

    Dict copy;
    // An entry from before the load, which must be gone afterwards: the size below is 2, not 3.
    copy[9] = "stale";
    copy.data = dict.data;
    copy.OnAfterDeserialize();
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.at(1), "a");
    EXPECT_EQ(copy.at(2), "b");
    EXPECT_FALSE(copy.data.has_value());

    // A repeated key: logged, the first kept, and the pairs after it still read.
    Dict bad;
    // The repeated pair sits in the middle, so finding key 3 afterwards shows that reading went on
    // past it.
    bad.data = std::vector<Dict::KeyValuePair>{{1, "first"}, {1, "second"}, {3, "c"}};
    bad.OnAfterDeserialize();
    EXPECT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad.at(1), "first");
    EXPECT_EQ(bad.at(3), "c");
    EXPECT_FALSE(bad.data.has_value());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"An item with the same key has already been added. Key: 1"});
}

TEST(IDHelperTest, IdsAreNeverZeroAndNeverOneStillHeld) {
    IdSource::Default().Reset();
    // A generator that gives 0 and repeats: both are skipped.
    std::vector<uint32_t> draws{0, 5, 5, 0, 7, 5, 9};
    size_t k = 0;
    // The first call skips 0 and takes 5; the second passes over the held 5 and another 0 and
    // takes 7. After the release, the next draw of 5 is accepted, and 9 follows.
    IdSource::Default().SetGenerator([&] { return draws[k++ % draws.size()]; });
    EXPECT_EQ(IDHelper::GetGuid(), 5);
    EXPECT_EQ(IDHelper::GetGuid(), 7);
    IDHelper::Release(5);
    EXPECT_EQ(IDHelper::GetGuid(), 5);  // free again
    EXPECT_EQ(IDHelper::GetGuid(), 9);
    // The generator refers to the local variables draws and k, so it must be removed before they
    // go out of scope.
    IdSource::Default().SetGenerator(nullptr);

    std::unordered_set<int32_t> seen;
    // Nothing is released in this loop, so any repeated id would be one that is still held.
    for (int i = 0; i < 20000; ++i) {
        const int32_t id = IDHelper::GetGuid();
        ASSERT_NE(id, 0);
        ASSERT_TRUE(seen.insert(id).second);
    }
    IdSource::Default().Reset();
}

}  // namespace
}  // namespace kavo
