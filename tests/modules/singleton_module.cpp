// A module loaded at run time by the singleton tests, the way the downloadable module is: it reaches a
// resident singleton through its own copy of the Inst() template.
#include "foundation/async_lock_mgr.h"

extern "C" kavo::AsyncLockMgr* KavoModuleAsyncLockMgr() {
    return kavo::AsyncLockMgr::Inst().get();
}
