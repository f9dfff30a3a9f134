// Shows models by resource name on a 3D display: each resource is instantiated once (from the default
// package) and kept; cameras named inside an instance are looked up once per name and kept, found or not.
// A failed instantiation is kept too (null now and later, one log); an instance destroyed by someone else
// is made again on the next request. Overlapping ShowAsync calls for one name share one instantiation.
//
// Own it through a shared_ptr (Make): ShowAsync keeps it alive while it waits.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/ui_3d_display.h"
#include "platform/async/task.h"
#include "platform/async/task_completion_source.h"
#include "platform/core/engine_object.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"

namespace kavo {

class KAVO3DDisplayExtend : public std::enable_shared_from_this<KAVO3DDisplayExtend> {
  public:
    using Instance = platform::Handle<platform::SceneObject>;

    static std::shared_ptr<KAVO3DDisplayExtend> Make(const platform::Handle<UI3DDisplay>& ui3DDisplay) {
        return std::make_shared<KAVO3DDisplayExtend>(ui3DDisplay);
    }
    explicit KAVO3DDisplayExtend(platform::Handle<UI3DDisplay> ui3DDisplay)
        : m_UI3DDisplay(std::move(ui3DDisplay)) {}

    UI3DDisplay* GetUI3DDisplay() const { return m_UI3DDisplay.Get(); }

    // The instance of `resName`, shown with the camera `cameraName` inside it (empty: the display's show
    // camera); returned unshown when that camera is missing; null when it cannot be made.
    Instance Show(const std::string& resName, const std::string& cameraName = "");
    Task<Instance> ShowAsync(std::string resName, std::string cameraName = "");

  private:
    struct Stored {
        Instance instance;
        bool failed = false;
    };
    // The stored entry of a name, forgetting one whose instance was destroyed; null when there is none.
    const Stored* Find(const std::string& resName);
    void Store(const std::string& resName, const Instance& instance);
    Instance Present(const Instance& instance, const std::string& cameraName);
    platform::render::Camera* FindCamera(platform::SceneObject& instance, const std::string& cameraName);

    platform::Handle<UI3DDisplay> m_UI3DDisplay;
    std::unordered_map<std::string, Stored> m_ObjPool;
    std::vector<
        std::pair<Instance, std::unordered_map<std::string, platform::Handle<platform::render::Camera>>>>
        m_CameraPool;
    // Names being instantiated, and who waits for each.
    std::unordered_map<std::string, std::vector<TaskCompletionSource<void>>> m_Pending;
};

}  // namespace kavo
