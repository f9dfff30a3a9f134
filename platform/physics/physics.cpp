/*
 * Keeps one world's lists of colliders and bodies, steps them and answers ray casts. An item's
 * m_slot is its index in its list, or -1 while it is in none; leaving only nulls the entry, and
 * the next Simulate closes the gaps before it walks the lists. A step moves the bodies, collects
 * overlapping pairs, compares them with the last step's m_contacts and only then runs hooks, so a
 * hook can change the lists without disturbing the detection. Casts may run between two
 * compactions and therefore skip null entries.
 */
#include "platform/physics/physics.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::physics {

namespace {

// A slot of 0 or more means the item is already listed, so adding it twice leaves a single entry.
template <class T>
void AddTo(std::vector<T*>& list, T& item, int& slot) {
    if (slot >= 0) return;
    slot = static_cast<int>(list.size());
    list.push_back(&item);
}

// False means the item was not listed, which lets the callers skip their own clean-up on a
// repeated removal.
template <class T>
bool RemoveFrom(std::vector<T*>& list, int& slot) {
    if (slot < 0) return false;
    list[static_cast<size_t>(slot)] = nullptr;  // compacted between steps, so a running walk stays valid
    slot = -1;
    return true;
}

}  // namespace

// Slides the remaining items down without changing their order and rewrites each slot to match.
// For {A, null, C}, C moves to index 1 and its slot goes from 2 to 1. The order matters because it
// decides which collider comes first in a contact pair.
template <class T>
void PhysicsWorld::Compact(std::vector<T*>& list) {
    size_t out = 0;
    for (T* item : list) {
        if (!item) continue;
        item->m_slot = static_cast<int>(out);
        list[out++] = item;
    }
    list.resize(out);
}

namespace {

// Compares in order, so (a, b) does not match (b, a). That is enough because pairs are built in
// list order, and a collider that leaves and rejoins at the end has lost its old contacts in
// Remove.
bool Contains(const std::vector<std::pair<Collider*, Collider*>>& pairs, Collider* a, Collider* b) {
    for (const auto& p : pairs)
        if (p.first == a && p.second == b) return true;
    return false;
}

}  // namespace

void PhysicsWorld::Add(Collider& c) {
    AddTo(m_colliders, c, c.m_slot);
}

void PhysicsWorld::Remove(Collider& c) {
    if (!RemoveFrom(m_colliders, c.m_slot)) return;
    m_holes = true;
    // A collider that leaves has no contacts any more (and raises no exit).
    std::erase_if(m_contacts, [&](const Pair& p) { return p.first == &c || p.second == &c; });
}

void PhysicsWorld::Add(Rigidbody& b) {
    AddTo(m_bodies, b, b.m_slot);
}

void PhysicsWorld::Remove(Rigidbody& b) {
    if (RemoveFrom(m_bodies, b.m_slot)) m_holes = true;
}

// Entries nulled since the last compaction are still in the list, so its size would count too
// many.
size_t PhysicsWorld::ColliderCount() const {
    return static_cast<size_t>(
        std::count_if(m_colliders.begin(), m_colliders.end(), [](Collider* c) { return c; }));
}

void PhysicsWorld::RunStage(WorldStage) {
    Simulate(CurrentClock().DeltaTime());
}

void PhysicsWorld::Simulate(float dt) {
    // Has to come before the overlap pass, which uses every collider entry without a null check.
    if (m_holes) {
        Compact(m_colliders);
        Compact(m_bodies);
        m_holes = false;
    }
    // 1. Bodies move (no hook runs here, so the lists stay as they are).
    for (Rigidbody* body : m_bodies) {
        if (!body) continue;
        try {
            body->Integrate(dt, m_gravity);
        } catch (...) {
            Log::Error(DescribeCurrentException(), body);
        }
    }
    // 2. Overlaps.
    const size_t n = m_colliders.size();
    // Shapes and moving flags are taken once per collider, after the bodies have moved, so the
    // pair loop tests this step's poses without asking for them again.
    m_shapes.resize(n);
    m_moving.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_shapes[i] = m_colliders[i]->GetWorldShape();
        m_moving[i] = m_colliders[i]->AttachedRigidbody() != nullptr;
    }
    m_next.clear();
    for (size_t i = 0; i < n; ++i) {
        Collider* a = m_colliders[i];
        // Starting at i + 1 visits each pair once and never a collider with itself: 4 colliders
        // give 6 pairs.
        for (size_t j = i + 1; j < n; ++j) {
            Collider* b = m_colliders[j];
            // The two flag checks come first so that the shape test runs only for pairs that can
            // raise a hook.
            if (!a->m_isTrigger && !b->m_isTrigger) continue;
            if (!m_moving[i] && !m_moving[j]) continue;
            if (detail::Overlap(m_shapes[i], m_shapes[j])) m_next.emplace_back(a, b);
        }
    }
    // 3. Hooks, from what changed.
    m_events.clear();
    // A pair also found in the last step is Stay, otherwise Enter. Exits are queued afterwards, so
    // they are dispatched last.
    for (const Pair& p : m_next)
        m_events.push_back({Contains(m_contacts, p.first, p.second) ? EventKind::Stay : EventKind::Enter,
                            Handle<Collider>(p.first), Handle<Collider>(p.second)});
    for (const Pair& p : m_contacts)
        if (!Contains(m_next, p.first, p.second))
            m_events.push_back({EventKind::Exit, Handle<Collider>(p.first), Handle<Collider>(p.second)});
    // Swapped before any hook runs: a Remove called from a hook must erase from the new contacts,
    // or the next step would raise an exit for a collider that has left. Swapping also keeps the
    // memory of both lists.
    std::swap(m_contacts, m_next);
    m_next.clear();
    for (const Event& e : m_events)
        Dispatch(e);
    m_events.clear();
}

void PhysicsWorld::Dispatch(const Event& e) {
    for (int side = 0; side < 2; ++side) {
        const Handle<Collider>& self = side == 0 ? e.a : e.b;
        const Handle<Collider>& other = side == 0 ? e.b : e.a;
        // A side that left (in an earlier hook of this step) hears nothing more; the other side still hears
        // what the step found, while the collider it met has not been destroyed. Handles, not pointers: a
        // hook may destroy either at once.
        auto present = [&] { return self && other && self->m_slot >= 0; };
        if (!present()) continue;
        SceneObject* object = self->GetSceneObject();
        // The size is read again on each round because a hook may add or remove components.
        for (size_t i = 0; i < object->Components().size(); ++i) {
            Handle<Component> c(object->Components()[i]);
            auto* handler = dynamic_cast<ITriggerHandler*>(c.Get());
            if (!handler) continue;
            try {
                switch (e.kind) {
                    case EventKind::Enter:
                        handler->OnTriggerEnter(*other);
                        break;
                    case EventKind::Stay:
                        handler->OnTriggerStay(*other);
                        break;
                    case EventKind::Exit:
                        handler->OnTriggerExit(*other);
                        break;
                }
            } catch (...) {
                Log::Error(DescribeCurrentException(), c.Get());
            }
            // Checked after each hook, before object or other is used again, since the hook may
            // have removed either collider.
            if (!present()) break;
        }
    }
}

// Filters by enabled state, then layer, then trigger setting. The & 31 keeps the shift within the
// 32 bits of the mask; layer 2 tests bit value 4, the one kDefaultRaycastLayers leaves out.
bool PhysicsWorld::Sees(const Collider& c, int layerMask, QueryTriggerInteraction triggers) const {
    if (!c.IsActiveAndEnabled()) return false;
    if (!((1u << (static_cast<unsigned>(c.GetSceneObject()->Layer()) & 31u)) &
          static_cast<unsigned>(layerMask)))
        return false;
    if (c.m_isTrigger) {
        if (triggers == QueryTriggerInteraction::Ignore) return false;
        if (triggers == QueryTriggerInteraction::UseGlobal && !m_queriesHitTriggers) return false;
    }
    return true;
}

size_t PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                QueryTriggerInteraction triggers, std::vector<RaycastHit>& out) const {
    out.clear();
    // Written as a negation so that NaN is refused along with negative distances; infinity passes.
    if (!(maxDistance >= 0)) return 0;
    for (Collider* c : m_colliders) {
        if (!c || !Sees(*c, layerMask, triggers)) continue;
        RaycastHit hit;
        if (c->Raycast(ray, maxDistance, hit.point, hit.normal, hit.distance)) {
            hit.collider = Handle<Collider>(c);
            out.push_back(std::move(hit));
        }
    }
    // Stable, so hits at equal distance stay in the order their colliders were enabled.
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return out.size();
}

// Finds the nearest hit in one walk, without a list or a sort. The caller's hit is written only
// when something is found.
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers) const {
    bool found = false;
    if (!(maxDistance >= 0)) return false;
    for (Collider* c : m_colliders) {
        if (!c || !Sees(*c, layerMask, triggers)) continue;
        RaycastHit h;
        // After the first hit the search range shrinks to the best distance so far. The strict
        // comparison keeps the earlier enabled collider on a tie.
        if (c->Raycast(ray, found ? hit.distance : maxDistance, h.point, h.normal, h.distance) &&
            (!found || h.distance < hit.distance)) {
            h.collider = Handle<Collider>(c);
            hit = std::move(h);
            found = true;
        }
    }
    return found;
}

}  // namespace kavo::platform::physics
