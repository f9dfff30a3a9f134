// What templates store beyond plain fields: insertion-ordered dictionaries, polymorphic owned values,
// optional texts, live sprites, after-Instantiate hooks and typed data assets; and the documents refused.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/assets/sprite.h"
#include "platform/core/ordered_dictionary.h"
#include "platform/document/asset_resolver.h"
#include "platform/document/document.h"
#include "platform/document/field_codecs.h"
#include "platform/document/instantiate.h"
#include "platform/document/serialized_asset.h"
#include "platform/render/material.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/toggle.h"
#include "support/kavo_test.h"

namespace kavo::test {

// A reward of a quest: the polymorphic owned values a component keeps in a dictionary.
class TkReward : public RefObject {
  public:
    int amount = 0;
    KAVO_FIELDS(TkReward, amount)
};
// The inherited amount is not listed again here. Documents still write it beside item in the same
// fields object, because the registration below names TkReward as the base.
class TkItemReward : public TkReward {
  public:
    std::string item;
    platform::Handle<platform::ui::Button> claim;  // a reference into the tree
    KAVO_FIELDS(TkItemReward, item, claim)
};
class TkGoldReward : public TkReward {
  public:
    // Null and an empty text are different values here, so a load or a copy must not turn one into
    // the other.
    std::optional<std::string> note;
    KAVO_FIELDS(TkGoldReward, note)
};
// Void marks the root of the family. The two registrations after it name TkReward as their base,
// which lets a document choose either of them by type name wherever a TkReward is stored.
KAVO_RECORD_TYPE(TkReward, void);
KAVO_RECORD_TYPE(TkItemReward, TkReward);
KAVO_RECORD_TYPE(TkGoldReward, TkReward);

enum class TkSlot { Head, Hand };
// Documents write the enumerators by name, also as dictionary keys, and refuse a name that is not
// listed here.
KAVO_ENUM(TkSlot, Head, Hand);

class TkQuest : public platform::Behaviour {
  public:
    // The component owns these values through base-class pointers. An entry may hold null, and a
    // copied quest needs new reward objects, not shared ones.
    OrderedDictionary<std::string, std::shared_ptr<TkReward>> rewards;
    // The values are references into the tree, so a copy must point them at its own toggles.
    OrderedDictionary<int, platform::Handle<platform::ui::Toggle>> toggles;
    OrderedDictionary<TkSlot, std::string> slots;
    std::optional<std::string> title;
    platform::Handle<platform::assets::Sprite> icon;
    // Derived from `rewards`: rebuilt after a load and after Instantiate.
    int indexed = -1;
    // Tells the two hooks apart: loading must leave it at 0, and each copy must end at 1.
    int afterInstantiateRuns = 0;

    // Only the fields named here are stored and copied. The index and the run counter are left
    // out, which is why a hook has to rebuild the index after a load and after a copy.
    static void DescribeFields(platform::FieldList<TkQuest>& f) {
        f.Field("rewards", &TkQuest::rewards)
            .Field("toggles", &TkQuest::toggles)
            .Field("slots", &TkQuest::slots)
            .Field("title", &TkQuest::title)
            .Field("icon", &TkQuest::icon)
            .AfterLoad(&TkQuest::Reindex)
            .AfterInstantiate(&TkQuest::Copied);
    }
    // Counts entries and not rewards, so a key with a null value counts too: sword, gold and none
    // give 3.
    void Reindex() { indexed = static_cast<int>(rewards.Count()); }
    // Rebuilds the index itself, so a copy ends with a correct one whether or not the after-load
    // hook also runs for it.
    void Copied() {
        Reindex();
        ++afterInstantiateRuns;
    }
};
KAVO_COMPONENT(TkQuest, platform::Behaviour);

class TkConfigAsset : public platform::SerializedAsset {
  public:
    // The same kind of polymorphic dictionary as in the component, but owned by an asset that has
    // no scene tree around it.
    OrderedDictionary<TkSlot, std::shared_ptr<TkReward>> bySlot;
    std::optional<std::string> comment;
    static void DescribeFields(platform::FieldList<TkConfigAsset>& f) {
        f.Field("bySlot", &TkConfigAsset::bySlot).Field("comment", &TkConfigAsset::comment);
    }
};
KAVO_RECORD_TYPE(TkConfigAsset, platform::SerializedAsset);

namespace {

using platform::Json;
using platform::SceneObject;
namespace ui = platform::ui;

// The quest refers to ids 11 and 21, which appear only later in the text, so references can be
// resolved only once the whole tree has been read. The dictionaries are arrays of pairs to keep
// their order; Hand stands before Head on purpose, against the enumerator order.
const char* kDocument = R"({"objects": [{"id": 1, "name": "Quest", "rectTransform": {},
  "components": [{"id": 2, "type": "TkQuest", "fields": {
      "rewards": [["sword", {"type": "TkItemReward", "fields": {"amount": 1, "item": "Sword", "claim": {"ref": 11}}}],
                  ["gold", {"type": "TkGoldReward", "fields": {"amount": 50, "note": null}}],
                  ["none", null]],
      "toggles": [[7, {"ref": 21}]],
      "slots": [["Hand", "Sword"], ["Head", ""]],
      "title": "",
      "icon": {"package": "Common", "location": "Icons/star.sprite"}}}],
  "children": [
    {"id": 10, "name": "Claim", "rectTransform": {},
     "components": [{"id": 11, "type": "Button"}, {"id": 12, "type": "Image",
                    "fields": {"sprite": {"package": "Common", "location": "Icons/star.sprite"}}}]},
    {"id": 20, "name": "Sound", "rectTransform": {}, "components": [{"id": 21, "type": "Toggle", "fields": {"isOn": true}}]},
    {"id": 30, "name": "Level", "rectTransform": {},
     "components": [{"id": 31, "type": "Dropdown", "fields": {"options": [{"text": "easy"}, {"text": "hard"}],
                                                             "value": 1, "captionText": {"ref": 41}}}],
     "children": [{"id": 40, "name": "Caption", "rectTransform": {}, "components": [{"id": 41, "type": "Text"}]}]},
    {"id": 50, "name": "Name", "rectTransform": {},
     "components": [{"id": 51, "type": "InputField", "fields": {"text": "Ann", "characterLimit": 8}}]}]}]})";

class TemplateKindsTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // One sprite object serves the whole test, so pointer comparison can show that templates
        // and copies share it.
        star =
            platform::assets::Sprite::FromDescription("Icons/star.sprite", {{"width", 64}, {"height", 32}});
        platform::SetAssetResolver(
            [this](const platform::AssetRef& ref,
                   platform::assets::AssetType type) -> std::shared_ptr<platform::assets::Asset> {
                ++resolved;
                // Package, location and requested type must all match. Anything else yields null,
                // which the loader reports as a missing asset at the path of the field.
                if (ref.package == "Common" && ref.location == "Icons/star.sprite" && type.accepts(*star))
                    return star;
                return nullptr;
            });
    }
    std::shared_ptr<platform::assets::Sprite> star;
    int resolved = 0;
};

// Undoes the one expected difference between a copy and its source: the root is called
// Quest(Clone). The dump is taken by value, so the caller's document is not changed.
Json Renamed(Json dump) {
    dump["objects"][0]["name"] = "Quest";
    return dump;
}

TEST_F(TemplateKindsTest, ATemplateLoadsAndTwoCopiesDumpAlike) {
    platform::Template tmpl = platform::LoadTemplateText(kDocument, "Quest.template");
    ASSERT_TRUE(tmpl);
    auto* quest = tmpl->GetComponent<TkQuest>().Get();
    ASSERT_NE(quest, nullptr);
    // The stored fields do not include the index, so 3 instead of the initial -1 can only come
    // from the hook.
    EXPECT_EQ(quest->indexed, 3);  // the after-load hook ran
    EXPECT_EQ(quest->afterInstantiateRuns, 0);
    ASSERT_EQ(quest->rewards.Count(), 3u);
    EXPECT_EQ(quest->rewards.Entries()[0].first, "sword");
    // The cast shows that the type name in the document decided the class, although the dictionary
    // only knows the base.
    auto* sword = dynamic_cast<TkItemReward*>(quest->rewards.At("sword").get());
    ASSERT_NE(sword, nullptr);
    // Id 11 now leads to the button inside the template's own tree.
    EXPECT_EQ(sword->claim.Get(), tmpl->Find("Claim")->GetComponent<ui::Button>().Get());
    auto* gold = dynamic_cast<TkGoldReward*>(quest->rewards.At("gold").get());
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->amount, 50);
    EXPECT_FALSE(gold->note.has_value());
    // The key exists and its value is null, which differs from a missing key: the count above
    // includes it.
    EXPECT_EQ(quest->rewards.At("none"), nullptr);
    EXPECT_EQ(quest->title, std::optional<std::string>(""));   // empty, not absent
    EXPECT_EQ(quest->slots.Entries()[0].first, TkSlot::Hand);  // document order, not enumerator order
    EXPECT_EQ(quest->icon.Get(), star.get());
    EXPECT_EQ(tmpl->Find("Claim")->GetComponent<ui::Image>()->Sprite(), star.get());
    // The selected index 1 is valid because the same component also brings two options.
    EXPECT_EQ(tmpl->Find("Level")->GetComponent<ui::Dropdown>()->Value(), 1);

    // Serves as the reference for both copies and as the input of the reload further down.
    const Json original = platform::DumpTree(*tmpl);
    auto a = platform::Instantiate(*tmpl);
    auto b = platform::Instantiate(*tmpl);
    // Comparing whole dumps covers every stored field at once. Making two copies shows that the
    // first one did not use up or change the template.
    EXPECT_EQ(Renamed(platform::DumpTree(*a)), original);
    EXPECT_EQ(Renamed(platform::DumpTree(*b)), original);

    // The copies own their values: a deep copy, references remapped into each copy, indexes rebuilt.
    auto* copy = a->GetComponent<TkQuest>().Get();
    EXPECT_EQ(copy->afterInstantiateRuns, 1);
    EXPECT_EQ(copy->indexed, 3);
    // Different pointers mean that the reward itself was copied. With a shared one, changing the
    // amount in one copy would change it in the template too.
    EXPECT_NE(copy->rewards.At("sword"), quest->rewards.At("sword"));
    auto* copiedSword = dynamic_cast<TkItemReward*>(copy->rewards.At("sword").get());
    ASSERT_NE(copiedSword, nullptr);
    // Remapping has to reach a handle that is nested inside an owned value inside a dictionary.
    EXPECT_EQ(copiedSword->claim.Get(), a->Find("Claim")->GetComponent<ui::Button>().Get());
    EXPECT_EQ(copy->toggles.At(7).Get(), a->Find("Sound")->GetComponent<ui::Toggle>().Get());
    EXPECT_EQ(copy->icon.Get(), star.get());  // assets are shared

    // The dump reads back to the same tree.
    auto reloaded = platform::LoadDocument(original, "Dump");
    // No renaming is needed here: the reload starts from the dump of the template, whose root has
    // no clone suffix.
    EXPECT_EQ(platform::DumpTree(*reloaded), original);
}

TEST_F(TemplateKindsTest, BadDocumentsAreRefusedWithTheReasonAndLeaveNothing) {
    // The path is relative to the component's fields object; the check in the loop puts the common
    // front part before it.
    struct Case {
        const char* name;
        const char* fields;
        const char* path;
        const char* reason;
    };
    // In the paths the first number is the pair and the second its half, with 0 for the key and 1
    // for the value. So /rewards/1/0 is the key of the second pair, where the repetition is
    // noticed, and /rewards/0/1/type lies inside the first value.
    const Case cases[] = {
        {"unknown polymorphic type", R"({"rewards": [["x", {"type": "TkNope"}]]})", "/rewards/0/1/type",
         "no registered type TkNope"},
        {"a type of another base", R"({"rewards": [["x", {"type": "TkConfigAsset"}]]})", "/rewards/0/1/type",
         "TkConfigAsset is not a TkReward"},
        {"a field the type lacks",
         R"({"rewards": [["x", {"type": "TkGoldReward", "fields": {"item": "a"}}]]})",
         "/rewards/0/1/fields/item", "TkGoldReward has no serialised field of that name"},
        {"wrong key kind", R"({"toggles": [["seven", null]]})", "/toggles/0/0",
         "expected an integer in -2147483648..2147483647, not a text"},
        {"unknown enumerator key", R"({"slots": [["Foot", ""]]})", "/slots/0/0",
         "\"Foot\" is not a member of TkSlot"},
        {"a key given twice", R"({"rewards": [["gold", null], ["gold", null]]})", "/rewards/1/0",
         "the key \"gold\" is given twice"},
        {"not a pair", R"({"slots": [["Head"]]})", "/slots/0", "expected a [key, value] pair, not an array"},
        {"a dictionary as an object", R"({"slots": {"Head": ""}})", "/slots",
         "expected an array of [key, value] pairs, not an object"},
        {"a sprite reference to a missing asset",
         R"({"icon": {"package": "Common", "location": "Icons/none.sprite"}})", "/icon",
         "no Sprite \"Icons/none.sprite\" in the package \"Common\""},
        {"an optional text of another kind", R"({"title": 3})", "/title",
         "expected a text or null, not an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = world().Scenes().LiveObjectCount();
        // Wraps the fields of the case in a full document. The extra child gives the tree a second
        // object, so the count below would also notice a leftover child.
        const std::string text =
            std::string(R"({"objects": [{"name": "Q", "components": [{"type": "TkQuest", "fields": )") +
            c.fields + "}], \"children\": [{\"name\": \"Child\"}]}]}";
        try {
            (void)platform::LoadTemplateText(text, "Bad.template");
            // Records the failure without leaving the test, so the object count is still checked
            // and the other cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const platform::DocumentError& e) {
            EXPECT_EQ(e.Document(), "Bad.template");
            // The path must lead from the document root down to the exact value that was refused.
            EXPECT_EQ(e.Path(), std::string("/objects/0/components/0/fields") + c.path);
            EXPECT_EQ(e.Reason(), c.reason);
        }
        // Runs after the exception has been handled, so a half-loaded tree must already be gone by
        // then.
        EXPECT_EQ(world().Scenes().LiveObjectCount(), before);
    }
}

TEST_F(TemplateKindsTest, DataAssetsLoadTheirDeclaredFields) {
    // The $type key selects the class of the asset. The reward inside uses a plain type key, as in
    // a component.
    const std::string text = R"({"$type": "TkConfigAsset", "fields": {
        "bySlot": [["Hand", {"type": "TkItemReward", "fields": {"item": "Shield", "amount": 2}}]],
        "comment": null}})";
    auto asset = platform::assets::CreateAsset(platform::assets::AssetKind::Data, "Config/TkConfigAsset.json",
                                               platform::assets::Bytes(text.begin(), text.end()));
    // The factory returns a general asset, so the cast proves that the declared class was really
    // created.
    auto* config = dynamic_cast<TkConfigAsset*>(asset.get());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->Name(), "TkConfigAsset");
    EXPECT_EQ(config->Location(), "Config/TkConfigAsset.json");
    ASSERT_EQ(config->bySlot.Count(), 1u);
    // Casting to a reference throws when the class is wrong, so no separate null check is needed
    // before the field is read.
    EXPECT_EQ(dynamic_cast<TkItemReward&>(*config->bySlot.At(TkSlot::Hand)).item, "Shield");
    EXPECT_FALSE(config->comment.has_value());

    // A plain data document stays plain; a bad typed one is refused with the asset's name.
    const std::string plain = R"({"type": "x"})";
    // This document has only a type key without the dollar sign, which is ordinary content and
    // does not ask for a declared class.
    EXPECT_NE(dynamic_cast<platform::assets::DataAsset*>(
                  platform::assets::CreateAsset(platform::assets::AssetKind::Data, "a.json",
                                                platform::assets::Bytes(plain.begin(), plain.end()))
                      .get()),
              nullptr);
    // The number 1 stands where a reward object or null belongs. The refusal must happen at load,
    // with the asset location as the document name and a path that starts at the asset's own
    // fields.
    const std::string bad = R"({"$type": "TkConfigAsset", "fields": {"bySlot": [["Hand", 1]]}})";
    try {
        platform::assets::CreateAsset(platform::assets::AssetKind::Data, "Config/Bad.json",
                                      platform::assets::Bytes(bad.begin(), bad.end()));
        ADD_FAILURE() << "loaded";
    } catch (const platform::DocumentError& e) {
        EXPECT_EQ(e.Document(), "Config/Bad.json");
        EXPECT_EQ(e.Path(), "/fields/bySlot/0/1");
    }
}

TEST_F(TemplateKindsTest, SpritesTexturesAndRunTimeObjects) {
    namespace assets = platform::assets;
    // The extension is given with its leading dot, while the parser takes the bare kind name.
    EXPECT_EQ(assets::AssetKindForExtension(".sprite"), assets::AssetKind::Sprite);
    EXPECT_EQ(assets::AssetKindForExtension(".texture"), assets::AssetKind::Texture);
    EXPECT_EQ(assets::ParseAssetKind("sprite"), assets::AssetKind::Sprite);
    // The texture is larger than the sprite, so the size checks below can tell the two apart.
    const std::string text =
        R"({"width": 48, "height": 16, "texture": {"name": "atlas", "width": 256, "height": 128}})";
    auto asset = assets::CreateAsset(assets::AssetKind::Sprite, "Icons/bar.sprite",
                                     assets::Bytes(text.begin(), text.end()));
    auto sprite = std::dynamic_pointer_cast<assets::Sprite>(asset);
    ASSERT_NE(sprite, nullptr);
    // The name is the last part of the location without its extension: Icons/bar.sprite gives bar.
    EXPECT_EQ(sprite->Name(), "bar");
    EXPECT_EQ(sprite->PixelSize(), Vector2(48, 16));
    EXPECT_EQ(sprite->Texture()->Name(), "atlas");
    const std::string badSize = R"({"width": -1, "height": 16})";
    // A negative size is refused when the asset is created, so no sprite with such a size reaches
    // an image.
    EXPECT_THROW(assets::CreateAsset(assets::AssetKind::Sprite, "x.sprite",
                                     assets::Bytes(badSize.begin(), badSize.end())),
                 FormatError);

    // The rectangular kind of transform is needed because the native size is written to its size
    // delta.
    auto o = SceneObject::Create("Icon", platform::TransformKind::RectTransform);
    auto image = o->AddComponent<ui::Image>();
    image->SetNativeSize();  // no sprite: nothing
    // The size stays at 100 by 100, the value the new transform started with.
    EXPECT_EQ(o->GetRectTransform()->SizeDelta(), Vector2(100, 100));
    image->SetSprite(sprite);
    image->SetNativeSize();
    // With a sprite the same call takes over the sprite's own 48 by 16, not the 256 by 128 of its
    // texture.
    EXPECT_EQ(o->GetRectTransform()->SizeDelta(), Vector2(48, 16));
    EXPECT_EQ(image->MainTexture(), sprite->Texture());

    // Run-time objects that are not scene objects: hide flags, and destruction that handles see.
    auto material = std::make_shared<platform::render::Material>("UI/Default");
    material->SetHideFlags(platform::HideFlags::HideAndDontSave);
    EXPECT_EQ(material->GetHideFlags(), platform::HideFlags::HideAndDontSave);
    platform::Handle<platform::render::Material> held(material);
    image->SetMaterial(held);
    EXPECT_EQ(image->MaterialForRendering(), material.get());
    // Destroy ends the object's life for handles while the shared pointer still holds the memory.
    // That keeps the address valid for the last comparison.
    material->Destroy();
    EXPECT_FALSE(held);
    // The image still has the handle it was given, so it must notice that the material is gone and
    // choose another one for rendering.
    EXPECT_NE(image->MaterialForRendering(), material.get());  // back to the default
}

}  // namespace
}  // namespace kavo::test
