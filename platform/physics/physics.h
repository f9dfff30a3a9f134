// The physics of one world: ray casts against the 3D colliders, and the physics step that moves rigid bodies
// and raises trigger contacts.
//
// The step runs at the physics stage of every fixed step (after the FixedUpdate hooks, see World::Step),
// with the fixed step as its time:
//   1. every enabled, non-kinematic rigid body integrates (rigidbody.h);
//   2. every pair of colliders of which at least one is a trigger and at least one moves with a rigid body
//      is tested for overlap;
//   3. the hooks run: OnTriggerEnter for a pair that began to overlap, OnTriggerStay for one that still
//      does, OnTriggerExit for one that stopped. Each goes to the components of the first collider's object
//      that take trigger hooks (in component order), with the second collider, and then the other way round.
//      Pairs come in the order the colliders were enabled.
// A hook may deactivate, disable or destroy what it likes: a collider that leaves (disabled, its object
// deactivated or destroyed) is dropped from its contacts without an exit and hears no further hook of the
// step; the colliders it met still hear the events the step found with it. A hook's exception is logged with the component as context, and the step goes on.
// Steady steps allocate nothing once the lists have grown to the number of colliders and contacts.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/engine/ray.h"
#include "platform/engine/vector.h"
#include "platform/physics/collider.h"
#include "platform/runtime/world.h"

namespace kavo::platform::physics {

class Rigidbody;

// What a cast hit.
struct RaycastHit {
    Handle<Collider> collider;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Rigidbody* rigidbody() const { return collider ? collider->AttachedRigidbody() : nullptr; }
};

// Whether casts see trigger colliders: UseGlobal follows Physics::QueriesHitTriggers (true by default).
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Layer masks: bit n selects layer n.
inline constexpr int kAllLayers = -1;
inline constexpr int kDefaultRaycastLayers = ~(1 << 2);  // every layer but "Ignore Raycast"

class PhysicsWorld final : public WorldService {
  public:
    static PhysicsWorld& Current() { return World::Current().Service<PhysicsWorld>(); }

    Vector3 Gravity() const { return m_gravity; }
    void SetGravity(Vector3 g) { m_gravity = g; }
    bool QueriesHitTriggers() const { return m_queriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_queriesHitTriggers = hit; }

    // The step (the physics stage calls it once per fixed step with the fixed step's time).
    void Simulate(float dt);

    // Every collider the ray enters within maxDistance on a layer of `layerMask`, nearest first, into `out`
    // (cleared first). Returns the count.
    size_t RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers,
                      std::vector<RaycastHit>& out) const;
    // The nearest such hit.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                 QueryTriggerInteraction triggers) const;

    // The colliders taking part, in the order they were enabled.
    size_t ColliderCount() const;
    // Pairs overlapping after the last step.
    size_t ContactCount() const { return m_contacts.size(); }

    unsigned Stages() const override { return 1u << static_cast<int>(WorldStage::Physics); }
    void RunStage(WorldStage) override;

  private:
    friend class Collider;
    friend class Rigidbody;
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    template <class T>
    static void Compact(std::vector<T*>& list);
    bool Sees(const Collider& c, int layerMask, QueryTriggerInteraction triggers) const;

    enum class EventKind : uint8_t { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        Handle<Collider> a, b;
    };
    using Pair = std::pair<Collider*, Collider*>;
    void Dispatch(const Event& e);

    Vector3 m_gravity{0, -9.81f, 0};
    bool m_queriesHitTriggers = true;
    std::vector<Collider*> m_colliders;  // enabled order; null where one left (compacted between steps)
    std::vector<Rigidbody*> m_bodies;
    std::vector<detail::WorldShape> m_shapes;
    std::vector<uint8_t> m_moving;
    std::vector<Pair> m_contacts;
    std::vector<Pair> m_next;
    std::vector<Event> m_events;
    bool m_holes = false;
};

// The engine's static entry points, on the current world.
struct Physics {
    static Vector3 Gravity() { return PhysicsWorld::Current().Gravity(); }
    static void SetGravity(Vector3 g) { PhysicsWorld::Current().SetGravity(g); }

    static bool Raycast(const Ray& ray, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        return PhysicsWorld::Current().Raycast(ray, hit, maxDistance, layerMask, triggers);
    }
    static bool Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        RaycastHit hit;
        return Raycast(ray, hit, maxDistance, layerMask, triggers);
    }
    static std::vector<RaycastHit> RaycastAll(
        const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
        int layerMask = kDefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        std::vector<RaycastHit> hits;
        PhysicsWorld::Current().RaycastAll(ray, maxDistance, layerMask, triggers, hits);
        return hits;
    }
};

}  // namespace kavo::platform::physics
