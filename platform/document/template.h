// A loaded template: the owner of one detached tree (in no scene, inactive in the hierarchy, no hook run),
// to be copied with Instantiate. Releasing the template destroys its root at once; moving it moves the
// ownership. A world that shuts down first has destroyed the tree already, and the template reads empty.
//
//   platform::Template tower = platform::LoadTemplateText(text, "Tower.template");
//   auto copy = platform::Instantiate(*tower);
#pragma once

#include <utility>

#include "platform/scene/scene_object.h"

namespace kavo::platform {

class Template {
  public:
    Template() = default;
    // Takes over `root`, the root of a detached tree.
    explicit Template(Handle<SceneObject> root) : m_root(std::move(root)) {}
    Template(Template&& other) noexcept : m_root(std::exchange(other.m_root, nullptr)) {}
    Template& operator=(Template&& other) noexcept;
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;
    ~Template() { Reset(); }

    // The root while it is alive, else null.
    SceneObject* Root() const { return m_root.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_root); }
    // NullReferenceError when empty or destroyed.
    SceneObject& operator*() const { return *m_root; }
    SceneObject* operator->() const { return m_root.operator->(); }
    // Destroys the tree now and leaves the template empty.
    void Reset();

  private:
    Handle<SceneObject> m_root;
};

}  // namespace kavo::platform
