// A journal of lifecycle hooks for the scene-graph tests: Recorder components append "label:Hook" lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/scene_graph.h"

namespace kavo::test {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

// Takes the lines written so far.
inline std::vector<std::string> TakeJournal() {
    auto lines = std::move(Journal());
    Journal().clear();
    return lines;
}

// Records the event hooks; the per-frame ones only when `frames` is set. `on` lets a test act inside a hook.
class Recorder : public platform::Behaviour {
  public:
    explicit Recorder(std::string label, bool frames = false) : m_label(std::move(label)), m_frames(frames) {}

    std::function<void(Recorder&, const std::string& hook)> on;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (m_frames) Note("Update");
    }
    void LateUpdate() override {
        if (m_frames) Note("LateUpdate");
    }
    void FixedUpdate() override {
        if (m_frames) Note("FixedUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnTransformParentChanged() override { Note("ParentChanged"); }

    const std::string& Label() const { return m_label; }

  private:
    void Note(const std::string& hook) {
        Journal().push_back(m_label + ":" + hook);
        if (on) on(*this, hook);
    }
    std::string m_label;
    bool m_frames;
};

}  // namespace kavo::test
