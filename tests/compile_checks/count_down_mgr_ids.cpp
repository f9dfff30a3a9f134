// Calls of CountDownMgr::Add as a game would write them. Compiled alone by ctest: as it stands it must
// compile; with one of the KAVO_REFUSE_* macros defined it must be refused, since that id would silently
// become the countdown's total.
#include "foundation/count_down_mgr.h"

namespace kavo {

bool AddCalls(CountDownMgr& mgr, CountDownMgr::TimerCallback cb) {
    int id = 0;
    bool added = mgr.Add(id, 5.0, cb, true);  // by id
    added &= mgr.Add(id, 5, cb, true);        // by id, a whole-number total
    added &= mgr.Add(10, 0.5, cb, false);     // total and interval
    added &= mgr.Add(10.0, 0.5, cb, false);
#if defined(KAVO_REFUSE_CONST_ID)
    const int fixed = 0;
    added &= mgr.Add(fixed, 5.0, cb, true);
#elif defined(KAVO_REFUSE_LONG_ID)
    long wide = 0;
    added &= mgr.Add(wide, 5.0, cb, true);
#endif
    return added;
}

}  // namespace kavo
