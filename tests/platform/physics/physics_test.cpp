// 3D colliders: overlaps and ray casts by shape, rigid bodies at the physics stage, and the trigger hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::SceneObject;
using platform::physics::BoxCollider;
using platform::physics::CapsuleCollider;
using platform::physics::Collider;
using platform::physics::ITriggerHandler;
using platform::physics::kAllLayers;
using platform::physics::kDefaultRaycastLayers;
using platform::physics::Physics;
using platform::physics::PhysicsWorld;
using platform::physics::QueryTriggerInteraction;
using platform::physics::RaycastHit;
using platform::physics::Rigidbody;
using platform::physics::SphereCollider;
namespace shapes = platform::physics::detail;

// Records every trigger hook it hears as "Enter:Other", "Stay:Other", "Exit:Other".
class TriggerLog : public platform::Behaviour, public ITriggerHandler {
  public:
    std::vector<std::string>* log = nullptr;
    std::string onExitDeactivate;   // deactivates its own object when it leaves this one
    std::string onEnterDeactivate;  // and when it meets this one
    void OnTriggerEnter(Collider& other) override {
        Note("Enter", other);
        if (other.Name() == onEnterDeactivate) GetSceneObject()->SetActive(false);
    }
    void OnTriggerStay(Collider& other) override { Note("Stay", other); }
    void OnTriggerExit(Collider& other) override {
        Note("Exit", other);
        if (other.Name() == onExitDeactivate) GetSceneObject()->SetActive(false);
    }

  private:
    void Note(const char* what, Collider& other) {
        if (log) log->push_back(Name() + ">" + what + ":" + other.Name());
    }
};

template <class C>
Handle<C> Place(const std::string& name, Vector3 at, bool trigger = false) {
    auto o = SceneObject::Create(name);
    o->GetTransform().SetPosition(at);
    auto c = o->AddComponent<C>();
    c->SetIsTrigger(trigger);
    return c;
}

TEST_F(KavoTest, ShapesOverlapByTheirWorldPose) {
    auto box = Place<BoxCollider>("box", {0, 0, 0});
    box->SetSize({2, 2, 2});
    auto sphere = Place<SphereCollider>("sphere", {0, 0, 0});
    auto capsule = Place<CapsuleCollider>("capsule", {0, 0, 0});  // radius 0.5, height 2, along y
    struct Case {
        const char* what;
        Collider* a;
        Vector3 aAt;
        Collider* b;
        Vector3 bAt;
        bool overlap;
    };
    const Case cases[] = {
        {"sphere touching the box's face", sphere.Get(), {1.49f, 0, 0}, box.Get(), {0, 0, 0}, true},
        {"sphere off the box's face", sphere.Get(), {1.51f, 0, 0}, box.Get(), {0, 0, 0}, false},
        {"sphere off the box's corner", sphere.Get(), {1.4f, 1.4f, 0}, box.Get(), {0, 0, 0}, false},
        {"capsule end reaching the box", capsule.Get(), {0, 1.9f, 0}, box.Get(), {0, 0, 0}, true},
        {"capsule beside the box", capsule.Get(), {1.6f, 0, 0}, box.Get(), {0, 0, 0}, false},
        {"sphere beside the capsule's middle",
         sphere.Get(),
         {0.99f, 0.2f, 0},
         capsule.Get(),
         {0, 0, 0},
         true},
        {"sphere above the capsule", sphere.Get(), {0, 2.01f, 0}, capsule.Get(), {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        c.a->GetTransform().SetPosition(c.aAt);
        c.b->GetTransform().SetPosition(c.bAt);
        EXPECT_EQ(shapes::Overlap(c.a->GetWorldShape(), c.b->GetWorldShape()), c.overlap) << c.what;
        EXPECT_EQ(shapes::Overlap(c.b->GetWorldShape(), c.a->GetWorldShape()), c.overlap) << c.what;
    }
    // Boxes turned 45 degrees: their corners reach further than their faces.
    auto other = Place<BoxCollider>("other", {2.3f, 0, 0});
    other->SetSize({2, 2, 2});
    box->GetTransform().SetPosition({0, 0, 0});
    EXPECT_FALSE(shapes::Overlap(box->GetWorldShape(), other->GetWorldShape()));
    other->GetTransform().SetLocalEulerAngles({0, 0, 45});
    EXPECT_TRUE(shapes::Overlap(box->GetWorldShape(), other->GetWorldShape()));
    // Scale stretches the box.
    other->GetTransform().SetLocalEulerAngles({0, 0, 0});
    other->GetTransform().SetLocalScale({1.4f, 1, 1});
    EXPECT_TRUE(shapes::Overlap(box->GetWorldShape(), other->GetWorldShape()));
}

TEST_F(KavoTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
    auto near = Place<SphereCollider>("near", {0, 0, 5});
    auto far = Place<BoxCollider>("far", {0, 0, 10});
    auto capsule = Place<CapsuleCollider>("capsule", {0, 0, 15});
    auto trigger = Place<SphereCollider>("trigger", {0, 0, 2}, true);
    const Ray ray({0, 0, 0}, {0, 0, 1});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, trigger);  // triggers are hit by default
    EXPECT_FLOAT_EQ(hit.distance, 1.5f);

    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, near);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);

    // Everything along the ray, nearest first; maxDistance and the layer mask cut it down.
    auto all = Physics::RaycastAll(ray);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].collider, near);
    EXPECT_EQ(all[2].collider, far);
    EXPECT_FLOAT_EQ(all[2].distance, 9.5f);
    EXPECT_EQ(all[3].collider, capsule);
    EXPECT_FLOAT_EQ(all[3].distance, 14.5f);
    EXPECT_EQ(Physics::RaycastAll(ray, 9.0f).size(), 2u);
    near->GetSceneObject()->SetLayer(8);
    trigger->GetSceneObject()->SetLayer(8);
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, ~(1 << 8)));
    EXPECT_EQ(hit.collider, far);
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, 1 << 8, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, near);

    // A capsule lying across the ray is hit on its side; a ray from inside a collider does not hit it.
    capsule->SetDirection(0);
    capsule->SetHeight(6);
    ASSERT_TRUE(capsule->Raycast(Ray({2, 0, 0}, {0, 0, 1}), 100, hit.point, hit.normal, hit.distance));
    EXPECT_FLOAT_EQ(hit.distance, 14.5f);
    EXPECT_FALSE(capsule->Raycast(Ray({3.1f, 0, 0}, {0, 0, 1}), 100, hit.point, hit.normal, hit.distance));
    EXPECT_FALSE(far->Raycast(Ray({0, 0, 10}, {0, 0, 1}), 100, hit.point, hit.normal, hit.distance));
    // A disabled collider, or one on an inactive object, is not there for casts.
    far->SetEnabled(false);
    near->GetSceneObject()->SetActive(false);
    all = Physics::RaycastAll(ray, 100, kAllLayers, QueryTriggerInteraction::Ignore);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].collider, capsule);
}

TEST_F(KavoTest, RigidBodiesMoveAtThePhysicsStageOfEachFixedStep) {
    world().GetClock().SetFixedDeltaTime(0.25f);
    auto o = SceneObject::Create("body");
    auto body = o->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetVelocity({4, 0, -2});
    body->SetAngularVelocity({0, 0, Mathf::PI});  // half a turn a second
    world().Step(0.5);                            // two fixed steps
    EXPECT_NEAR(o->GetTransform().Position().x, 2, 1e-5f);
    EXPECT_NEAR(o->GetTransform().Position().z, -1, 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(o->GetTransform().Rotation(), Quaternion::identity()), 90, 1e-3f);

    body->SetUseGravity(true);
    body->SetVelocity({});
    body->SetAngularVelocity({});
    world().Step(0.25);
    EXPECT_NEAR(body->Velocity().y, -9.81f * 0.25f, 1e-5f);
    body->SetIsKinematic(true);
    const Vector3 before = body->Position();
    world().Step(0.25);
    EXPECT_EQ(body->Position(), before);
}

TEST_F(KavoTest, TriggerHooksReportEnterStayAndExitToBothSides) {
    world().GetClock().SetFixedDeltaTime(0.25f);
    std::vector<std::string> log;
    auto zone = Place<BoxCollider>("Boundary", {0, 0, 0}, true);
    zone->SetSize({10, 10, 10});
    zone->GetSceneObject()->AddComponent<TriggerLog>()->log = &log;
    auto ship = Place<SphereCollider>("ship", {0, 0, 4});
    ship->GetSceneObject()->AddComponent<TriggerLog>()->log = &log;
    auto body = ship->GetSceneObject()->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetVelocity({0, 0, 2});
    // A static collider beside a static trigger never meets it: no rigid body moves either.
    Place<SphereCollider>("rock", {1, 0, 0})->GetSceneObject()->AddComponent<TriggerLog>()->log = &log;

    world().Step(0.25);  // z 4.5: inside (the sphere reaches 5)
    EXPECT_EQ(log, (std::vector<std::string>{"Boundary>Enter:ship", "ship>Enter:Boundary"}));
    log.clear();
    world().Step(0.25);  // z 5: still touching
    EXPECT_EQ(log, (std::vector<std::string>{"Boundary>Stay:ship", "ship>Stay:Boundary"}));
    log.clear();
    world().Step(0.25);  // z 5.5: its surface on the face
    log.clear();
    world().Step(0.25);  // z 6: out
    EXPECT_EQ(log, (std::vector<std::string>{"Boundary>Exit:ship", "ship>Exit:Boundary"}));
    EXPECT_EQ(PhysicsWorld::Current().ContactCount(), 0u);

    // A collider that leaves during a hook raises nothing more, and no exit when it comes back apart.
    log.clear();
    body->SetVelocity({0, 0, -2});
    world().Step(0.25);  // back in at z 5.5
    ASSERT_EQ(log.size(), 2u);
    log.clear();
    ship->GetSceneObject()->SetActive(false);
    world().Step(0.25);
    EXPECT_TRUE(log.empty());
    ship->GetTransform().SetPosition({0, 0, 40});
    ship->GetSceneObject()->SetActive(true);
    world().Step(0.25);
    EXPECT_TRUE(log.empty());
}

TEST_F(KavoTest, AHookThatDeactivatesItsObjectEndsItsContactsInThatStep) {
    world().GetClock().SetFixedDeltaTime(0.25f);
    std::vector<std::string> log;
    auto zone = Place<BoxCollider>("Boundary", {0, 0, 0}, true);
    zone->SetSize({4, 4, 4});
    auto bullet = Place<SphereCollider>("bullet", {0, 0, 1.5f}, true);
    auto logger = bullet->GetSceneObject()->AddComponent<TriggerLog>();
    logger->log = &log;
    logger->onExitDeactivate = "Boundary";
    bullet->GetSceneObject()->AddComponent<Rigidbody>()->SetUseGravity(false);
    auto rock = Place<SphereCollider>("rock", {0, 0, 3.4f});
    world().Step(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"bullet>Enter:Boundary"}));
    // Out of the zone and into the rock in one step: the exit comes after the rock's enter (pairs in the
    // order the colliders were enabled), and deactivating there ends the rock's contact too.
    log.clear();
    bullet->GetSceneObject()->GetComponent<Rigidbody>()->SetVelocity({0, 0, 6});
    world().Step(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"bullet>Enter:rock", "bullet>Exit:Boundary"}));
    EXPECT_FALSE(bullet->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(PhysicsWorld::Current().ContactCount(), 0u);
    EXPECT_EQ(PhysicsWorld::Current().ColliderCount(), 2u);
}

TEST_F(KavoTest, AColliderThatLeavesInAHookHearsNoMoreButIsStillHeard) {
    world().GetClock().SetFixedDeltaTime(0.25f);
    std::vector<std::string> log;
    auto rock = Place<SphereCollider>("rock", {0, 0, 0}, true);  // enabled first: its side runs first
    auto rockLog = rock->GetSceneObject()->AddComponent<TriggerLog>();
    rockLog->log = &log;
    rockLog->onEnterDeactivate = "bullet";
    rock->GetSceneObject()->AddComponent<Rigidbody>()->SetUseGravity(false);
    auto bullet = Place<SphereCollider>("bullet", {0, 0, 0.5f}, true);
    bullet->GetSceneObject()->AddComponent<TriggerLog>()->log = &log;
    auto third = Place<SphereCollider>("third", {0, 0, -0.5f}, true);
    third->GetSceneObject()->AddComponent<TriggerLog>()->log = &log;
    world().Step(0.25);
    // The rock left in its first hook: it hears nothing more, but what it met still hears it. (The bullet and
    // the third do not meet: neither moves with a rigid body.)
    EXPECT_EQ(log, (std::vector<std::string>{"rock>Enter:bullet", "bullet>Enter:rock", "third>Enter:rock"}));
    EXPECT_EQ(PhysicsWorld::Current().ContactCount(), 0u);
}

TEST_F(KavoTest, SteadyPhysicsStepsAllocateNothing) {
    world().GetClock().SetFixedDeltaTime(0.02f);
    std::vector<std::string> log;
    log.reserve(64);
    auto zone = Place<BoxCollider>("Boundary", {0, 0, 0}, true);
    zone->SetSize({100, 100, 100});
    for (int i = 0; i < 20; ++i) {
        auto c = Place<SphereCollider>("s" + std::to_string(i), {static_cast<float>(i), 0, 0});
        auto b = c->GetSceneObject()->AddComponent<Rigidbody>();
        b->SetUseGravity(false);
        b->SetVelocity({0, 0, 1});
    }
    world().Step(0.1);
    world().Step(0.1);
    tools::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
        world().Step(0.1);
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_GE(PhysicsWorld::Current().ContactCount(), 20u);
}

}  // namespace
}  // namespace kavo::test
