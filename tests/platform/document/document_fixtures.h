// Components for the document and Instantiate tests: Probe declares a field of every kind and journals its
// hooks (with what it saw of its references in Awake).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/document/serialized_fields.h"
#include "platform/engine/math_types.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/slider.h"

namespace kavo::test {

enum class Mood { Calm, Busy, Angry };
enum class Access : uint8_t { None = 0, Read = 1, Write = 2, Both = 3 };

std::vector<std::string>& ProbeJournal();

struct Waypoint {
    std::string name;
    kavo::Vector3 position;
    std::vector<int> weights;
    platform::Handle<platform::SceneObject> marker;
    KAVO_FIELDS(Waypoint, name, position, weights, marker)
};

class Probe : public platform::Behaviour {
  public:
    bool flag = false;
    int32_t count = 0;
    int64_t big = 0;
    uint8_t small = 0;
    float ratio = 0;
    double precise = 0;
    std::string label;
    Mood mood = Mood::Calm;
    Access access = Access::None;
    kavo::Vector2 v2;
    kavo::Vector3 v3;
    kavo::Vector4 v4;
    kavo::Vector2Int cell;
    kavo::Quaternion turn = kavo::Quaternion::identity();
    kavo::Color tint;
    kavo::Rect area;
    std::vector<std::string> names;
    std::vector<float> samples;
    std::vector<Waypoint> path;
    platform::AssetRef icon;
    platform::Handle<platform::SceneObject> target;
    platform::Handle<Probe> peer;
    platform::Handle<platform::Transform> anchor;
    platform::Handle<platform::ui::Slider> slider;
    std::vector<platform::Handle<platform::Component>> links;

    static void DescribeFields(platform::FieldList<Probe>& f);

    void Awake() override;
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

  private:
    void Note(const std::string& hook) { ProbeJournal().push_back(label + ":" + hook); }
};

// A handle to any component, for the lists of component references.
inline platform::Handle<platform::Component> AnyComponent(platform::Handle<platform::Component> c) {
    return c;
}

// A component type never registered: it cannot be created by name or copied.
class Unregistered : public platform::Behaviour {};

}  // namespace kavo::test
