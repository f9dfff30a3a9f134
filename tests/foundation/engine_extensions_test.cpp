/*
 * Checks helper functions on colours, transforms, rects, components and scene objects, then the
 * per-frame recycling of pooled lists, then lookups over registered types. The scene tests build
 * small trees inside the fixture's world and step frames where destruction or recycling has to
 * take effect. The type tests rely on the registrations at the top, which run before the tests,
 * and on two types registered later under a module name of their own. Result order matters in the
 * tree searches and the type scans, so the order of creation and registration is part of the test
 * data.
 */
#include "foundation/engine_extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/auto_list_pool.h"
#include "foundation/auto_list_pool_driver.h"
#include "foundation/type_extensions.h"
#include "platform/core/errors.h"
#include "platform/engine/application.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"

namespace kavo {

// Serves as the interface in lookups by interface: ExtPart carries it from the start, ExtLateThing
// once a test has registered it.
class IExtMarker {
  public:
    virtual ~IExtMarker() = default;
};
class ExtPart : public platform::Behaviour, public IExtMarker {};
class ExtOtherPart : public platform::Behaviour {};
class ExtPlain {};
// A plain value type with no RefObject base, which is what IsStruct is expected to accept.
struct ExtPoint {
    int x = 0;
};

// The second argument is the base class, void where none is named, and interfaces follow it. A
// lookup through IExtMarker finds this part because of this entry.
KAVO_TYPE(ExtPart, void, IExtMarker);
KAVO_TYPE(ExtOtherPart);

// Derives from RefObject and not from Behaviour, so it is a registered type that cannot be added
// to a scene object.
class ExtBaseRecord : public RefObject {
  public:
    int id = 1;
    int m_secret = 2;  // registered as non-public
};
class ExtRecord : public ExtBaseRecord {
  public:
    int extra = 3;
};
KAVO_TYPE(ExtBaseRecord);
KAVO_TYPE(ExtRecord, ExtBaseRecord);
KAVO_FIELD(ExtBaseRecord, id);
KAVO_FIELD(ExtRecord, extra);
// The member is public in C++ so that its address can be taken here; for field lookups the access
// given in this registration counts.
KAVO_REGISTRATION_((RegisterField<ExtBaseRecord>("m_secret", &ExtBaseRecord::m_secret,
                                                 MemberAccess::NonPublic)));

namespace {

using platform::LoadSceneMode;
using platform::RectTransform;
using platform::Scene;
using platform::SceneObject;
using platform::Transform;
using platform::TransformKind;

class EngineExtensionsTest : public test::KavoTest {};

TEST_F(EngineExtensionsTest, ColourHelpers) {
    // NaN becomes 0 and the infinities go to the nearer bound, so the result is an ordinary colour
    // whatever comes in.
    const Color c = ColorExtensions::Clamp({std::numeric_limits<float>::quiet_NaN(), 2,
                                            -std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::infinity()});
    EXPECT_EQ(c, Color(0, 1, 0, 1));
    EXPECT_EQ(ColorExtensions::Clamp({0.25f, -1, 0.5f, 1}), Color(0.25f, 0, 0.5f, 1));
    // Alpha plays no part in the luminance: fully transparent white still gives 1.
    EXPECT_FLOAT_EQ(ColorExtensions::Luminance({1, 1, 1, 0}), 1.0f);
    EXPECT_FLOAT_EQ(ColorExtensions::Luminance({0, 1, 0, 1}), 0.59f);
    // The alpha of the first colour is kept, 0.3 in both cases, and a factor beyond 1 is treated
    // as 1.
    EXPECT_EQ(ColorExtensions::LerpRGB({0, 0, 0, 0.3f}, {1, 1, 1, 1}, 0.5f), Color(0.5f, 0.5f, 0.5f, 0.3f));
    EXPECT_EQ(ColorExtensions::LerpRGB({0, 0, 0, 0.3f}, {1, 1, 1, 1}, 7), Color(1, 1, 1, 0.3f));
    EXPECT_EQ(ColorExtensions::SetAlpha(Color::red(), 0.5f), Color(1, 0, 0, 0.5f));
    std::vector<Color> colors{Color::red(), Color::blue()};
    // The colours are changed in place, and what comes back refers to the same storage.
    auto same = ColorExtensions::SetAlpha(colors, 0);
    EXPECT_EQ(same.data(), colors.data());
    EXPECT_EQ(colors[1], Color(0, 0, 1, 0));
}

TEST_F(EngineExtensionsTest, TreeSearches) {
    // The tree is root with children A, A and C in this order. The first A holds X, which holds a
    // B; the second A holds a B directly; C holds D. The equal names make the search order
    // visible.
    auto root = SceneObject::Create("root");
    auto a = SceneObject::Create("A", root.Get());
    auto deep = SceneObject::Create("X", a.Get());
    auto deepB = SceneObject::Create("B", deep.Get());
    auto a2 = SceneObject::Create("A", root.Get());
    auto b = SceneObject::Create("B", a2.Get());
    auto c = SceneObject::Create("C", root.Get());
    c->SetActive(false);  // inactive nodes are searched too
    auto cChild = SceneObject::Create("D", c.Get());
    Transform& r = root->GetTransform();

    // An empty path has no step to take and yields the starting node.
    EXPECT_EQ(TransformExtensions::FindHard(r, ""), &r);
    // The first A has no direct B (only a deeper one), and the search does not backtrack to the second A.
    EXPECT_EQ(TransformExtensions::FindHard(r, "A/B"), nullptr);
    // Each part of the path must be a direct child of the node reached so far, so the deep B is
    // found only when X is named.
    EXPECT_EQ(TransformExtensions::FindHard(r, "A/X/B"), &deepB->GetTransform());
    EXPECT_EQ(TransformExtensions::FindHard(r, "C/D"), &cChild->GetTransform());
    EXPECT_EQ(TransformExtensions::FindHard(r, "Q"), nullptr);

    // Depth first, parent before children: the deep B under the first A comes before the second A's B.
    EXPECT_EQ(TransformExtensions::FindByName(r, "B"), &deepB->GetTransform());
    EXPECT_EQ(TransformExtensions::FindByName(r, "root"), &r);
    // Several names are alternatives tested together at each node. X wins although D is named
    // first, because the walk meets X earlier; in the same way C comes before its child D.
    EXPECT_EQ(TransformExtensions::FindByName(r, "D", "X"), &deep->GetTransform());
    EXPECT_EQ(TransformExtensions::FindByName(r, "none", "C", "D"), &c->GetTransform());
    EXPECT_EQ(TransformExtensions::FindByName(r, "none"), nullptr);

    // The engine's direct lookup first, then each child recursively.
    EXPECT_EQ(TransformExtensions::FindChildByName(r, "C"), &c->GetTransform());
    // Root has no direct child B, so the search goes into the first A and down through X before it
    // looks at the second A.
    EXPECT_EQ(TransformExtensions::FindChildByName(r, "B"), &deepB->GetTransform());
    EXPECT_EQ(TransformExtensions::FindChildByName(r, "D"), &cChild->GetTransform());
    // The starting node itself is not a candidate, unlike in FindByName.
    EXPECT_EQ(TransformExtensions::FindChildByName(r, "root"), nullptr);

    TransformExtensions::SetLocalPosition(a->GetTransform(), 1, 2, 3);
    TransformExtensions::SetLocalScale(r, 2, 2, 2);
    // X sits at the origin of A, so its world position is A's (1, 2, 3) times the root's scale of
    // 2.
    EXPECT_EQ(deep->GetTransform().Position(), kavo::Vector3(2, 4, 6));
    TransformExtensions::SetPosition(deep->GetTransform(), 0, 0, 0);
    // For a world position of 0 the local one has to cancel A's offset: 2 * ((1, 2, 3) + local) =
    // 0.
    EXPECT_EQ(deep->GetTransform().LocalPosition(), kavo::Vector3(-1, -2, -3));
}

TEST_F(EngineExtensionsTest, WorldCenterOfARectUnderAMovedScaledParent) {
    auto parent = SceneObject::Create("parent");
    parent->GetTransform().SetLocalPosition({10, 20, 5});
    parent->GetTransform().SetLocalScale({2, 2, 1});
    auto child = SceneObject::Create("rect", parent.Get(), TransformKind::RectTransform);
    RectTransform& rt = *child->GetRectTransform();
    rt.SetSizeDelta({100, 50});
    // With the pivot in the lower left corner the centre lies at (50, 25) in local units. Scale 2
    // and the parent's position give 10 + 100 = 110 and 20 + 50 = 70; z is the parent's.
    rt.SetPivot({0, 0});
    const auto center = RectTransformExtensions::GetWorldCenter(rt);
    EXPECT_FLOAT_EQ(center.x, 110);
    EXPECT_FLOAT_EQ(center.y, 70);
    EXPECT_FLOAT_EQ(center.z, 5);
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetWorldCenterX(rt), 110);
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetWorldCenterY(rt), 70);
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetWorldCenterZ(rt), 5);
}

TEST_F(EngineExtensionsTest, ComponentLookupsAndAdditions) {
    auto root = SceneObject::Create("root");
    auto mid = SceneObject::Create("mid", root.Get());
    auto leaf = SceneObject::Create("leaf", mid.Get());
    auto rootPart = root->AddComponent<ExtPart>();
    // The inactive object in between must not stop the upward search from the leaf.
    mid->SetActive(false);
    auto leafOther = leaf->AddComponent<ExtOtherPart>();

    // Nearest first, active or not.
    EXPECT_EQ(ComponentExtensions::GetComponentInParentHard<ExtPart>(*leafOther), rootPart);
    auto midPart = mid->AddComponent<ExtPart>();
    EXPECT_EQ(ComponentExtensions::GetComponentInParentHard<ExtPart>(*leafOther), midPart);
    // The search goes upward only: the ExtOtherPart on the leaf below is not found from the root.
    EXPECT_EQ(ComponentExtensions::GetComponentInParentHard<ExtOtherPart>(*rootPart), nullptr);

    // Only the object itself is looked at, so the leaf gets its own ExtPart although both of its
    // ancestors have one.
    auto got = ComponentExtensions::GetOrAddComponent<ExtPart>(*leafOther);
    EXPECT_EQ(ComponentExtensions::GetOrAddComponent<ExtPart>(*leafOther), got);
    EXPECT_EQ(got->GetSceneObject(), leaf.Get());
    EXPECT_TRUE(ComponentExtensions::HasComponent<ExtPart>(*leafOther));
    EXPECT_TRUE(ComponentExtensions::HasComponent(*leafOther, TypeOf<IExtMarker>()));

    // By type: found through an interface, else made by the type's factory.
    EXPECT_EQ(SceneObjectExtensions::GetOrAddComponent(*root, TypeOf<IExtMarker>()), rootPart);
    EXPECT_FALSE(SceneObjectExtensions::HasComponent(*root, TypeOf<ExtOtherPart>()));
    auto made = ComponentExtensions::GetOrAddComponent(*rootPart, TypeOf<ExtOtherPart>());
    ASSERT_NE(dynamic_cast<ExtOtherPart*>(made.Get()), nullptr);
    EXPECT_EQ(made->GetSceneObject(), root.Get());
    EXPECT_TRUE(SceneObjectExtensions::HasComponent(*root, TypeOf<ExtOtherPart>()));
    // The type is registered but is not a component, which is reported by an exception instead of
    // an empty result.
    EXPECT_THROW(SceneObjectExtensions::GetOrAddComponent(*root, TypeOf<ExtBaseRecord>()), ArgumentError);
    // The template form finds the component made by type, so both forms share the same lookup.
    EXPECT_EQ(SceneObjectExtensions::GetOrAddComponent<ExtOtherPart>(*root), made);

    // Never saved: only a component it adds is marked.
    auto other = SceneObject::Create("other");
    auto first = other->AddComponent<ExtOtherPart>();
    auto dontSave = ComponentExtensions::GetOrAddComponentDontSave<ExtPart>(*first);
    EXPECT_EQ(dontSave->GetHideFlags(), platform::HideFlags::DontSave);
    EXPECT_EQ(static_cast<int>(dontSave->GetHideFlags()), 52);
    EXPECT_EQ(ComponentExtensions::GetOrAddComponentDontSave<ExtOtherPart>(*dontSave), first);
    // The component was there before the call, so its flags stay untouched.
    EXPECT_EQ(first->GetHideFlags(), platform::HideFlags::None);
}

TEST_F(EngineExtensionsTest, LayersAndSafeDestroy) {
    auto root = SceneObject::Create("root");
    auto a = SceneObject::Create("a", root.Get());
    auto b = SceneObject::Create("b", a.Get());
    auto sibling = SceneObject::Create("sibling");
    SceneObjectExtensions::SetLayerRecursively(*root, 5);
    // Three objects on layer 5 each; the sibling outside the tree stays on layer 0.
    EXPECT_EQ(root->Layer() + a->Layer() + b->Layer(), 15);
    EXPECT_EQ(sibling->Layer(), 0);

    auto part = sibling->AddComponent<ExtPart>();
    // A null pointer is accepted and does nothing.
    EngineObjectExtensions::SafeDestroySelf(nullptr);
    EngineObjectExtensions::SafeDestroySelf(part.Get());
    // Destruction takes effect with the frame. After it the handle tests false, while the object
    // that carried the component lives on.
    Frames(1);
    EXPECT_FALSE(part);
    EXPECT_TRUE(sibling);
    EngineObjectExtensions::SafeDestroySelf(part.Get());  // already destroyed: nothing
    // Destroying the same object twice before the frame has to be harmless, and the children go
    // together with the root.
    EngineObjectExtensions::SafeDestroySelf(root.Get());
    EngineObjectExtensions::SafeDestroySelf(root.Get());
    Frames(1);
    EXPECT_FALSE(root);
    EXPECT_FALSE(b);
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 0u);
}

TEST_F(EngineExtensionsTest, TheGameStartHooksRecycleListsFromTheFirstFrame) {
    Frames(1);
    EXPECT_EQ(AutoListPoolDriver::Current(), nullptr);  // stepping a world runs no start hook

    platform::Application::RunStartHooks();
    ASSERT_NE(AutoListPoolDriver::Current(), nullptr);
    std::vector<int>* list = nullptr;
    // Starts at a value the list cannot have here, so reading 0 proves that the end-of-frame step
    // really ran.
    size_t sizeAtEndOfFrame = 99;
    // The list is filled during Update and measured at the end of the same frame; the clearing has
    // to happen between the two.
    world().Loop().Post(kavo::Phase::Update, [&] {
        list = &AutoListPool::Get<int>();
        list->push_back(5);
    });
    world().Loop().Post(kavo::Phase::EndOfFrame, [&] { sizeAtEndOfFrame = list->size(); });
    Frames(1);
    EXPECT_EQ(sizeAtEndOfFrame, 0u);
    EXPECT_EQ(&AutoListPool::Get<int>(), list);  // the same list again next frame

    platform::Application::RunStartHooks();  // a second run keeps the one driver
    // The driver's holder is the only root in the scene kept across loads, so a count of 1 rules
    // out a second driver.
    EXPECT_EQ(world().Scenes().KeepAcrossLoadsScene().RootCount(), 1);
}

TEST_F(EngineExtensionsTest, AutoListPoolDriverRecyclesEachFrameAcrossSceneLoads) {
    // The scenes are empty, because the loads matter only for what they do to the driver.
    world().Scenes().RegisterScene("Level", [](Scene&) {});
    world().Scenes().RegisterScene("Overlay", [](Scene&) {});
    // Before the game-start hook, nothing recycles the lists.
    auto& early = AutoListPool::Get<int>();
    early.push_back(1);
    Frames(1);
    EXPECT_EQ(early.size(), 1u);

    AutoListPoolDriver::OnLoad();
    AutoListPoolDriver::OnLoad();  // subscribed once, one driver
    AutoListPoolDriver* driver = AutoListPoolDriver::Current();
    ASSERT_NE(driver, nullptr);
    SceneObject* holder = driver->GetSceneObject();
    EXPECT_EQ(holder->Name(), "AutoListPool");
    EXPECT_EQ(holder->GetHideFlags(), platform::HideFlags::HideInHierarchy);
    // Living in the scene that survives loads is what lets the driver outlast the single load
    // below.
    EXPECT_EQ(holder->GetScene(), &world().Scenes().KeepAcrossLoadsScene());
    EXPECT_EQ(world().Scenes().KeepAcrossLoadsScene().RootCount(), 1);

    // Recycled from the first frame on (the list handed out before is cleared at the first late update).
    Frames(1);
    EXPECT_TRUE(early.empty());
    auto* l1 = &AutoListPool::Get<int>();
    auto* l2 = &AutoListPool::Get<int>();
    // Within one frame a list already handed out is not given to a second caller.
    EXPECT_NE(l1, l2);
    l1->push_back(1);
    l2->push_back(2);
    Frames(1);
    EXPECT_TRUE(l1->empty() && l2->empty());
    // After recycling, the lists come back in the order they were first handed out.
    EXPECT_EQ(&AutoListPool::Get<int>(), l1);
    EXPECT_EQ(&AutoListPool::Get<int>(), l2);

    // Single and additive loads keep the one driver.
    world().Scenes().LoadScene("Level");
    Frames(1);
    world().Scenes().LoadScene("Overlay", LoadSceneMode::Additive);
    Frames(1);
    EXPECT_EQ(AutoListPoolDriver::Current(), driver);
    EXPECT_EQ(world().Scenes().KeepAcrossLoadsScene().RootCount(), 1);

    // Should it be destroyed, the next scene load makes a new one.
    platform::Destroy(holder);
    Frames(1);
    EXPECT_EQ(AutoListPoolDriver::Current(), nullptr);
    world().Scenes().LoadScene("Level");
    Frames(1);
    ASSERT_NE(AutoListPoolDriver::Current(), nullptr);
    EXPECT_EQ(world().Scenes().KeepAcrossLoadsScene().RootCount(), 1);
    auto& later = AutoListPool::Get<int>();
    later.push_back(3);
    Frames(1);
    EXPECT_TRUE(later.empty());
}

// ---- type scans ----

class ExtLateThing : public RefObject, public IExtMarker {};
class ExtLateOther : public RefObject {};

TEST(TypeExtensionsTest, ScansFollowModuleLoadOrder) {
    {
        // Types registered while this scope is alive belong to the named module. The inner block
        // ends it, so that later registrations are not counted there.
        TypeModuleScope scope("conv_late_module");
        RegisterType<ExtLateThing, void, IExtMarker>();
        RegisterType<ExtLateOther>();
    }
    const std::string late[] = {"conv_late_module"};
    const auto lateTypes = AppDomainExt::GetTypesByAssemblyName(late);
    ASSERT_EQ(lateTypes.size(), 2u);
    EXPECT_EQ(lateTypes[0], &TypeOf<ExtLateThing>());
    EXPECT_EQ(lateTypes[1], &TypeOf<ExtLateOther>());
    EXPECT_TRUE(AppDomainExt::GetTypesByAssemblyName({}).empty());

    // The names are given in the reverse of the load order, to show that the result follows the
    // order of loading and not that of the argument.
    const std::string both[] = {"conv_late_module", "kavo"};
    const auto all = AppDomainExt::GetTypesByAssemblyName(both);
    ASSERT_GT(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], &TypeOf<ExtLateThing>());  // the resident library's types come first

    // No module is named here, so the scan crosses modules: first the type registered at start-up,
    // then the late one.
    const auto markers = AppDomainExt::GetTypesByInterface(TypeOf<IExtMarker>());
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0], &TypeOf<ExtPart>());
    EXPECT_EQ(markers[1], &TypeOf<ExtLateThing>());
}

TEST(TypeExtensionsTest, IsStructAndFieldsIncludingBaseClasses) {
    // Value aggregates count as structs; a number, an enum, a string and a class derived from
    // RefObject do not.
    EXPECT_TRUE(TypeExtensions::IsStruct(TypeOf<ExtPoint>()));
    EXPECT_TRUE(TypeExtensions::IsStruct(TypeOf<Vector3>()));
    EXPECT_FALSE(TypeExtensions::IsStruct(TypeOf<int>()));
    EXPECT_FALSE(TypeExtensions::IsStruct(TypeOf<LoadSceneMode>()));
    EXPECT_FALSE(TypeExtensions::IsStruct(TypeOf<std::string>()));
    EXPECT_FALSE(TypeExtensions::IsStruct(TypeOf<ExtRecord>()));

    // Prefixing the declaring type shows which class a field came from, which the plain name would
    // hide.
    auto names = [](const std::vector<const PropertyInfo*>& fields) {
        std::vector<std::string> out;
        for (const PropertyInfo* f : fields)
            out.push_back(f->DeclaringType().Name() + "." + f->Name());
        return out;
    };
    const auto flags = BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic;
    // The type's own lookup sees the inherited public field; the base walk adds the base's private one.
    EXPECT_EQ(names(TypeMembers::GetFields(TypeOf<ExtRecord>(), flags)),
              (std::vector<std::string>{"ExtRecord.extra", "ExtBaseRecord.id"}));
    // The public id is seen both from ExtRecord and again at its base, yet appears once; m_secret
    // is appended when the walk reaches the class that declares it.
    EXPECT_EQ(names(TypeExtensions::GetFieldInfosIncludingBaseClasses(TypeOf<ExtRecord>(), flags)),
              (std::vector<std::string>{"ExtRecord.extra", "ExtBaseRecord.id", "ExtBaseRecord.m_secret"}));
    // Without the NonPublic flag the base walk adds nothing to the type's own lookup.
    EXPECT_EQ(names(TypeExtensions::GetFieldInfosIncludingBaseClasses(
                  TypeOf<ExtRecord>(), BindingFlags::Instance | BindingFlags::Public)),
              (std::vector<std::string>{"ExtRecord.extra", "ExtBaseRecord.id"}));
}

}  // namespace
}  // namespace kavo
