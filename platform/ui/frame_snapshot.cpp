/*
 * Builds an SVG picture of the current world's canvases as one growing string and can put it on
 * disk. RenderFrameSnapshot writes the style sheet, background and safe area, sorts the enabled
 * root canvases, and hands each to a Painter that walks its object tree and appends shapes to that
 * same string. SVG paints in document order, so the order of appending is the draw order and no
 * depth is stored. WriteFrameSnapshot finishes the whole text before it touches the file system.
 */
#include "platform/ui/frame_snapshot.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/core/format.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"

namespace kavo::platform::ui {

namespace {

// Works for both element content and double-quoted attributes. Each source character is looked at
// once, so the ampersand of an inserted entity is not escaped again. Multi-byte UTF-8 passes
// through unchanged, because none of its bytes equals one of these ASCII characters.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Appends to a string the caller owns, so the string must outlive the painter.
class Painter {
  public:
    Painter(std::string& out, int screenHeight) : m_out(out), m_height(static_cast<float>(screenHeight)) {}

    // Draws `o` and what lies below it, seen through `camera` (null: world units are pixels).
    void Draw(const SceneObject& o, const render::Camera* camera, bool nestedInCanvas) {
        // Ends the walk here: the children of an inactive object are not visited either.
        if (!o.ActiveInHierarchy()) return;
        // A nested root canvas draws in its own turn.
        if (nestedInCanvas)
            if (auto c = o.GetComponent<Canvas>(); c && c->IsActiveAndEnabled() && c->IsRootCanvas()) return;
        // An object without a rect adds no shape, but its children are still visited.
        if (const RectTransform* rt = o.GetRectTransform()) DrawRect(o, *rt, camera);
        // Children follow their parent in the text and so paint over it. They pass true, which
        // lets a root canvas further down be skipped; the starting canvas is passed false, or it
        // would skip itself.
        for (int i = 0; i < o.ChildCount(); ++i)
            Draw(*o.GetChild(i), camera, true);
    }

  private:
    void DrawRect(const SceneObject& o, const RectTransform& rt, const render::Camera* camera) {
        const auto corners = rt.GetWorldCorners();
        Vector2 p[4];
        for (int i = 0; i < 4; ++i) {
            const Vector2 s = RectTransformUtility::WorldToScreenPoint(camera, corners[i]);
            // On a screen 1080 pixels high, a point at y 1000, near the top, lands at 80.
            p[i] = {s.x, m_height - s.y};  // SVG's y runs down
        }
        // The marker interface has no methods, so the cast alone decides, whether or not the
        // component is enabled.
        bool shaded = false;
        for (const auto& c : o.Components())
            if (dynamic_cast<const ISnapshotShaded*>(c)) shaded = true;
        // A polygon rather than an SVG rect, because a rotated rect or one seen in perspective is
        // not axis-aligned on screen.
        m_out += Format(
            "<polygon points=\"{0},{1} {2},{3} {4},{5} {6},{7}\" "
            "class=\"{8}\"><title>{9}</title></polygon>\n",
            p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, shaded ? "block" : "rect",
            Escape(o.Name()));
        // Corners 0 and 2 are opposite each other in the outline, so their midpoint serves as the
        // centre for the labels.
        const float cx = (p[0].x + p[2].x) / 2;
        const float cy = (p[0].y + p[2].y) / 2;
        if (auto text = o.GetComponent<TextBase>(); text && text->IsActiveAndEnabled())
            m_out += Format("<text x=\"{0}\" y=\"{1}\" class=\"text\">{2}</text>\n", cx, cy,
                            Escape(text->VisibleText()));
        // The label sits 14 pixels lower so that it does not start on the same baseline as a text
        // of the same object. A sprite with an empty location is labelled with its name.
        if (auto image = o.GetComponent<Image>(); image && image->IsActiveAndEnabled() && image->Sprite())
            m_out += Format("<text x=\"{0}\" y=\"{1}\" class=\"sprite\">[{2}]</text>\n", cx, cy + 14,
                            Escape(image->Sprite()->Location().empty() ? image->Sprite()->Name()
                                                                       : image->Sprite()->Location()));
    }

    std::string& m_out;
    float m_height;
};

}  // namespace

std::string RenderFrameSnapshot() {
    const Screen& screen = Screen::Current();
    std::string out = Format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\">\n",
        screen.Width(), screen.Height());
    out +=
        "<style>.rect{fill:none;stroke:#2a6;stroke-width:2}.block{fill:#888;fill-opacity:0.35;stroke:#c33;"
        "stroke-width:3}.text{font:28px sans-serif;fill:#111;text-anchor:middle}.sprite{font:20px monospace;"
        "fill:#36c;text-anchor:middle}.safe{fill:none;stroke:#e80;stroke-dasharray:12 "
        "8;stroke-width:2}</style>\n";
    out += Format("<rect width=\"{0}\" height=\"{1}\" fill=\"#fafafa\"/>\n", screen.Width(), screen.Height());
    const Rect safe = screen.SafeArea();
    // The safe area's top edge is its yMax, measured from the bottom. With a height of 1000, y 40
    // and height 900, yMax is 940 and the SVG y is 60.
    out += Format("<rect x=\"{0}\" y=\"{1}\" width=\"{2}\" height=\"{3}\" class=\"safe\"/>\n", safe.x,
                  static_cast<float>(screen.Height()) - safe.yMax(), safe.width, safe.height);

    Painter painter(out, screen.Height());
    // Nested canvases that are not roots are left out here because the walk from their root draws
    // them. A world without a canvas registry gives a picture of just the background and safe
    // area. The comparison swaps its arguments to put the rearmost first, and canvases that tie
    // keep their registry order.
    std::vector<Canvas*> roots;
    if (auto* registry = World::Current().FindService<CanvasRegistry>())
        for (Canvas* c : registry->Canvases())
            if (c->IsActiveAndEnabled() && c->IsRootCanvas()) roots.push_back(c);
    // Back to front.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return CanvasRegistry::InFront(*b, *a); });
    for (Canvas* c : roots)
        painter.Draw(*c->GetSceneObject(), c->EventCamera(), false);
    out += "</svg>\n";
    return out;
}

SnapshotResult WriteFrameSnapshot(const std::filesystem::path& file) {
    const std::string svg = RenderFrameSnapshot();
    // Appending to the full name, as in a.svg to a.svg.tmp, keeps the temporary file in the
    // target's directory, so the rename need not cross file systems.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream stream(temp, std::ios::binary | std::ios::trunc);
        if (!stream) return {false, Format("cannot write {0}", temp.string())};
        stream.write(svg.data(), static_cast<std::streamsize>(svg.size()));
        // Closing flushes the buffer, so a late failure such as a full disk shows in the stream
        // state below, before the old file is replaced.
        stream.close();
        if (!stream) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return {false, Format("cannot write {0}", temp.string())};
        }
    }
    std::error_code error;
    // The error_code overloads report failure without throwing; the clean-up uses its own code so
    // that the rename's message survives.
    std::filesystem::rename(temp, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return {false, Format("cannot replace {0}: {1}", file.string(), error.message())};
    }
    return {true, file.string()};
}

}  // namespace kavo::platform::ui
