// The game framework's window system: interface windows opened by template and closed by class, under one
// root.
//
//   class UIHomeWindow : public UIWindow { void OnCreate() override; ... };
//   auto op = WindowSystem::OpenWindowAsync<UIHomeWindow>("UIHome");   // co_await WaitForOperation(op)
//   WindowSystem::CloseWindow<UIHomeWindow>();
//
// One window per class. Opening a class that is not open starts the asynchronous load of the template from
// the asset system's default package; when it is loaded the template is copied under the root, then the
// window's OnCreate and OnRefresh run and the operation completes. Opening a class that is already open
// runs OnRefresh again (the operation is complete at once); opening one that is still loading gives the
// load's operation. A template that cannot be loaded logs an error, and the operation fails.
//
// Closing a class runs OnDestroy, destroys the window's objects and releases the template's handle; closing
// one still loading cancels it (its operation fails, no hook runs); closing what is not open does nothing.
// OnUpdate runs once a frame (Update hooks phase) for every open window, in the order they were opened.
//
// The root "UIRoot" is a screen-space overlay canvas, kept across scene loads, made with the first window;
// each new window is placed in front of the others. A hook's exception is logged and the system goes on. The
// world's teardown closes every window (their OnDestroy hooks run). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/ref_object.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::assets {
class AssetHandle;
}

namespace kavo::platform::gameframework {

class WindowSystem;

// A window: the hooks and the copy of its template.
class UIWindow {
  public:
    virtual ~UIWindow() = default;

    // Once, after the template is copied under the root.
    virtual void OnCreate() {}
    // After OnCreate, and each time the window is opened again.
    virtual void OnRefresh() {}
    // Once a frame while open.
    virtual void OnUpdate() {}
    // When the window is closed (before its objects are destroyed).
    virtual void OnDestroy() {}

    // The template's location, as the window was opened.
    const std::string& WindowName() const { return m_name; }
    // The root of the window's objects (absent while loading and once closed).
    SceneObject* WindowRoot() const { return m_root.Get(); }
    // Loaded and created.
    bool IsPrepared() const { return m_prepared; }

    // The object at `path` below the window's root ("bg/info"), or null with an error log naming the window.
    SceneObject* FindUIElement(std::string_view path) const;
    // A component of type T on that object, or null with an error log.
    template <class T>
    T* GetUIComponent(std::string_view path) const {
        SceneObject* element = FindUIElement(path);
        if (!element) return nullptr;
        T* component = element->GetComponent<T>().Get();
        if (!component) LogMissingComponent(path);
        return component;
    }

  private:
    friend class WindowSystem;
    void LogMissingComponent(std::string_view path) const;
    std::string m_name;
    Handle<SceneObject> m_root;
    bool m_prepared = false;
};

// The progress of an open: done when the window is created or the open failed.
class OpenWindowOperation : public RefObject {
  public:
    bool IsDone() const { return m_done; }
    bool Succeeded() const { return m_done && m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // The window while it is open (null once it failed or was closed).
    UIWindow* Window() const;

  private:
    friend class WindowSystem;
    std::weak_ptr<UIWindow> m_window;
    bool m_done = false;
    std::string m_error;
};

class WindowSystem final : public WorldService {
  public:
    WindowSystem();
    ~WindowSystem() override;
    static WindowSystem& Current() { return World::Current().Service<WindowSystem>(); }

    template <class T>
    static std::shared_ptr<OpenWindowOperation> OpenWindowAsync(const std::string& location) {
        static_assert(std::is_base_of_v<UIWindow, T>, "a window derives from UIWindow");
        return Current().Open(typeid(T), location,
                              [] { return std::shared_ptr<UIWindow>(std::make_shared<T>()); });
    }
    template <class T>
    static void CloseWindow() {
        if (auto* system = World::Current().FindService<WindowSystem>()) system->Close(typeid(T));
    }
    // The window of class T while it is open or loading, else null.
    template <class T>
    static T* GetWindow() {
        auto* system = World::Current().FindService<WindowSystem>();
        return system ? static_cast<T*>(system->Find(typeid(T))) : nullptr;
    }
    template <class T>
    static bool HasWindow() {
        return GetWindow<T>() != nullptr;
    }
    // Closes every window, the newest first.
    static void CloseAll();

    // The root of every window (made on first use).
    SceneObject& Root();
    // Open or loading windows, in the order they were opened.
    size_t WindowCount() const { return m_windows.size(); }

    // The frame's update hooks (the root's component calls it).
    void UpdateWindows();

  private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<UIWindow> window;
        std::shared_ptr<OpenWindowOperation> operation;
        std::shared_ptr<assets::AssetHandle> handle;
    };
    std::shared_ptr<OpenWindowOperation> Open(std::type_index type, const std::string& location,
                                              std::shared_ptr<UIWindow> (*make)());
    void Close(std::type_index type);
    UIWindow* Find(std::type_index type) const;
    Entry* FindEntry(std::type_index type);
    void Loaded(std::type_index type, const std::shared_ptr<OpenWindowOperation>& operation);
    void Destroy(Entry entry);
    void Teardown();

    std::vector<Entry> m_windows;
    Handle<SceneObject> m_root;
    bool m_tearingDown = false;
    friend class WindowSystemDriver;
};

}  // namespace kavo::platform::gameframework
