/*
 * Checks that the main thread is recognised and that guarded calls abort on another thread. The
 * first test compares the answers of two threads; the death tests run guarded calls on a
 * short-lived thread and match the abort message.
 */
#include "platform/core/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/delegate.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

TEST(MainThreadTest, TheThreadThatLoadedTheLibraryIsTheMainThread) {
    EXPECT_TRUE(platform::IsMainThread());
    // Starts true, so the check fails if the thread never writes its answer.
    bool other = true;
    std::thread([&] { other = platform::IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

using MainThreadDeathTest = test::KavoTest;

// The guards exist in debug builds only; a release build has nothing to check here.
TEST_F(MainThreadDeathTest, TheGraphTheFrameLoopAndMulticastInvokeAbortOffTheMainThread) {
#ifdef NDEBUG
    GTEST_SKIP() << "main-thread assertions are compiled into debug builds only";
#else
    // This style re-executes the test binary for the death statement instead of continuing
    // straight from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MulticastDelegate<void()> list;
    // Joining before returning keeps the captured references valid while the call runs.
    const auto offMain = [](auto call) { std::thread(call).join(); };
    EXPECT_DEATH(offMain([&] { list.Invoke(); }), "MulticastDelegate::Invoke called off the main thread");
    EXPECT_DEATH(offMain([] { platform::CurrentScenes(); }), "CurrentScenes called off the main thread");
    EXPECT_DEATH(offMain([this] { world().Step(1.0 / 60.0); }), "World::Step called off the main thread");
    list.Invoke();  // on the main thread: no complaint
#endif
}

}  // namespace
}  // namespace kavo
