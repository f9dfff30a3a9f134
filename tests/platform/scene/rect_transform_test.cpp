// Rect transforms: anchors, pivot, anchored position, size delta and offsets kept linked; rects and world
// corners.
#include <gtest/gtest.h>

#include <functional>

#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using kavo::Rect;
using kavo::Vector2;
using kavo::Vector3;
using platform::RectTransform;
using platform::SceneObject;
using platform::TransformKind;

// The tolerance is absolute, 0.001 on each axis, and the label tells which case and which law
// failed.
void ExpectNear(Vector2 got, Vector2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}
void ExpectNear(Vector3 got, Vector3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

// The fixture nests a panel with uneven anchors and pivot in a scaled, off-centre canvas, so that
// mixing up axes, pivot or scale changes the results. The canvas is 400×300 and the anchors span
// 0.5 and 0.7 of it, so the panel measures 400 × 0.5 + 20 = 220 by 300 × 0.7 - 10 = 200.
class RectTransformTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // A 400×300 root at world (1000, 500), scaled 2: its rect is (-200, -150, 400, 300) around its pivot.
        canvas = SceneObject::Create("canvas", TransformKind::RectTransform);
        // A plain pointer to the canvas's own transform, usable only while the canvas exists.
        root = canvas->GetRectTransform();
        root->SetSizeDelta({400, 300});
        root->SetLocalPosition({1000, 500, 0});
        root->SetLocalScale({2, 2, 1});
        panel = SceneObject::Create("panel", canvas.Get(), TransformKind::RectTransform);
        rt = panel->GetRectTransform();
        rt->SetAnchorMin({0.1f, 0.2f});
        rt->SetAnchorMax({0.6f, 0.9f});
        rt->SetPivot({0.3f, 0.7f});
        rt->SetSizeDelta({20, -10});
        // With the size delta and pivot above, the offsets come to (-1, 13) and (19, 3). For
        // example, the left one is 5 - 20 × 0.3.
        rt->SetAnchoredPosition({5, 6});
    }

    // Checks every law linking the fields of `r`, and its world corners against its parent's mapping.
    static void ExpectLaws(const RectTransform& r, const std::string& what) {
        const Rect parent = r.ParentRect();
        const Vector2 span = r.AnchorMax() - r.AnchorMin();
        // The anchors take a share of the parent's size and the size delta is added on top. Where
        // the anchors meet in a point, the size delta is the whole size.
        const Vector2 size = Vector2::Scale(parent.size(), span) + r.SizeDelta();
        ExpectNear(r.GetRect().size(), size, what + ": size");
        ExpectNear(r.OffsetMin(), r.AnchoredPosition() - Vector2::Scale(r.SizeDelta(), r.Pivot()),
                   what + ": offsetMin");
        ExpectNear(r.OffsetMax(),
                   r.AnchoredPosition() + Vector2::Scale(r.SizeDelta(), Vector2::one() - r.Pivot()),
                   what + ": offsetMax");
        // Corners in the parent's space: the anchor corners moved by the offsets.
        const Vector2 bl = parent.min() + Vector2::Scale(parent.size(), r.AnchorMin()) + r.OffsetMin();
        const Vector2 tr = parent.min() + Vector2::Scale(parent.size(), r.AnchorMax()) + r.OffsetMax();
        // The size is reached a second way, from the two corners, which ties the offsets to the
        // anchors and the size delta.
        ExpectNear(tr - bl, size, what + ": corner span");
        // The local position is where the pivot lies in the parent's space. For the fixture's
        // panel, the left edge at -161 plus 220 × 0.3 gives -95.
        ExpectNear(static_cast<Vector2>(r.LocalPosition()), bl + Vector2::Scale(size, r.Pivot()),
                   what + ": pivot");
        const auto* up = r.Parent();
        // Without a parent, local space is already world space, so the point passes through
        // unchanged.
        auto toWorld = [&](Vector2 p) { return up ? up->TransformPoint(p) : Vector3(p); };
        // The comparison below leaves out the rect's own rotation and scale, so it holds only for
        // a rect that has neither. Its parent may be scaled, as the canvas is.
        const auto corners = r.GetWorldCorners();
        ExpectNear(corners[0], toWorld(bl), what + ": bottom-left");
        ExpectNear(corners[1], toWorld({bl.x, tr.y}), what + ": top-left");
        ExpectNear(corners[2], toWorld(tr), what + ": top-right");
        ExpectNear(corners[3], toWorld({tr.x, bl.y}), what + ": bottom-right");
    }

    platform::Handle<SceneObject> canvas, panel;
    RectTransform* root = nullptr;
    RectTransform* rt = nullptr;
};

// Setting any one field keeps the anchors and what the engine keeps, and the laws hold afterwards, nested
// too.
TEST_F(RectTransformTest, SettingAnyFieldKeepsTheLaws) {
    // A second level whose size depends on the panel, so a change to the panel has to carry
    // through to it.
    auto inner = SceneObject::Create("inner", panel.Get(), TransformKind::RectTransform);
    auto* leaf = inner->GetRectTransform();
    leaf->SetAnchorMin({0.25f, 0});
    leaf->SetAnchorMax({0.75f, 0.5f});
    leaf->SetPivot({0, 1});
    leaf->SetSizeDelta({-8, 12});
    leaf->SetAnchoredPosition({3, -4});

    struct Case {
        const char* name;
        std::function<void(RectTransform&)> set;
        std::function<Vector2(const RectTransform&)> read;  // reads back what was set
        // Compared only in the cases that set a position, a size or an offset. For the anchor and
        // pivot cases, the field read must stay as it was.
        Vector2 value;
        std::function<Vector2(const RectTransform&)> kept;  // must not move
    };
    auto ap = [](const RectTransform& r) { return r.AnchoredPosition(); };
    auto sd = [](const RectTransform& r) { return r.SizeDelta(); };
    auto omin = [](const RectTransform& r) { return r.OffsetMin(); };
    auto omax = [](const RectTransform& r) { return r.OffsetMax(); };
    const Case cases[] = {
        {"anchoredPosition",
         [](RectTransform& r) {
             r.SetAnchoredPosition({-12, 7});
         },
         ap,
         {-12, 7},
         sd},
        {"sizeDelta",
         [](RectTransform& r) {
             r.SetSizeDelta({30, 44});
         },
         sd,
         {30, 44},
         ap},
        {"offsetMin",
         [](RectTransform& r) {
             // Moving one corner with the opposite one held changes both size delta and position.
             // On the panel the upper offset is (9, 20.2) by now, so the size delta becomes (12,
             // 16.2) and the position (0.6, 15.34).
             r.SetOffsetMin({-3, 4});
         },
         omin,
         {-3, 4},
         omax},
        {"offsetMax",
         [](RectTransform& r) {
             // On the panel this gives a size delta of (11, -6). A negative value is valid here,
             // as it only takes 6 off the 210 that the anchors span.
             r.SetOffsetMax({8, -2});
         },
         omax,
         {8, -2},
         omin},
        {"anchors",
         [](RectTransform& r) {
             // The rect itself grows, but the size delta and anchored position must keep their
             // numbers.
             r.SetAnchorMax({1, 1});
         },
         sd,
         {0, 0},
         ap},
        {"pivot",
         [](RectTransform& r) {
             // The position and size delta stay, so the rect shifts around its pivot and the
             // offsets change. The law check afterwards covers them.
             r.SetPivot({1, 0});
         },
         ap,
         {0, 0},
         sd},
    };
    // Changes pile up from case to case, and the leaf's turn comes with the panel as its own cases
    // left it.
    for (RectTransform* r : {rt, leaf}) {
        for (const auto& c : cases) {
            // All three are read before the setter runs. None of the cases sets the lower anchor,
            // so it must never move.
            const Vector2 aMin = r->AnchorMin();
            const Vector2 keptBefore = c.kept(*r);
            const Vector2 readBefore = c.read(*r);
            c.set(*r);
            const std::string what = std::string(r == rt ? "panel " : "leaf ") + c.name;
            if (std::string(c.name) != "anchors" && std::string(c.name) != "pivot")
                ExpectNear(c.read(*r), c.value, what + ": read back");
            else
                ExpectNear(c.read(*r), readBefore, what + ": unchanged");
            ExpectNear(c.kept(*r), keptBefore, what + ": kept");
            ExpectNear(r->AnchorMin(), aMin, what + ": anchorMin");
            // Both levels are checked after each change, because the leaf's rect is measured from
            // the panel's.
            ExpectLaws(*rt, what + " (panel)");
            ExpectLaws(*leaf, what + " (leaf)");
        }
    }
}

// Worked numbers, independent of the law helper.
TEST_F(RectTransformTest, StretchedOffsetsGiveTheExpectedRectAndCorners) {
    // With anchors on the parent's corners, the offsets are simply the insets from its edges.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    rt->SetOffsetMin({10, 20});
    // The size delta is the upper offset minus the lower, -30 - 10 = -40 and -40 - 20 = -60. With
    // a centred pivot, the position is the midpoint of the two offsets, (-10, -10).
    rt->SetOffsetMax({-30, -40});
    ExpectNear(rt->SizeDelta(), {-40, -60}, "sizeDelta");
    ExpectNear(rt->AnchoredPosition(), {-10, -10}, "anchoredPosition");
    // The size is 400 - 40 by 300 - 60, and the centred pivot puts the lower corner at minus half
    // of it.
    EXPECT_EQ(rt->GetRect(), Rect(-180, -120, 360, 240));
    const auto corners = rt->GetWorldCorners();
    ExpectNear(corners[0], {620, 240, 0}, "bottom-left");  // canvas (1000, 500) + 2 × (-190, -130)
    ExpectNear(corners[1], {620, 720, 0}, "top-left");
    // In canvas space this corner is (-190 + 360, -130 + 240) = (170, 110), which is then doubled
    // and added to (1000, 500).
    ExpectNear(corners[2], {1340, 720, 0}, "top-right");
    ExpectNear(corners[3], {1340, 240, 0}, "bottom-right");

    // A safe-area inset of 44 on the left and 34 at the top of a full-screen rect.
    rt->SetSizeDelta({0, 0});
    // Together with the zero size delta this brings both offsets back to zero, so the insets start
    // from a full-screen rect.
    rt->SetAnchoredPosition({0, 0});
    rt->SetOffsetMin({44, 0});
    rt->SetOffsetMax({0, -34});
    // The centre moves by half of each inset, right by 22 and down by 17.
    ExpectNear(rt->AnchoredPosition(), {22, -17}, "safe-area anchoredPosition");
    ExpectNear(rt->SizeDelta(), {-44, -34}, "safe-area sizeDelta");
}

TEST_F(RectTransformTest, SizeAndEdgeHelpers) {
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 250);  // anchors span 200 of 400
    EXPECT_FLOAT_EQ(rt->SizeDelta().x, 50);
    EXPECT_FLOAT_EQ(rt->GetRect().width, 250);
    // Resizing by axis leaves the anchored position alone, so the rect grows around its pivot.
    ExpectNear(rt->AnchoredPosition(), {5, 6}, "kept");

    // The two calls work on different axes, so the second keeps the first one's result. Measured
    // in the canvas, the panel then runs from 100 to 140 upwards and from -185 to -125 across.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 40);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 15, 60);
    const Rect parent = rt->ParentRect();
    // The edges are rebuilt from the current anchors and offsets, so the checks hold whichever
    // anchors the helper picks.
    const Vector2 bl = parent.min() + Vector2::Scale(parent.size(), rt->AnchorMin()) + rt->OffsetMin();
    const Vector2 tr = parent.min() + Vector2::Scale(parent.size(), rt->AnchorMax()) + rt->OffsetMax();
    EXPECT_NEAR(parent.yMax() - tr.y, 10, 1e-4);
    EXPECT_NEAR(tr.y - bl.y, 40, 1e-4);
    EXPECT_NEAR(bl.x - parent.xMin(), 15, 1e-4);
    EXPECT_NEAR(tr.x - bl.x, 60, 1e-4);
    // The opposite edges replace the earlier placement on both axes: 175 to 195 across and -143 to
    // -113 upwards.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 20);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Bottom, 7, 30);
    ExpectLaws(*rt, "after edges");
    // Worked out afresh, because the corners stored above describe the earlier placement. The
    // stored parent rect still holds, as the canvas has not changed.
    EXPECT_NEAR(parent.xMax() - (parent.min().x + parent.width * rt->AnchorMax().x + rt->OffsetMax().x), 5,
                1e-4);
    EXPECT_NEAR(parent.min().y + parent.height * rt->AnchorMin().y + rt->OffsetMin().y - parent.yMin(), 7,
                1e-4);
}

TEST_F(RectTransformTest, RootsTakeAZeroRectUnlessAProviderGivesOne) {
    auto lone = SceneObject::Create("lone", TransformKind::RectTransform);
    auto* r = lone->GetRectTransform();
    // Full stretch over a zero rect adds nothing, so the size is the size delta alone until a
    // provider gives the root an area.
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetSizeDelta({10, 20});
    EXPECT_EQ(r->ParentRect(), Rect());
    EXPECT_EQ(r->GetRect(), Rect(-5, -10, 10, 20));
    // Under a plain transform as well.
    auto plain = SceneObject::Create("plain");
    // The new parent has no rect of its own to offer, so the answer stays the zero rect.
    lone->SetParent(plain.Get(), false);
    EXPECT_EQ(r->ParentRect(), Rect());
    // The rect picks up the provider without being set again: 100 + 10 by 50 + 20 gives 110×70,
    // centred on the pivot.
    world().Scenes().SetRootRectProvider([](const RectTransform&) { return Rect(-50, -25, 100, 50); });
    EXPECT_EQ(r->GetRect(), Rect(-55, -35, 110, 70));
    ExpectLaws(*r, "provided root rect");
}

TEST_F(RectTransformTest, WorldCornersFollowRotationBottomLeftFirstClockwise) {
    auto o = SceneObject::Create("o", TransformKind::RectTransform);
    auto* r = o->GetRectTransform();
    r->SetSizeDelta({100, 50});
    // A quarter turn maps (x, y) to (-y, x), so the bottom-left corner (-50, -25) lands at (25,
    // -50). Corners keep the names they have in the rect's own space, wherever the turn puts them
    // in the world.
    r->SetLocalRotation(kavo::Quaternion::Euler(0, 0, 90));
    const auto c = r->GetWorldCorners();
    ExpectNear(c[0], {25, -50, 0}, "bottom-left");
    ExpectNear(c[1], {-25, -50, 0}, "top-left");
    ExpectNear(c[2], {-25, 50, 0}, "top-right");
    ExpectNear(c[3], {25, 50, 0}, "bottom-right");
}

TEST_F(RectTransformTest, ReparentingKeepsWorldCornersOrAnchoredValues) {
    // With the anchors at one point the size no longer depends on the parent. If they still
    // spanned the canvas, detaching would lose the part of the size that came from it.
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    const auto before = rt->GetWorldCorners();
    // The second argument asks for the world placement to be kept, so the local values have to
    // change instead.
    panel->SetParent(nullptr, true);
    const auto after = rt->GetWorldCorners();
    for (int i = 0; i < 4; ++i)
        ExpectNear(after[i], before[i], "corner " + std::to_string(i));
    // Read after detaching, so this is the root's value and not the (5, 6) from the set-up.
    // Attaching with false must then keep this number and let the corners move.
    const Vector2 ap = rt->AnchoredPosition();
    panel->SetParent(canvas.Get(), false);
    ExpectNear(rt->AnchoredPosition(), ap, "anchoredPosition kept");
    rt->SetLocalScale({1, 1, 1});  // the law helper reads corners in the parent's space, unscaled
    ExpectLaws(*rt, "back under the canvas");
}

}  // namespace
}  // namespace kavo::test
