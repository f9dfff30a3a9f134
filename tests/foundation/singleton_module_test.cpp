// A module loaded later instantiates Singleton<T>::Inst() on its own; it must still reach the one instance.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "foundation/async_lock_mgr.h"
#include "foundation/singleton_mgr.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

#ifdef KAVO_TEST_SINGLETON_MODULE_PATH
class SingletonModuleTest : public test::KavoTest {};

TEST_F(SingletonModuleTest, AModuleSeesTheResidentInstance) {
    void* handle = dlopen(KAVO_TEST_SINGLETON_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();  // never closed, as the game never unloads its module
    using InstFn = AsyncLockMgr* (*)();
    auto moduleInst = reinterpret_cast<InstFn>(dlsym(handle, "KavoModuleAsyncLockMgr"));
    ASSERT_NE(moduleInst, nullptr) << dlerror();

    SingletonMgr::Initialize();
    AsyncLockMgr* made = moduleInst();  // made on the module's side
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(AsyncLockMgr::Exist());
    auto first = AsyncLockMgr::Inst();
    EXPECT_EQ(first.get(), made);
    EXPECT_EQ(SingletonMgr::Count(), 1);

    EXPECT_TRUE(AsyncLockMgr::DisposeInst());  // disposed on this side
    auto fresh = AsyncLockMgr::Inst();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(moduleInst(), fresh.get());
    EXPECT_EQ(SingletonMgr::Count(), 1);
}
#endif

}  // namespace
}  // namespace kavo
