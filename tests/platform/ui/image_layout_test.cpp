// What a sprite image asks of the layout: its sprite's pixels over the pixels per unit, the whole sprite
// for simple and filled images, the borders only for sliced and tiled ones.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/assets/sprite.h"
#include "platform/core/errors.h"
#include "platform/core/json_text.h"
#include "platform/layout/layout_utility.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::SceneObject;
using platform::TransformKind;
using platform::assets::Sprite;
using platform::layout::LayoutUtility;
namespace ui = platform::ui;

// Adds no state of its own; each test builds the objects it needs.
class ImageLayoutTest : public KavoTest {};

TEST_F(ImageLayoutTest, PreferredSizeFollowsTypeSpritePixelsPerUnitAndCanvas) {
    // The expected size is pixels × canvas ppu / (sprite ppu × multiplier), where having no canvas
    // counts as 100. For the canvas row that is 64 × 200 / 100 = 128 wide; for the multiplier row
    // 64 × 100 / (100 × 2) = 32.
    struct Case {
        const char* name;
        ui::Image::Type type;
        float spritePpu;
        float canvasPpu;  // 0: no canvas
        float multiplier;
        Vector2 expected;
    };
    const Case cases[] = {
        {"simple", ui::Image::Type::Simple, 100, 0, 1, {64, 32}},
        {"filled", ui::Image::Type::Filled, 100, 0, 1, {64, 32}},
        {"sprite of 200 ppu", ui::Image::Type::Simple, 200, 0, 1, {32, 16}},
        {"canvas of 200 ppu", ui::Image::Type::Simple, 100, 200, 1, {128, 64}},
        {"multiplier", ui::Image::Type::Simple, 100, 100, 2, {32, 16}},
        {"sliced: borders only", ui::Image::Type::Sliced, 100, 0, 1, {12, 14}},
        {"tiled: borders only", ui::Image::Type::Tiled, 100, 0, 1, {12, 14}},
        {"sliced, 200 ppu", ui::Image::Type::Sliced, 200, 0, 1, {6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = SceneObject::Create("Root", TransformKind::RectTransform);
        // The canvas sits on the parent, so the image has to find it up the hierarchy. Without one
        // the image uses its default.
        if (c.canvasPpu > 0) root->AddComponent<ui::Canvas>()->SetReferencePixelsPerUnit(c.canvasPpu);
        auto o = SceneObject::Create("Image", root.Get(), TransformKind::RectTransform);
        auto image = o->AddComponent<ui::Image>();
        auto sprite = std::make_shared<Sprite>("icon", 64, 32);
        sprite->SetPixelsPerUnit(c.spritePpu);
        // Opposite borders add up: 5 + 7 = 12 wide and 6 + 8 = 14 high, which is what the sliced
        // and tiled rows expect. At 200 ppu both halve to 6 and 7.
        sprite->SetBorder({5, 6, 7, 8});
        image->SetSprite(Handle<Sprite>(sprite));
        image->SetType(c.type);
        image->SetPixelsPerUnitMultiplier(c.multiplier);
        EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*o->GetRectTransform()), c.expected.x);
        EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(*o->GetRectTransform()), c.expected.y);
        // Only the preferred size depends on the sprite; minimum and flexible sizes are the same
        // in every row.
        EXPECT_FLOAT_EQ(image->MinWidth(), 0);
        EXPECT_FLOAT_EQ(image->FlexibleHeight(), -1);
    }
}

TEST_F(ImageLayoutTest, WithoutASpriteItAsksForNothingAndRefusesABadMultiplier) {
    auto o = SceneObject::Create("Image", TransformKind::RectTransform);
    auto image = o->AddComponent<ui::Image>();
    EXPECT_FLOAT_EQ(image->PreferredWidth(), 0);
    EXPECT_FLOAT_EQ(image->PreferredHeight(), 0);
    // The multiplier is a divisor, so zero and negative values are ignored and the starting value
    // of 1 stays.
    image->SetPixelsPerUnitMultiplier(0);
    image->SetPixelsPerUnitMultiplier(-3);
    EXPECT_FLOAT_EQ(image->PixelsPerUnitMultiplier(), 1);
}

TEST_F(ImageLayoutTest, SpriteDescriptionsCarryPixelsPerUnitAndBorders) {
    auto s = Sprite::FromDescription("ui/a", ParseJson(
                                                 R"({"width": 40, "height": 20, "pixelsPerUnit": 50,
                                                     "border": [1, 2, 3, 4]})"));
    EXPECT_FLOAT_EQ(s->PixelsPerUnit(), 50);
    EXPECT_EQ(s->Border(), Vector4(1, 2, 3, 4));
    // A description may leave out both fields: the sprite then has 100 pixels per unit and no
    // borders.
    auto plain = Sprite::FromDescription("ui/b", ParseJson(R"({"width": 4, "height": 2})"));
    EXPECT_FLOAT_EQ(plain->PixelsPerUnit(), 100);
    EXPECT_EQ(plain->Border(), Vector4());
    // Each text is valid JSON, so what is refused is the content: a zero that would be divided by,
    // a border with two entries instead of four, and a border entry that is not a number.
    for (const char* bad : {R"({"width": 4, "height": 2, "pixelsPerUnit": 0})",
                            R"({"width": 4, "height": 2, "border": [1, 2]})",
                            R"({"width": 4, "height": 2, "border": [1, 2, "x", 4]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Sprite::FromDescription("ui/c", ParseJson(bad)), FormatError);
    }
}

}  // namespace
}  // namespace kavo::test
