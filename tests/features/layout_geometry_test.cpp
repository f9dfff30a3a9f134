// The layout and geometry utilities: the child-size filter against the layout rules, the rect filter, the
// resolution adapter, sphere overlaps, frustum planes and the procedural textures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "features/content_size_filter_by_children.h"
#include "features/content_size_filter_by_rect.h"
#include "features/geometry_utility_helper.h"
#include "features/resolution_adapter.h"
#include "features/sphere_bounds.h"
#include "features/texture_maker.h"
#include "platform/core/errors.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/layout/layout_element.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/layout/layout_utility.h"
#include "platform/render/camera.h"
#include "platform/render/geometry_utility.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/screen.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using platform::TransformKind;
using platform::layout::LayoutUtility;
namespace layout = platform::layout;

class LayoutGeometryTest : public KavoTest {};

// A child of `parent` that asks for `size` on both axes.
Handle<SceneObject> SizedChild(SceneObject& parent, float size, bool active = true, bool ignore = false) {
    // The child is created under its parent straight away, so by the time the helper returns the
    // filter can already find it.
    auto o = SceneObject::Create("Child", &parent, TransformKind::RectTransform);
    auto le = o->AddComponent<layout::LayoutElement>();
    // Both axes get the same preferred size, so the helper serves the height fits of the table and
    // the width fit of the row alike.
    le->SetPreferredWidth(size);
    le->SetPreferredHeight(size);
    le->SetIgnoreLayout(ignore);
    o->SetActive(active);
    return o;
}

TEST_F(LayoutGeometryTest, ChildFilterAddsOrTakesTheLargestChildWithTheGroupsPaddingAndSpacing) {
    using Fit = ContentSizeFilterByChildren::FitMode;
    using Mode = ContentSizeFilterByChildren::SizeMode;
    // One row per list. The expected height is the children combined by the mode, plus the
    // padding, then held between minHeight and maxSize. For "add" that is 100 + 50 + 30, two gaps
    // of 10 and padding of 5 + 5, which makes 210.
    struct Case {
        const char* name;
        bool group;  // a vertical group with spacing 10 and padding 5 + 5
        std::vector<float> children;
        // Each flag adds one more child of size 500. If it were counted in an Add row, the total
        // would jump from 210 to 720 (500 and one more gap of 10), so a leak cannot hide in
        // rounding.
        bool inactiveExtra, ignoredExtra;
        Mode mode;
        // The rows that do not test a limit use 2147483648 as a cap no total here reaches, and -1
        // as a minimum that every total already exceeds.
        float maxSize, minHeight;
        float space;
        float expected;
    };
    // Max takes the largest child and no gaps, so 100 + 10 of padding gives 110. The cap applies
    // after padding and spacing: 210 is cut to 120. An empty list has no gaps to add, which leaves
    // the padding of 10 with a group and 0 without one. The last row has no group, so the filter's
    // own gap counts: 20 + 3 + 20 = 43.
    const Case cases[] = {
        {"add", true, {100, 50, 30}, false, false, Mode::Add, 2147483648.0f, -1, 0, 210},
        {"an inactive child changes nothing",
         true,
         {100, 50, 30},
         true,
         false,
         Mode::Add,
         2147483648.0f,
         -1,
         0,
         210},
        {"a child that ignores layout changes nothing",
         true,
         {100, 50, 30},
         false,
         true,
         Mode::Add,
         2147483648.0f,
         -1,
         0,
         210},
        {"max", true, {100, 50, 30}, false, false, Mode::Max, 2147483648.0f, -1, 0, 110},
        {"capped", true, {100, 50, 30}, false, false, Mode::Add, 120, -1, 0, 120},
        {"no children: the padding", true, {}, true, false, Mode::Add, 2147483648.0f, -1, 0, 10},
        {"no children, max: the padding", true, {}, false, false, Mode::Max, 2147483648.0f, -1, 0, 10},
        {"no children, no group", false, {}, false, false, Mode::Add, 2147483648.0f, -1, 0, 0},
        {"raised to the minimum", false, {}, false, false, Mode::Add, 2147483648.0f, 40, 0, 40},
        {"own gap without a group", false, {20, 20}, false, false, Mode::Add, 2147483648.0f, -1, 3, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = SceneObject::Create("List", TransformKind::RectTransform);
        if (c.group) {
            // The group is added before the filter, and its spacing of 10 is what counts: these
            // rows leave the filter's own space at 0 and still expect the gaps.
            auto g = o->AddComponent<layout::VerticalLayoutGroup>();
            g->SetSpacing(10);
            g->SetPadding({0, 0, 5, 5});
        }
        auto filter = o->AddComponent<ContentSizeFilterByChildren>();
        filter->SetSize(c.mode);
        filter->SetMaxSize(c.maxSize);
        filter->SetMinHeight(c.minHeight);
        filter->SetSpace(c.space);
        // The children come after the filter is configured, so the preferred size read below has
        // to reflect children added later and not a value fixed when the filter was added.
        for (float s : c.children)
            SizedChild(*o, s);
        if (c.inactiveExtra) SizedChild(*o, 500, false);
        if (c.ignoredExtra) SizedChild(*o, 500, true, true);
        // Read before any rebuild, so this checks the figure the filter computes itself. The rect
        // is checked separately once the layout has run.
        EXPECT_FLOAT_EQ(filter->PreferredHeight(), c.expected);
        // -1 is what the filter reports for an axis it does not fit. A 0 here would be a real size
        // request.
        EXPECT_FLOAT_EQ(filter->PreferredWidth(), -1);  // fitted on the height only
        // The layout drives the rect to it.
        layout::LayoutRebuilder::ForceRebuildLayoutImmediate(*o->GetRectTransform());
        // The filter's answer has to reach the rect as well: this fails if the preferred height is
        // right but the rebuild does not apply it.
        EXPECT_FLOAT_EQ(o->GetRectTransform()->GetRect().height, c.expected);
        // The list goes with its children at the end of the row, so nothing from one case remains
        // in the scene for the next.
        platform::DestroyImmediate(o);
    }

    // Width fit on a horizontal group: the group's spacing and its left and right padding.
    auto row = SceneObject::Create("Row", TransformKind::RectTransform);
    auto g = row->AddComponent<layout::HorizontalLayoutGroup>();
    g->SetSpacing(4);
    // The padding order is left, right, top, bottom. The 1 and 2 here count towards the width,
    // where the 5 and 5 of the table counted towards the height.
    g->SetPadding({1, 2, 0, 0});
    auto filter = row->AddComponent<ContentSizeFilterByChildren>();
    filter->SetFit(Fit::Width);
    // The value is large on purpose: were it used instead of the group's 4, the width would be 133
    // and not 37.
    filter->SetSpace(100);  // replaced by the group's spacing
    SizedChild(*row, 10);
    SizedChild(*row, 20);
    EXPECT_FLOAT_EQ(filter->PreferredWidth(), 1 + 2 + 10 + 4 + 20);
    EXPECT_FLOAT_EQ(filter->PreferredHeight(), -1);
}

TEST_F(LayoutGeometryTest, RectFilterReportsItsOwnSizeOnTheFittedAxes) {
    auto o = SceneObject::Create("Box", TransformKind::RectTransform);
    // The object has no parent rect to stretch with, so the size delta is its size: 30 wide and 40
    // high.
    o->GetRectTransform()->SetSizeDelta({30, 40});
    auto filter = o->AddComponent<ContentSizeFilterByRect>();
    // Asked through LayoutUtility, which looks at the layout components on the object, so this
    // also shows that the filter is found there. No fit has been set yet, and both axes answer.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*o->GetRectTransform()), 30);
    EXPECT_FLOAT_EQ(LayoutUtility::GetMinHeight(*o->GetRectTransform()), 40);
    EXPECT_EQ(filter->LayoutPriority(), 1);
    filter->SetFit(ContentSizeFilterByRect::FitMode::Height);
    // Once the fit is height alone, the width answers change to -1 for both the preferred and the
    // minimum size, while the height still reports 40.
    EXPECT_FLOAT_EQ(filter->PreferredWidth(), -1);
    EXPECT_FLOAT_EQ(filter->MinWidth(), -1);
    EXPECT_FLOAT_EQ(filter->PreferredHeight(), 40);
}

TEST_F(LayoutGeometryTest, ResolutionAdapterMatchesHeightOnScreensAtLeastAsWideAsTheReference) {
    struct Case {
        int w, h;
        float refW, refH;
        float expected;
    };
    // The screen's aspect is compared with the reference's. 2400 / 1080 is about 2.22, at least
    // 1920 / 1080 or about 1.78, so the match is 1 (height). 1440 / 1080 is about 1.33, so it is 0
    // (width). Equal aspects count as wide enough and give 1.
    const Case cases[] = {
        {2400, 1080, 1920, 1080, 1},
        {1440, 1080, 1920, 1080, 0},
        {1920, 1080, 1920, 1080, 1},
        // A height the aspect cannot be taken of keeps the match. The screen is never below 1 pixel and the
        // scaler keeps a reference side at 0.00001 or more, so NaN is the one that reaches the adapter; a 0
        // asked for is a very wide reference.
        {1920, 1080, 1920, std::nanf(""), 0.25f},
        {1920, 1080, 0, std::nanf(""), 0.25f},
        {1920, 1080, 1920, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.refW << "x" << c.refH);
        // The screen size is set before the canvas object becomes active, because the adapter
        // reads it when it wakes.
        platform::ui::Screen::Current().SetSize(c.w, c.h);
        auto o = SceneObject::Create("Canvas", TransformKind::RectTransform);
        // The object stays inactive while its components are added and configured. Otherwise the
        // adapter would wake before the row's values were in place.
        o->SetActive(false);
        o->AddComponent<platform::ui::Canvas>();
        auto scaler = o->AddComponent<platform::ui::CanvasScaler>();
        scaler->SetReferenceResolution({c.refW, c.refH});
        // The starting match of 0.25 is neither of the two values the adapter writes, so finding
        // it afterwards proves that the adapter left the scaler alone.
        scaler->SetMatchWidthOrHeight(0.25f);
        auto adapter = o->AddComponent<ResolutionAdapter>();
        o->SetActive(true);
        EXPECT_FLOAT_EQ(scaler->MatchWidthOrHeight(), c.expected);
        platform::DestroyImmediate(o);
    }
}

TEST_F(LayoutGeometryTest, SpheresOverlapSpheresAndBoxes) {
    // The radii add up to 2 and the centres are 2 apart, so touching counts as overlap. The next
    // line moves one sphere 0.01 further and the overlap ends.
    EXPECT_TRUE(SphereBounds({0, 0, 0}, 1).Intersects(SphereBounds({2, 0, 0}, 1)));
    EXPECT_FALSE(SphereBounds({0, 0, 0}, 1).Intersects(SphereBounds({2.01f, 0, 0}, 1)));
    const Bounds box({0, 0, 0}, {2, 2, 2});  // [-1, 1] on every axis
    struct Case {
        Vector3 centre;
        bool expected;
    };
    // The test compares the squared distance from the centre to the nearest point of the box with
    // the squared radius, 1. Off an edge, 1.5 gives 0.25 + 0.25 = 0.5 and 1.8 gives 1.28. Off a
    // corner, 1.57 gives about 0.97 and 1.6 gives 1.08. A check of each axis alone would wrongly
    // accept 1.8 and 1.6, as both are within 1 of the faces.
    const Case cases[] = {
        {{0.5f, 0, 0}, true},           // inside
        {{2, 0, 0}, true},              // 1 from a face
        {{2.01f, 0, 0}, false},         // just beyond it
        {{1.5f, 1.5f, 0}, true},        // 0.5² + 0.5² from an edge
        {{1.8f, 1.8f, 0}, false},       // 0.8² + 0.8² > 1
        {{1.57f, 1.57f, 1.57f}, true},  // 3 × 0.57² ≤ 1 from the corner
        {{1.6f, 1.6f, 1.6f}, false},    // 3 × 0.6² > 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(SphereBounds(c.centre, 1).Intersects(box), c.expected) << c.centre.ToString();
}

TEST_F(LayoutGeometryTest, FrustumPlanesOfAnOrthographicBoxAndOfACamera) {
    // Identity: the clip box itself, ±1 on every axis, normals inward.
    std::array<Plane, 6> planes;
    GeometryUtilityHelper::ExtractPlanes(planes, Matrix4x4::identity());
    // This fixes the order callers index by: the planes at -x, +x, -y, +y, -z and +z. A point p is
    // on a plane when normal · p + distance is 0; for the first one, x = -1 gives -1 + 1 = 0.
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(planes[i].normal, normals[i]) << i;
        EXPECT_FLOAT_EQ(planes[i].distance, 1) << i;
    }
    // A point inside is on the inner side of all six; the camera form is the matrix form of P·V.
    auto camObj = SceneObject::Create("Camera");
    auto cam = camObj->AddComponent<platform::render::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5);
    // The camera stands back from the origin so that the origin lies between its near and far
    // planes, as the inside check below needs.
    camObj->GetTransform().SetPosition({0, 0, -10});
    std::array<Plane, 6> fromCamera, fromMatrix;
    GeometryUtilityHelper::ExtractPlanes(fromCamera, *cam);
    // The projection goes on the left: a world point is first brought into camera space and then
    // projected. Swapping the factors would give other planes.
    GeometryUtilityHelper::ExtractPlanes(fromMatrix, cam->ProjectionMatrix() * cam->WorldToCameraMatrix());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fromCamera[i].normal, fromMatrix[i].normal) << i;
        EXPECT_FLOAT_EQ(fromCamera[i].distance, fromMatrix[i].distance) << i;
        EXPECT_GT(fromCamera[i].GetDistanceToPoint({0, 0, 0}), 0) << i;
        // Unit normals are what make GetDistanceToPoint a distance in world units, which the last
        // check of this test relies on.
        EXPECT_NEAR(fromCamera[i].normal.magnitude(), 1, 1e-5) << i;
    }
    // Size 5: the top plane is 5 above the axis.
    EXPECT_NEAR(fromCamera[3].GetDistanceToPoint({0, 5, 0}), 0, 1e-4);
}

TEST_F(LayoutGeometryTest, PlanesGoThroughTheBoundRoutineElseTheEngineCalculation) {
    // The delegate is static and the lambda bound below captures locals by reference. The
    // destructor clears it on every way out, including an early return from a failed ASSERT, so no
    // later call reaches variables that are gone.
    struct Unbind {
        ~Unbind() { GeometryUtilityHelper::ExtractPlanesDelegate = nullptr; }
    } unbind;
    ASSERT_FALSE(GeometryUtilityHelper::ExtractPlanesDelegate);  // the headless engine offers none
    Matrix4x4 m = Matrix4x4::identity();
    // Moving away from the identity makes the expected planes differ from the plain clip box, so a
    // fallback that ignored its matrix would be noticed.
    m.m03 = 0.5f;
    std::array<Plane, 6> expected, planes;
    // The reference result comes straight from the engine, before a routine is bound, and is
    // compared with the fallback at the end.
    platform::render::GeometryUtility::CalculateFrustumPlanes(m, expected);

    int calls = 0;
    Matrix4x4 seen;
    GeometryUtilityHelper::ExtractPlanesDelegate = [&](std::array<Plane, 6>& out, const Matrix4x4& matrix) {
        ++calls;
        seen = matrix;
        for (Plane& p : out)
            p = Plane(Vector3{0, 1, 0}, 7.0f);
    };
    auto camObj = SceneObject::Create("Camera");
    auto cam = camObj->AddComponent<platform::render::Camera>();
    GeometryUtilityHelper::ExtractPlanes(planes, *cam);  // the transform's first read builds its caches
    // The warm-up call above went through the delegate too, so the count starts again before the
    // measured part.
    calls = 0;
    {
        // The counter is scoped to these two calls, so the object creation and the warm-up stay
        // out of it. Neither the matrix form nor the camera form may allocate.
        tools::AllocationCounter counter;
        GeometryUtilityHelper::ExtractPlanes(planes, m);
        GeometryUtilityHelper::ExtractPlanes(planes, *cam);
        EXPECT_EQ(counter.Count(), 0);
    }
    EXPECT_EQ(calls, 2);
    // The camera form ran last, so the matrix seen is its projection times its view and not m.
    EXPECT_EQ(seen, cam->ProjectionMatrix() * cam->WorldToCameraMatrix());
    EXPECT_FLOAT_EQ(planes[5].distance, 7);

    GeometryUtilityHelper::ExtractPlanesDelegate = nullptr;
    {
        tools::AllocationCounter counter;
        GeometryUtilityHelper::ExtractPlanes(planes, m);
        EXPECT_EQ(counter.Count(), 0);
    }
    // Still 2: with the delegate cleared, the call did not reach the old routine.
    EXPECT_EQ(calls, 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(planes[i].normal, expected[i].normal) << i;
        EXPECT_FLOAT_EQ(planes[i].distance, expected[i].distance) << i;
    }
}

TEST_F(LayoutGeometryTest, ProceduralTexturesHaveTheirShapesFiltersAndNoMips) {
    const Color fg = Color::red(), bg = Color::clear();
    // Checks every pixel both ways: those the predicate accepts must equal fg and the others must
    // not. It does not check that the others equal bg.
    auto mask = [&](const TextureMaker::Texture& t, auto expectFg) {
        for (int y = 0; y < t->Height(); ++y)
            for (int x = 0; x < t->Width(); ++x)
                EXPECT_EQ(t->GetPixel(x, y) == fg, expectFg(x, y)) << "(" << x << ", " << y << ")";
    };
    auto dot = TextureMaker::Dot(4, fg, bg);
    // The centre is pixel (2, 2) and the radius is 2, with the edge left out. (1, 1) gives 2 < 4
    // and is filled; (0, 2) gives 4 and is not. The dot covers x and y from 1 to 3, leaving row 0
    // and column 0 empty.
    mask(dot, [](int x, int y) { return (x - 2) * (x - 2) + (y - 2) * (y - 2) < 4; });
    // With thickness 0 the arms are one pixel wide. The falling one runs from (1, 7) to (7, 1), so
    // both arms meet at (4, 4).
    mask(TextureMaker::Cross(8, 0, fg, bg), [](int x, int y) { return x == y || x + y == 8; });
    // For size 5 the middle index is 2, and that row and column belong to none of the corners. The
    // top left is x 0 to 1 and y 3 to 4, since y grows upwards.
    mask(TextureMaker::CornerTopLeft(5, fg, bg), [](int x, int y) { return x < 2 && y > 2; });
    mask(TextureMaker::CornerTopRight(5, fg, bg), [](int x, int y) { return x > 2 && y > 2; });
    mask(TextureMaker::CornerBottomLeft(5, fg, bg), [](int x, int y) { return x < 2 && y < 2; });
    mask(TextureMaker::CornerBottomRight(5, fg, bg), [](int x, int y) { return x > 2 && y < 2; });

    using platform::assets::FilterMode;
    using platform::assets::TextureWrapMode;
    auto one = TextureMaker::Monochromatic(Color::blue());
    EXPECT_EQ(one->Width(), 1);
    EXPECT_EQ(one->GetFilterMode(), FilterMode::Point);
    EXPECT_EQ(TextureMaker::Monochromatic(3, Color::blue())->GetFilterMode(), FilterMode::Bilinear);
    auto gray = TextureMaker::Gray(2, 0.25f);
    // The value goes to the three colour channels, while the alpha is 0.5 whatever the grey level.
    EXPECT_EQ(gray->GetPixel(1, 1), Color(0.25f, 0.25f, 0.25f, 0.5f));
    EXPECT_EQ(TextureMaker::Gray(0.25f)->GetPixel(0, 0).a, 0.5f);
    for (const auto& t : {dot, one, gray}) {
        EXPECT_EQ(t->GetWrapMode(), TextureWrapMode::Clamp);
        // A count of 1 is the base level alone.
        EXPECT_EQ(t->MipmapCount(), 1);
        EXPECT_EQ(t->GetFormat(), platform::assets::TextureFormat::ARGB32);
    }
    // Zero and negative sizes are refused with an exception, and no empty texture is returned.
    EXPECT_THROW(TextureMaker::Dot(0, fg, bg), ArgumentError);
    EXPECT_THROW(TextureMaker::Monochromatic(-1, fg), ArgumentError);
}

}  // namespace
}  // namespace kavo::test
