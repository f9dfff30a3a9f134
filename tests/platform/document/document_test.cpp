// Documents: loading trees, templates and scenes from JSON, dumping live trees, refusing bad input.
#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "platform/assets/sprite.h"
#include "platform/core/json_text.h"
#include "platform/document/asset_resolver.h"
#include "platform/document/document.h"
#include "platform/document/instantiate.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::AssetRef;
using platform::DocumentError;
using platform::Json;
using platform::SceneObject;
using platform::TransformKind;
namespace ui = platform::ui;

// The sprite the sample tree shows, as a package would serve it.
const std::shared_ptr<platform::assets::Sprite>& BarSprite() {
    // Built once and shared: BuildWindow puts it on the Image and the resolver in SetUp hands out
    // the same object, so a loaded Image can show the very sprite of the built one.
    static const auto sprite = [] {
        auto s =
            platform::assets::Sprite::FromDescription("Assets/Ui/bar.sprite", {{"width", 8}, {"height", 8}});
        s->SetPackage("Common");
        return s;
    }();
    return sprite;
}

// Gives each test an empty journal and a resolver that knows a single sprite. Tests read the
// journal through TakeProbeJournal, which empties it, so a second call shows only what ran in
// between.
class DocumentTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The journal is a static that outlives a test, so lines left by an earlier one would
        // otherwise be counted in this one.
        ProbeJournal().clear();
        // Only the location is compared; the package and the requested type are ignored. A
        // location other than the bar's resolves to null.
        platform::SetAssetResolver([](const AssetRef& ref, platform::assets::AssetType) {
            return ref.location == BarSprite()->Location() ? BarSprite() : nullptr;
        });
    }
    platform::SceneGraph& scenes() { return world().Scenes(); }
    static std::vector<std::string> TakeProbeJournal() {
        auto lines = std::move(ProbeJournal());
        // A moved-from vector is valid but its content is unspecified, so the clear is what
        // guarantees an empty journal for the next check.
        ProbeJournal().clear();
        return lines;
    }
};

// A window built in code with a field of every kind and references across the tree (a cycle included).
platform::Handle<SceneObject> BuildWindow() {
    auto root = SceneObject::Create("Window", TransformKind::RectTransform);
    // Layer, tag and hide flags all differ from what a new object dumps (0, "Untagged", "None"),
    // so a loader that dropped one of them would change the dump.
    root->SetLayer(5);
    root->SetTag("UI");
    root->SetHideFlags(platform::HideFlags::DontSave);
    auto* rt = root->GetRectTransform();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({-20, -40});
    root->AddComponent<ui::CanvasGroup>()->SetAlpha(0.5f);
    // The Probe is added now, which makes it the root's second component, but its fields are
    // filled at the end because they point at objects created further down.
    auto probe = root->AddComponent<Probe>();

    auto bar = SceneObject::Create("Bar", root.Get(), TransformKind::RectTransform);
    bar->GetRectTransform()->SetAnchoredPosition3D({10, -5, 2});
    auto slider = bar->AddComponent<ui::Slider>();
    // The range is set before the value so that 3 already lies inside it when it arrives.
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    slider->SetValue(3);
    auto image = bar->AddComponent<ui::Image>();
    image->SetColor({0.25f, 0.5f, 0.75f, 1});
    image->SetSprite(BarSprite());
    image->SetFillAmount(0.25f);

    // Label and Deep are created without a transform kind and get the plain one, so the tree mixes
    // both kinds and the dump needs both "transform" and "rectTransform".
    auto label = SceneObject::Create("Label", root.Get());
    label->GetTransform().SetLocalPosition({1, 2, 3});
    label->GetTransform().SetLocalEulerAngles({0, 90, 0});
    label->GetTransform().SetLocalScale({2, 2, 2});
    auto text = label->AddComponent<ui::Text>();
    text->SetText("下载中 0.1 MB");
    text->SetFontSize(20);
    auto labelProbe = label->AddComponent<Probe>();
    labelProbe->label = "label";
    // A disabled component, and below it an inactive object, check that both switches survive the
    // trip.
    labelProbe->SetEnabled(false);
    // One half of the cycle: this Probe points at the root's, and the root's peer is set to this
    // one below.
    labelProbe->peer = probe;

    auto deep = SceneObject::Create("Deep", label.Get());
    deep->SetActive(false);
    deep->AddComponent<Probe>()->label = "deep";
    deep->AddComponent<ui::Button>()->SetInteractable(false);

    probe->flag = true;
    probe->count = -7;
    // The numbers are picked to expose narrowing: 1 << 40 does not fit in 32 bits, and 200 does
    // not fit in a signed byte. Neither 0.1f nor 1/3 is exact in binary, so they come back equal
    // only if enough digits are written.
    probe->big = 1LL << 40;
    probe->small = 200;
    probe->ratio = 0.1f;
    probe->precise = 1.0 / 3;
    probe->label = "root";
    probe->mood = Mood::Busy;
    probe->access = Access::Read;
    probe->v2 = {1.5f, -2};
    probe->v3 = {1, 2, 3};
    probe->v4 = {1, 2, 3, 4};
    probe->cell = {3, -4};
    probe->turn = kavo::Quaternion::Euler(0, 45, 0);
    probe->tint = kavo::Color::yellow();
    probe->area = {1, 2, 30, 40};
    probe->names = {"a", "", "c"};
    // JSON has no number for infinity or NaN, so the dump has to carry them as texts such as
    // "NaN". That also keeps the dumps comparable, since a NaN stored as a number would not equal
    // itself.
    probe->samples = {0, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    // The first record has a filled list and a reference to Label, the second an empty list and a
    // null one, so nested records are tested with and without content.
    probe->path = {Waypoint{"start", {0, 0, 1}, {1, 2}, label}, Waypoint{"end", {5, 5, 5}, {}, nullptr}};
    // The resolver answers this location with null, yet the field must still round-trip: Probe
    // holds a plain AssetRef and not a loaded asset.
    probe->icon = {"Common", "Assets/Ui/icon.png"};
    probe->target = deep;
    probe->peer = labelProbe;
    probe->anchor = &bar->GetTransform();
    probe->slider = slider;
    // Handles to different component types share one list of Component handles. The null at the
    // end must keep its place and not be dropped.
    probe->links = {AnyComponent(image), AnyComponent(labelProbe), nullptr};
    return root;
}

// The dump with the root's name set, so that a clone compares with its original.
Json Renamed(Json dump, const std::string& name) {
    // The dump is taken by value, so the caller's copy keeps its name. Index 0 is the root, the
    // only object that Instantiate renames.
    dump["objects"][0]["name"] = name;
    return dump;
}

// The dump serves as the measure of equality. The built tree is dumped, written as text, loaded as
// a template and cloned twice, and the dump must come out the same at each stage. This works
// because local ids follow the position in the tree and not the identity of the live objects.
TEST_F(DocumentTest, RoundTripThroughTemplateAndTwoInstancesGivesEqualDumps) {
    auto built = BuildWindow();
    const Json original = platform::DumpTree(*built);

    auto tmpl = platform::LoadTemplateText(platform::DumpText(original), "Window.template");
    EXPECT_EQ(platform::DumpTree(*tmpl), original);

    auto a = platform::Instantiate(*tmpl);
    auto b = platform::Instantiate(*tmpl);
    EXPECT_EQ(a->Name(), "Window(Clone)");
    // Without Renamed the comparison would fail on the root's name alone, "Window(Clone)" against
    // "Window".
    EXPECT_EQ(Renamed(platform::DumpTree(*a), "Window"), original);
    EXPECT_EQ(Renamed(platform::DumpTree(*b), "Window"), original);

    // Every internal reference points into its own copy.
    for (SceneObject* copy : {tmpl.Root(), a.Get(), b.Get()}) {
        auto probe = copy->GetComponent<Probe>();
        auto label = copy->Find("Label");
        auto bar = copy->Find("Bar");
        ASSERT_TRUE(probe && label && bar);
        EXPECT_EQ(probe->peer.Get(), label->GetComponent<Probe>());
        // Together with the line above this checks the cycle. Whichever Probe is created first
        // refers to one that does not exist yet, so references can be filled in only once their
        // targets have been made.
        EXPECT_EQ(label->GetComponent<Probe>()->peer.Get(), probe);
        EXPECT_EQ(probe->target.Get(), copy->Find("Label/Deep"));
        EXPECT_EQ(probe->anchor.Get(), &bar->GetTransform());
        EXPECT_EQ(probe->slider.Get(), bar->GetComponent<ui::Slider>());
        EXPECT_EQ(probe->links[0].Get(), bar->GetComponent<ui::Image>());
        EXPECT_EQ(probe->links[1].Get(), label->GetComponent<Probe>());
        // The null entry is still the third one, so the list kept its length and its order.
        EXPECT_FALSE(probe->links[2]);
        EXPECT_EQ(probe->path[0].marker.Get(), label);
    }
    // A clone that kept the template's handles would look right in a dump yet change the template
    // when used, so this also rules out sharing directly.
    EXPECT_NE(a->GetComponent<Probe>()->peer.Get(), tmpl->Find("Label")->GetComponent<Probe>());
}

// Pins the exact text: two-space indent, key order, whole floats written with ".0", and ids that
// count objects and components in one sequence (the object is 1, its Text is 2). A new field on
// Text, a changed default or a different field order will fail here.
TEST_F(DocumentTest, DumpIsReadableAndStable) {
    auto root = SceneObject::Create("Tip");
    root->AddComponent<ui::Text>()->SetText("hi");
    EXPECT_EQ(platform::DumpText(platform::DumpTree(*root)), R"({
  "objects": [
    {
      "id": 1,
      "name": "Tip",
      "active": true,
      "layer": 0,
      "tag": "Untagged",
      "hideFlags": "None",
      "transform": {
        "position": [
          0.0,
          0.0,
          0.0
        ],
        "rotation": [
          0.0,
          0.0,
          0.0,
          1.0
        ],
        "scale": [
          1.0,
          1.0,
          1.0
        ]
      },
      "components": [
        {
          "id": 2,
          "type": "Text",
          "enabled": true,
          "fields": {
            "color": [
              1.0,
              1.0,
              1.0,
              1.0
            ],
            "raycastTarget": true,
            "maskable": true,
            "text": "hi",
            "fontSize": 14
          }
        }
      ]
    }
  ]
})");
}

// The root's Probe refers to id 2, which appears later in the document, and its Awake already
// reads the label "c". So all fields and references must be in place before the first hook runs,
// not just those of the objects loaded so far.
TEST_F(DocumentTest, LoadedTreeRunsItsHooksOnlyOnceWhole) {
    auto root = platform::LoadDocumentText(R"({"objects": [{"name": "Root", "components": [
        {"id": 1, "type": "Probe", "fields": {"label": "r", "peer": {"ref": 2}}}],
      "children": [
        {"name": "Child", "components": [{"id": 2, "type": "Probe", "fields": {"label": "c", "peer": {"ref": 1}}}]},
        {"name": "Off", "active": false, "components": [{"type": "Probe", "fields": {"label": "off"}}]},
        {"name": "Quiet", "components": [{"type": "Probe", "enabled": false, "fields": {"label": "quiet"}}]}]}]})",
                                           "Root.doc");
    // With no parent given, the loaded root joins the active scene.
    EXPECT_EQ(root->GetScene(), &scenes().ActiveScene());
    // Awake and OnEnable run as a pair for one component before the next one gets its turn, parent
    // first. "Off" is inactive and gets no hook at all, while "Quiet" is active with a disabled
    // Probe and gets Awake but not OnEnable.
    EXPECT_EQ(TakeProbeJournal(), (std::vector<std::string>{"r:Awake peer=c", "r:OnEnable", "c:Awake peer=r",
                                                            "c:OnEnable", "quiet:Awake peer=none"}));
    Frames(1);
    // Start waits for the next frame and skips the disabled Probe as well as the inactive one.
    EXPECT_EQ(TakeProbeJournal(), (std::vector<std::string>{"r:Start", "c:Start"}));
    EXPECT_FALSE(root->Find("Off")->ActiveSelf());
}

// A document may give the rotation as "eulerAngles" in degrees, although dumps write a quaternion
// under "rotation". The position is left out here, which is allowed.
TEST_F(DocumentTest, DocumentUnderAParentAndWithEulerAngles) {
    auto parent = SceneObject::Create("Parent");
    auto child = platform::LoadDocument(
        ParseOrderedJson(
            R"({"objects": [{"name": "Arm", "transform": {"eulerAngles": [0, 90, 0], "scale": [2, 2, 2]}}]})"),
        "Arm.doc", parent.Get());
    // The third argument of LoadDocument becomes the parent, so the new tree hangs below it and
    // does not become a root of the scene.
    EXPECT_EQ(child->Parent(), parent.Get());
    EXPECT_TRUE(child->GetTransform().LocalRotation() == kavo::Quaternion::Euler(0, 90, 0));
    EXPECT_FLOAT_EQ(child->GetTransform().LocalScale().y, 2);
}

// A template is a live tree kept outside the scenes. The test follows it through its whole life:
// loading without hooks, cloning into the scene, and destruction with the world.
TEST_F(DocumentTest, TemplateStaysOutOfTheScenesAndRunsNoHook) {
    auto tmpl = platform::LoadTemplateText(
        R"({"objects": [{"name": "Box", "components": [{"type": "Probe", "fields": {"label": "box"}}]}]})",
        "Box");
    EXPECT_TRUE(TakeProbeJournal().empty());
    EXPECT_EQ(tmpl->GetScene(), nullptr);
    EXPECT_TRUE(tmpl->IsDetachedRoot());
    // The document did not make the root inactive, and its clone wakes at once. It is being
    // detached that keeps the template inactive in the hierarchy.
    EXPECT_FALSE(tmpl->ActiveInHierarchy());
    // Searches by name and by type must both miss the template, or game code could pick it up in
    // place of a clone.
    EXPECT_EQ(scenes().FindObject("Box"), nullptr);
    EXPECT_EQ(scenes().FindObjectOfType<Probe>(true), nullptr);
    EXPECT_EQ(scenes().ActiveScene().RootCount(), 0);

    auto clone = platform::Instantiate(*tmpl);
    // Cloning runs Awake and OnEnable before Instantiate returns; only Start is left for the next
    // frame.
    EXPECT_EQ(TakeProbeJournal(), (std::vector<std::string>{"box:Awake peer=none", "box:OnEnable"}));
    Frames(1);
    EXPECT_EQ(TakeProbeJournal(), (std::vector<std::string>{"box:Start"}));
    EXPECT_EQ(scenes().FindObject("Box(Clone)"), clone);

    // The world's end destroys templates too: their components get OnDestroy, never having awoken.
    platform::World::Reset();
    // The handle is still in scope but tests false once its object has been destroyed.
    EXPECT_FALSE(tmpl);
    // The clone was enabled, so it gets OnDisable and then OnDestroy; the template's Probe was
    // not, so it gets OnDestroy alone. Both carry the label "box", which is why the last two lines
    // are equal.
    EXPECT_EQ(TakeProbeJournal(),
              (std::vector<std::string>{"box:OnDisable", "box:OnDestroy", "box:OnDestroy"}));
}

// The root's own active flag is copied along with the rest. The clone therefore stays silent until
// SetActive(true), which runs Awake and OnEnable at once, without waiting for a frame.
TEST_F(DocumentTest, InactiveTemplateRootStaysInactiveInTheClone) {
    auto tmpl = platform::LoadTemplateText(
        R"({"objects": [{"name": "Pop", "active": false, "components": [{"type": "Probe", "fields": {"label": "p"}}]}]})",
        "Pop");
    auto clone = platform::Instantiate(*tmpl);
    EXPECT_FALSE(clone->ActiveSelf());
    EXPECT_TRUE(TakeProbeJournal().empty());
    clone->SetActive(true);
    EXPECT_EQ(TakeProbeJournal(), (std::vector<std::string>{"p:Awake peer=none", "p:OnEnable"}));
}

// A reference that leaves the dumped tree has no local id to point to. It is written as the path
// from its root, plus the component type when the target is a component. Such a dump is for
// reading: the loader refuses "outside" references.
TEST_F(DocumentTest, ReferencesOutsideTheDumpedTreeAreNamed) {
    auto other = SceneObject::Create("Other");
    auto otherChild = SceneObject::Create("Child", other.Get());
    auto root = SceneObject::Create("Root");
    auto probe = root->AddComponent<Probe>();
    probe->target = otherChild;
    probe->peer = otherChild->AddComponent<Probe>();
    const Json fields = platform::DumpTree(*root)["objects"][0]["components"][0]["fields"];
    EXPECT_EQ(fields["target"], ParseOrderedJson(R"({"outside": "Other/Child"})"));
    EXPECT_EQ(fields["peer"], ParseOrderedJson(R"({"outside": "Other/Child", "component": "Probe"})"));
    // Dumped together, they are references again.
    const Json both = platform::DumpTrees(std::vector<const SceneObject*>{other.Get(), root.Get()});
    // Ids run on across the listed trees in order: Other is 1, Child 2, Child's Probe 3, Root 4
    // and Root's Probe 5. The target, Child, is therefore {"ref": 2}.
    EXPECT_EQ(both["objects"][1]["components"][0]["fields"]["target"], ParseOrderedJson(R"({"ref": 2})"));
}

// Reads a value of most field kinds, several of them at the edge of their type: the lowest int32,
// the highest byte, and infinity and NaN given as texts.
TEST_F(DocumentTest, ValuesOfEveryKindAreRead) {
    auto root =
        platform::LoadDocumentText(R"({"objects": [{"name": "R", "components": [{"type": "Probe", "fields": {
        "flag": true, "count": -2147483648, "big": 9007199254740993, "small": 255, "ratio": "-Infinity",
        "precise": 2.5, "mood": "Angry", "access": "Read, Write", "v2": [1, 2], "cell": [7, 8],
        "tint": [1, 0, 0, 0.5], "area": [1, 2, 3, 4], "names": ["x"], "samples": ["NaN", 1e38],
        "path": [{"name": "p", "weights": [1, 2, 3]}], "icon": {"package": "Main", "location": "a/b"}}}]}]})",
                                   "Kinds.doc");
    auto p = root->GetComponent<Probe>();
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, INT32_MIN);
    // This is 2^53 + 1, the first whole number a double cannot hold. Reading it through a double
    // would give ...992.
    EXPECT_EQ(p->big, 9007199254740993LL);
    EXPECT_EQ(p->small, 255);
    EXPECT_EQ(p->ratio, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(p->precise, 2.5);
    EXPECT_EQ(p->mood, Mood::Angry);
    // Flag names separated by commas are combined: Read (1) with Write (2) gives 3, which is Both.
    EXPECT_EQ(p->access, Access::Both);
    EXPECT_EQ(p->cell, (kavo::Vector2Int{7, 8}));
    EXPECT_EQ(p->tint.a, 0.5f);
    EXPECT_EQ(p->area.height, 4);
    // NaN does not compare equal to anything, itself included, so it needs isnan.
    EXPECT_TRUE(std::isnan(p->samples[0]));
    EXPECT_EQ(p->path[0].weights, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->icon, (AssetRef{"Main", "a/b"}));
    // The float's shortest text is what the dump shows.
    p->ratio = 0.1f;
    // Widened to a double, 0.1f would print as 0.10000000149011612. The dump uses the shortest
    // digits that still give back the same float.
    EXPECT_EQ(platform::DumpText(platform::DumpTree(*root)["objects"][0]["components"][0]["fields"]["ratio"]),
              "0.1");
}

// One refused document: a name for the failure trace, the JSON text, and the full message expected
// from DocumentError.
struct BadCase {
    const char* what;
    const char* document;
    const char* message;
};

// The messages are compared whole, so their wording is fixed here. They read as the document's
// name, the place as a JSON Pointer, then the reason. In a pointer a slash inside a key is written
// "~1", so the field "a/b" appears as "a~1b". When adding a case, keep to one mistake per
// document, so that the expected message does not depend on which mistake is found first.
TEST_F(DocumentTest, BadDocumentsAreRefusedAndLeaveNothingBehind) {
    const BadCase cases[] = {
        {"unknown component", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         R"(Bad.doc: /objects/0/components/0/type: unknown component type "Nope")"},
        {"wrong kind", R"({"objects": [{"components": [{"type": "Probe", "fields": {"ratio": "x"}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/ratio: expected a number, not a text"},
        {"dangling id",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"peer": {"ref": 9}}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/peer/ref: no object or component has the local id 9"},
        {"reference of the wrong type",
         R"({"objects": [{"id": 1, "components": [{"type": "Probe", "fields": {"peer": {"ref": 1}}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/peer/ref: expected a reference to a Probe, but the local "
         "id 1 "
         "is a SceneObject"},
        {"malformed reference",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"peer": 3}}]}]})",
         R"(Bad.doc: /objects/0/components/0/fields/peer: expected a reference to a Probe: {"ref": localId} or null)"},
        {"outside reference",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"target": {"outside": "X"}}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/target: a reference outside the document cannot be loaded"},
        {"duplicate id", R"({"objects": [{"id": 1, "children": [{"id": 1}]}]})",
         "Bad.doc: /objects/0/children/0/id: the local id 1 is used twice"},
        {"unknown field", R"({"objects": [{"components": [{"type": "Probe", "fields": {"a/b": 1}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/a~1b: Probe has no serialised field of that name"},
        {"layer out of range", R"({"objects": [{"layer": 40}]})",
         "Bad.doc: /objects/0/layer: 40 is out of range: expected an integer in 0..31"},
        {"byte out of range",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"small": 300}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/small: 300 is out of range: expected an integer in 0..255"},
        {"negative unsigned",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"small": -1}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/small: -1 is out of range: expected an integer in 0..255"},
        {"float for an integer",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"path": [{"weights": [1.5]}]}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/path/0/weights/0: expected an integer in "
         "-2147483648..2147483647, not a number"},
        {"float out of range",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"ratio": 1e39}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/ratio: 1E+39 is out of the range of a Single"},
        {"unknown enum member",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"mood": "Sleepy"}}]}]})",
         R"(Bad.doc: /objects/0/components/0/fields/mood: "Sleepy" is not a member of Mood)"},
        {"vector arity", R"({"objects": [{"components": [{"type": "Probe", "fields": {"v3": [1, 2]}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/v3: expected an array of 3 numbers"},
        {"list element",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"samples": [1, "x"]}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/samples/1: expected a number, not a text"},
        {"unknown record field",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"path": [{"nmae": "a"}]}}]}]})",
         "Bad.doc: /objects/0/components/0/fields/path/0/nmae: no field of that name"},
        {"asset reference",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"icon": "a.png"}}]}]})",
         R"(Bad.doc: /objects/0/components/0/fields/icon: expected an asset reference {"package": .., "location": ..} or null, not a text)"},
        {"unknown object key", R"({"objects": [{"nmae": "A"}]})",
         "Bad.doc: /objects/0/nmae: unknown key of an object"},
        {"two transforms", R"({"objects": [{"transform": {}, "rectTransform": {}}]})",
         R"(Bad.doc: /objects/0: an object has either "transform" or "rectTransform", not both)"},
        {"transform value", R"({"objects": [{"children": [{"transform": {"position": [1, 2]}}]}]})",
         "Bad.doc: /objects/0/children/0/transform/position: expected an array of 3 numbers"},
        {"transform as a component", R"({"objects": [{"components": [{"type": "Transform"}]}]})",
         R"(Bad.doc: /objects/0/components/0/type: the transform is given by the object's "transform" or "rectTransform")"},
        {"abstract component", R"({"objects": [{"components": [{"type": "Graphic"}]}]})",
         "Bad.doc: /objects/0/components/0/type: the component type Graphic cannot be created"},
        {"component without type", R"({"objects": [{"components": [{"fields": {}}]}]})",
         R"(Bad.doc: /objects/0/components/0: a component needs a "type")"},
        {"not a document", "[1, 2]", R"(Bad.doc: /: expected a document object {"objects": [..]})"},
        {"no objects", "{}", R"(Bad.doc: /: expected "objects": an array of root objects)"},
        {"two roots", R"({"objects": [{}, {}]})",
         "Bad.doc: /objects: expected exactly one root object, not 2"},
        {"failure after good siblings",
         R"({"objects": [{"children": [{"name": "ok", "components": [{"type": "Probe"}]}, {"layer": "x"}]}]})",
         "Bad.doc: /objects/0/children/1/layer: expected an integer in 0..31, not a text"},
    };
    // The count before the loop is the baseline. Returning to it after a refusal shows that
    // objects made before the mistake was found, if any, were destroyed again.
    const size_t live = scenes().LiveObjectCount();
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            platform::LoadDocumentText(c.document, "Bad.doc");
            // This failure is not fatal, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const DocumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.Document(), "Bad.doc");
        }
        // Checked inside the loop so that the trace names the case that left something behind. A
        // leftover could sit in the active scene or among the detached roots, hence the separate
        // checks.
        EXPECT_EQ(scenes().LiveObjectCount(), live);
        EXPECT_EQ(scenes().ActiveScene().RootCount(), 0);
        EXPECT_TRUE(scenes().DetachedRoots().empty());
    }
    // Templates refuse the same way.
    EXPECT_THROW(platform::LoadTemplateText(cases[0].document, "Bad.doc"), DocumentError);
    EXPECT_TRUE(scenes().DetachedRoots().empty());
}

// Covers text that fails before there is a document to walk, so the place is the bare "/".
TEST_F(DocumentTest, MalformedJsonNamesTheDocumentAndTheByte) {
    try {
        platform::LoadDocumentText(R"({"objects": [)", "Broken.doc");
        ADD_FAILURE() << "accepted";
    } catch (const kavo::FormatError& e) {
        // The text has 13 bytes, so byte 14 is the one just past its end, where the parser still
        // wanted more. rfind with position 0 tests for a prefix; the rest of the message is left
        // open.
        EXPECT_EQ(std::string(e.what()).rfind("Broken.doc: /: malformed JSON at byte 14: ", 0), 0u)
            << e.what();
    }
    // A number no double holds is the loader's error too, not the JSON library's.
    try {
        // 1e400 is valid JSON grammar but lies beyond the largest double, about 1.8e308.
        platform::LoadDocumentText(R"({"objects": [{"name": "a", "layer": 1e400}]})", "Huge.doc");
        ADD_FAILURE() << "accepted";
    } catch (const platform::DocumentError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Huge.doc: /: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(scenes().DetachedRoots().empty());
}

// Unlike LoadDocument, a scene document may have several roots, and a reference may cross from one
// root to another, as Canvas does to Hud.
TEST_F(DocumentTest, SceneDocumentsLoadByName) {
    platform::RegisterSceneDocument("Main", ParseOrderedJson(R"({"objects": [
        {"name": "Canvas", "components": [{"id": 1, "type": "Probe", "fields": {"label": "canvas", "peer": {"ref": 2}}}]},
        {"name": "Hud", "components": [{"id": 2, "type": "Probe", "fields": {"label": "hud"}}]}]})"));
    // LoadScene only accepts the request here; the test runs a frame before it looks at the scene.
    ASSERT_TRUE(scenes().LoadScene("Main"));
    Frames(1);
    const auto& scene = scenes().ActiveScene();
    EXPECT_EQ(scene.Name(), "Main");
    ASSERT_EQ(scene.RootCount(), 2);
    EXPECT_EQ(scene.RootObjects()[1]->Name(), "Hud");
    // Both roots go through Awake and OnEnable before either gets Start. Canvas already sees the
    // label "hud" in its Awake, although Hud comes after it.
    EXPECT_EQ(TakeProbeJournal(),
              (std::vector<std::string>{"canvas:Awake peer=hud", "canvas:OnEnable", "hud:Awake peer=none",
                                        "hud:OnEnable", "canvas:Start", "hud:Start"}));
    const Json dump = platform::DumpScene(scene);
    // Ids are given afresh in a dump: Canvas 1, its Probe 2, Hud 3, Hud's Probe 4. The reference
    // written as 2 in the source therefore comes out as 4.
    EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["peer"], ParseOrderedJson(R"({"ref": 4})"));

    const Json world = platform::DumpWorld();
    EXPECT_EQ(world["scenes"][0]["name"], "Main");
    // The world dump must hold the same objects, ids included, as the dump of the scene alone.
    EXPECT_EQ(world["scenes"][0]["objects"], dump["objects"]);
    EXPECT_EQ(world["scenes"][1]["name"], "DontDestroyOnLoad");
}

// LoadScene still returns true for this document, because the bad field is found only when the
// scene is built during the frame. By then there is no caller to throw to, so the error goes to
// the log with the exception's type in front.
TEST_F(DocumentTest, RefusedSceneDocumentIsLoggedWithThePlace) {
    platform::RegisterSceneDocument("Main.scene", ParseOrderedJson(R"({"objects": [{}, {}, {},
        {"components": [{"type": "Image"}, {"type": "Slider", "fields": {"value": "half"}}]}]})"));
    ASSERT_TRUE(scenes().LoadScene("Main.scene"));
    Frames(1);
    EXPECT_EQ(
        log().Texts(platform::LogLevel::Error),
        (std::vector<std::string>{"kavo::platform::DocumentError: Main.scene: /objects/3/components/1/fields/"
                                  "value: expected a number, not a text"}));
    EXPECT_EQ(scenes().ActiveScene().RootCount(), 0);
    // The three empty objects and the valid Image before the bad Slider must be gone too: a scene
    // loads whole or not at all.
    EXPECT_EQ(scenes().LiveObjectCount(), 0u);
    // The outline is checked at registration: an array in place of the document object throws at
    // once.
    EXPECT_THROW(platform::RegisterSceneDocument("X", ParseOrderedJson("[]")), DocumentError);
}

// Values of the right type but outside a widget's own limits are corrected and not refused, unlike
// a layer of 40.
TEST_F(DocumentTest, AfterLoadRestoresInvariants) {
    auto root = platform::LoadDocumentText(R"({"objects": [{"components": [
        {"type": "Slider", "fields": {"minValue": 1, "maxValue": 5, "wholeNumbers": true, "value": 9.5}},
        {"type": "Image", "fields": {"fillAmount": -3}}, {"type": "CanvasGroup", "fields": {"alpha": 7}}]}]})",
                                           "Widgets.doc");
    // With whole numbers and a range of 1 to 5, 9.5 ends at 5 whether it is rounded or clamped
    // first.
    EXPECT_EQ(root->GetComponent<ui::Slider>()->Value(), 5);
    // The fill amount -3 is raised to 0, and below it the alpha 7 is lowered to 1.
    EXPECT_EQ(root->GetComponent<ui::Image>()->FillAmount(), 0);
    EXPECT_EQ(root->GetComponent<ui::CanvasGroup>()->Alpha(), 1);
}

}  // namespace
}  // namespace kavo::test
