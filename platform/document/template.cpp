#include "platform/document/template.h"

#include "platform/scene/scene_graph.h"

namespace kavo::platform {

Template& Template::operator=(Template&& other) noexcept {
    if (this != &other) {
        Reset();
        m_root = std::exchange(other.m_root, nullptr);
    }
    return *this;
}

void Template::Reset() {
    // Through the graph that owns the tree: the current world may be another one by now.
    DestroyImmediate(std::exchange(m_root, nullptr));
}

}  // namespace kavo::platform
