/*
 * Sets the disposed flag before running OnDispose, so a nested Dispose returns false.
 */
#include "foundation/disposer.h"

namespace kavo {

bool Disposer::Dispose() {
    if (m_disposed) return false;
    m_disposed = true;
    OnDispose();
    return true;
}

}  // namespace kavo
