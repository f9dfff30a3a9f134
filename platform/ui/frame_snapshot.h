// The frame snapshot: the canvases of the current world drawn as an SVG of the screen, for a person to
// look at a layout (nothing asserts on the picture). Canvases are drawn back to front in their draw order
// (see canvas.h), each active rect in hierarchy order: outlined, texts written in, images labelled with
// their sprite's name, and objects that mark themselves (ISnapshotShaded, e.g. the input block) shaded.
// The screen's safe area is drawn dashed. Objects outside every canvas are not drawn.
#pragma once

#include <filesystem>
#include <string>

namespace kavo::platform::ui {

// A component whose object the snapshot fills with a shade.
class ISnapshotShaded {
  public:
    virtual ~ISnapshotShaded() = default;
};

struct SnapshotResult {
    bool ok = false;
    std::string message;  // the file written, or why it was not
};

// The SVG text of the current frame.
std::string RenderFrameSnapshot();
// Writes it to `file` through a temporary file beside it, renamed into place: an existing file is
// replaced whole or left as it was.
SnapshotResult WriteFrameSnapshot(const std::filesystem::path& file);

}  // namespace kavo::platform::ui
