/*
 * Checks a stable string hash with the signed lock keys made from it, and a source of non-zero
 * 32-bit ids that remembers each id until it is released. The id tests replace the generator with
 * fixed draws, repeat a seed, and draw from several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/hash.h"
#include "platform/core/id_source.h"

namespace kavo {
namespace {

TEST(StableHashTest, KnownValuesAndLockKeys) {
    // FNV-1a reference values.
    EXPECT_EQ(StableHash32(""), 0x811c9dc5u);
    EXPECT_EQ(StableHash32("a"), 0xe40c292cu);
    EXPECT_EQ(StableHash32("foobar"), 0xbf9cf968u);
    // A hash with the top bit set widens to a negative key; one without stays positive.
    EXPECT_EQ(LockKey("a"), static_cast<int64_t>(static_cast<int32_t>(0xe40c292cu)));
    EXPECT_LT(LockKey("a"), 0);
    // Subtracting 2^32 is what sign extension does here: 2166136261 becomes -2128831035.
    EXPECT_EQ(LockKey(""), 0x811c9dc5 - (int64_t{1} << 32));
    EXPECT_EQ(LockKey("foobar"), static_cast<int64_t>(static_cast<int32_t>(0xbf9cf968u)));
    // UTF-8 bytes, not characters.
    EXPECT_EQ(StableHash32("中"), StableHash32("\xE4\xB8\xAD"));
    // Holds only while LockKey can be evaluated at compile time.
    static_assert(LockKey("PanelMgr") == LockKey("PanelMgr"));
}

TEST(IdSourceTest, NeverZeroNeverHeld) {
    IdSource source(1);
    // A generator that repeats itself and gives 0: the source skips both.
    std::vector<uint32_t> draws{0, 7, 7, 0, 0xFFFFFFFFu, 7, 9};
    size_t i = 0;
    source.SetGenerator([&] { return draws[i++ % draws.size()]; });
    EXPECT_EQ(source.Next(), 7);
    EXPECT_EQ(source.Next(), -1);
    EXPECT_EQ(source.Next(), 9);
    EXPECT_TRUE(source.IsHeld(7));
    source.Release(7);
    EXPECT_FALSE(source.IsHeld(7));
    EXPECT_EQ(source.Next(), 7);  // free again
    source.SetGenerator([] { return 0u; });
    // With nothing but zeros on offer, Next gives up with an error instead of looping for ever.
    EXPECT_THROW(source.Next(), InvalidOperationError);
}

TEST(IdSourceTest, SeededSequencesRepeat) {
    IdSource a(42), b(42);
    std::vector<int32_t> first, second;
    for (int i = 0; i < 50; ++i)
        first.push_back(a.Next());
    for (int i = 0; i < 50; ++i)
        second.push_back(b.Next());
    EXPECT_EQ(first, second);
    // Forgets the held ids. Otherwise the repeated sequence would skip them and not start with
    // first[0].
    a.Reset();
    a.SetSeed(42);
    EXPECT_EQ(a.Next(), first[0]);
    EXPECT_EQ(a.HeldCount(), 1u);
}

TEST(IdSourceTest, ConcurrentDrawsAreDistinct) {
    IdSource source(3);
    // One vector for each thread, so only the source itself is shared.
    std::vector<std::vector<int32_t>> got(4);
    std::vector<std::thread> threads;
    for (auto& out : got)
        threads.emplace_back([&source, &out] {
            for (int i = 0; i < 1000; ++i)
                out.push_back(source.Next());
        });
    for (auto& t : threads)
        t.join();
    // 4 * 1000 ids, all still held; a duplicate would make the count smaller.
    EXPECT_EQ(source.HeldCount(), 4000u);
}

}  // namespace
}  // namespace kavo
