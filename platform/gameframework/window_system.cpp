/*
 * Opens windows by loading a template, copying it under one root and running the window's hooks,
 * and closes them again. An entry joins the list before its load ends, so a second open or a close
 * finds it by class. Loaded then either marks the window prepared or fails the operation and
 * removes the entry. A component on the root drives the frame updates and starts the teardown.
 */
#include "platform/gameframework/window_system.h"

#include <utility>

#include "platform/assets/asset_system.h"
#include "platform/assets/handles.h"
#include "platform/assets/resource_package.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/document/document_asset.h"
#include "platform/document/instantiate.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"

namespace kavo::platform::gameframework {

namespace {

// Runs a hook and logs whatever it throws under the window's name, so the steps after the hook,
// such as destroying the objects after OnDestroy, still happen.
template <class F>
void Guarded(const UIWindow& window, F&& f) {
    try {
        f();
    } catch (...) {
        Log::Error(Format("{0}: {1}", window.WindowName(), DescribeCurrentException()));
    }
}

}  // namespace

// The root's component: the frame's update hooks, and the end of the windows with the world.
class WindowSystemDriver final : public Behaviour {
  public:
    void Update() override {
        if (auto* system = World::Current().FindService<WindowSystem>()) system->UpdateWindows();
    }
    void OnDestroy() override {
        if (auto* system = World::Current().FindService<WindowSystem>()) system->Teardown();
    }
};

SceneObject* UIWindow::FindUIElement(std::string_view path) const {
    SceneObject* root = m_root.Get();
    // Without a root, as while loading or after the close, any path ends in the error log below.
    SceneObject* element = root ? root->Find(path).Get() : nullptr;
    if (!element) Log::Error(Format("The window {0} has no element '{1}'", m_name, path));
    return element;
}

void UIWindow::LogMissingComponent(std::string_view path) const {
    Log::Error(Format("The element '{0}' of the window {1} lacks the component asked for", path, m_name));
}

UIWindow* OpenWindowOperation::Window() const {
    // The weak pointer keeps no window alive. Once the system drops its entry this gives null,
    // apart from moments when a running load or update still shares the window.
    auto window = m_window.lock();
    return window && m_error.empty() ? window.get() : nullptr;
}

WindowSystem::WindowSystem() = default;

WindowSystem::~WindowSystem() = default;

SceneObject& WindowSystem::Root() {
    // When the handle no longer gives an object, a new root is made.
    if (SceneObject* root = m_root.Get()) return *root;
    auto root = SceneObject::Create("UIRoot", TransformKind::RectTransform);
    root->DontDestroyOnLoad();
    root->AddComponent<ui::Canvas>();
    root->AddComponent<WindowSystemDriver>();
    m_root = root;
    return *root;
}

UIWindow* WindowSystem::Find(std::type_index type) const {
    for (const Entry& e : m_windows)
        if (e.type == type) return e.window.get();
    return nullptr;
}

WindowSystem::Entry* WindowSystem::FindEntry(std::type_index type) {
    for (Entry& e : m_windows)
        if (e.type == type) return &e;
    return nullptr;
}

std::shared_ptr<OpenWindowOperation> WindowSystem::Open(std::type_index type, const std::string& location,
                                                        std::shared_ptr<UIWindow> (*make)()) {
    if (Entry* existing = FindEntry(type)) {
        if (existing->window->IsPrepared()) {
            Guarded(*existing->window, [&] { existing->window->OnRefresh(); });
            auto done = std::make_shared<OpenWindowOperation>();
            done->m_window = existing->window;
            done->m_done = true;
            return done;
        }
        // Both callers share the first load's operation; the second location is ignored.
        return existing->operation;
    }
    auto operation = std::make_shared<OpenWindowOperation>();
    auto package = assets::AssetSystem::GetDefaultPackage();
    if (!package) {
        operation->m_done = true;
        operation->m_error = "There is no default package to load the window " + location + " from";
        Log::Error(operation->m_error);
        return operation;
    }
    Entry entry{type, make(), operation, nullptr};
    entry.window->m_name = location;
    operation->m_window = entry.window;
    entry.handle = package->LoadAssetAsync<assets::DocumentAsset>(location);
    // A copy of its own, because the entry is moved into the list on the next line.
    auto handle = entry.handle;
    // Listed before the callback is set, since Loaded looks the entry up by class and gives up
    // without one.
    m_windows.push_back(std::move(entry));
    Root();
    // The handle calls back once, not after a release (a close while loading releases it).
    handle->Completed(
        [this, type, weak = std::weak_ptr<OpenWindowOperation>(operation)](assets::AssetHandle&) {
            // The operation is held weakly here; the entry keeps it alive while the window is
            // listed.
            if (auto op = weak.lock()) Loaded(type, op);
        });
    return operation;
}

void WindowSystem::Loaded(std::type_index type, const std::shared_ptr<OpenWindowOperation>& operation) {
    Entry* entry = FindEntry(type);
    // A class closed and opened again has a new operation, so a late load for the old one stops
    // here.
    if (!entry || entry->operation != operation || entry->window->IsPrepared()) return;
    // Shared here so that the window outlives its entry when a hook closes it or the load fails.
    std::shared_ptr<UIWindow> window = entry->window;
    auto fail = [&](std::string error) {
        Log::Error(Format("The window {0} could not be opened: {1}", window->WindowName(), error));
        operation->m_error = std::move(error);
        operation->m_done = true;
        if (Entry* e = FindEntry(type)) {
            if (e->handle) e->handle->Release();
            // With the entry gone, the class can be opened afresh.
            std::erase_if(m_windows, [&](const Entry& x) { return x.type == type; });
        }
    };
    auto document = entry->handle->GetAssetObject<assets::DocumentAsset>();
    if (!document)
        return fail(entry->handle->LastError().empty() ? "not a template" : entry->handle->LastError());
    try {
        Template original = LoadTemplate(*document);
        auto copy = Instantiate(*original, &Root());
        copy->SetName(original->Name());
        copy->GetTransform().SetAsLastSibling();
        window->m_root = copy;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // Set before OnCreate, so that a close from inside the hook runs OnDestroy instead of
    // reporting a cancelled load.
    window->m_prepared = true;
    Guarded(*window, [&] { window->OnCreate(); });
    // OnCreate may have closed it.
    if (FindEntry(type) && FindEntry(type)->window == window) Guarded(*window, [&] { window->OnRefresh(); });
    // A hook that threw or closed the window does not fail the operation; it ends without an
    // error.
    operation->m_done = true;
}

void WindowSystem::Close(std::type_index type) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->type != type) continue;
        Entry entry = std::move(*it);
        // Out of the list before OnDestroy runs, so a hook that opens this class again gets a new
        // window, and one that closes it again finds nothing.
        m_windows.erase(it);
        Destroy(std::move(entry));
        return;
    }
}

void WindowSystem::Destroy(Entry entry) {
    if (!entry.window->IsPrepared()) {
        entry.operation->m_error = "The window " + entry.window->WindowName() + " was closed while it loaded";
        entry.operation->m_done = true;
    } else {
        Guarded(*entry.window, [&] { entry.window->OnDestroy(); });
        entry.window->m_prepared = false;
    }
    // The namespace is spelt out because the member function of the same name hides the free one.
    if (SceneObject* root = entry.window->m_root.Get()) platform::Destroy(root);
    entry.window->m_root = nullptr;
    if (entry.handle) entry.handle->Release();
}

void WindowSystem::CloseAll() {
    auto* system = World::Current().FindService<WindowSystem>();
    if (!system) return;
    // The list is looked at anew each round, so windows opened by an OnDestroy hook are closed
    // too.
    while (!system->m_windows.empty()) {
        Entry entry = std::move(system->m_windows.back());
        system->m_windows.pop_back();
        system->Destroy(std::move(entry));
    }
}

void WindowSystem::UpdateWindows() {
    // By index: a hook may open or close windows; one opened now is updated from the next frame on.
    const size_t count = m_windows.size();
    for (size_t i = 0; i < count && i < m_windows.size(); ++i) {
        std::shared_ptr<UIWindow> window = m_windows[i].window;
        if (window->IsPrepared()) Guarded(*window, [&] { window->OnUpdate(); });
        // If A of A, B, C closes itself at index 0, B moves to 0. The unsigned index wraps here
        // and the loop's increment brings it back to 0, so B still gets its update.
        if (i < m_windows.size() && m_windows[i].window != window) --i;  // closed itself: the next moved here
    }
}

void WindowSystem::Teardown() {
    // Returns at once when a hook run by CloseAll leads back here.
    if (m_tearingDown) return;
    m_tearingDown = true;
    CloseAll();
    // Forgotten, so that the next Root call makes a new one.
    m_root = nullptr;
    m_tearingDown = false;
}

}  // namespace kavo::platform::gameframework
