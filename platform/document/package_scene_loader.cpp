/*
 * Turns a scene load request into an asynchronous operation over the current world's scene graph.
 * OnStart parses the request's document, registers it under its location, subscribes to the loaded
 * event and asks the graph to load. When the scene appears, the callback notes its id, and a later
 * OnUpdate settles the operation. A static registration hands the loader to the asset system at
 * host start and clears it at shutdown.
 */
#include "platform/document/package_scene_loader.h"

#include <exception>
#include <string>

#include "platform/assets/asset_system.h"
#include "platform/core/errors.h"
#include "platform/core/json_text.h"
#include "platform/document/document.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform {

namespace {

class SceneActivation final : public assets::AsyncOperationBase {
  public:
    explicit SceneActivation(assets::SceneLoadRequest request) : m_request(std::move(request)) {}

  protected:
    void OnStart() override {
        if (!m_request.document) return Fail("The scene " + m_request.location + " has no document");
        m_world = &World::Current();
        SceneGraph& graph = m_world->Scenes();
        try {
            RegisterSceneDocument(graph, m_request.location, ParseOrderedJson(m_request.document->Text()));
        } catch (const std::exception& e) {
            return Fail("The scene " + m_request.location + " was refused: " + DescribeException(e));
        }
        // Held weakly because the operation owns the subscription: a strong pointer in the
        // callback would form a cycle. Subscribing before LoadScene means that an event raised
        // during that call is caught too.
        std::weak_ptr<SceneActivation> self = SharedAs<SceneActivation>();
        const std::string name = m_request.location;
        m_loaded = graph.SubscribeSceneLoaded([self, name](Scene& scene, LoadSceneMode) {
            // The first scene of this name wins. Id 0 means "not built yet", so a later scene with
            // the same name cannot replace the noted one.
            if (auto op = self.lock(); op && scene.Name() == name && !op->m_scene) op->m_scene = scene.Id();
        });
        if (!graph.LoadScene(m_request.location, m_request.mode)) {
            m_loaded.Reset();
            Fail("The scene " + m_request.location + " could not be loaded");
        }
    }

    void OnUpdate() override {
        // The stored pointer may dangle by now, so it is compared before anything is read through
        // it.
        if (&World::Current() != m_world) return Fail("The world of the scene load is gone");
        if (!m_scene) return;
        m_loaded.Reset();
        const Scene& active = m_world->Scenes().ActiveScene();
        // An additive load succeeds as soon as its scene is built, whichever scene is active.
        if (m_request.mode == LoadSceneMode::Single && active.Id() != m_scene)
            return Fail("The scene " + m_request.location + " was replaced before it became active");
        SetProgress(1);
        Succeed();
    }

    // A scene is built by the frame loop, never inside this operation.
    void OnWaitForAsyncComplete() override { Fail("A scene load cannot complete synchronously"); }

    void OnAbort() override { m_loaded.Reset(); }

  private:
    assets::SceneLoadRequest m_request;
    World* m_world = nullptr;
    Subscription m_loaded;  // safe to drop after its world is gone
    int m_scene = 0;        // the id of the scene once built
};

}  // namespace

std::shared_ptr<assets::AsyncOperationBase> PackageSceneLoader::LoadScene(
    const assets::SceneLoadRequest& request) {
    return std::make_shared<SceneActivation>(request);
}

namespace {
const HostRegistration kSceneLoaders({"scene loaders",
                                      {"assets"},
                                      [](const HostConfig&) {
                                          assets::AssetSystem::SetSceneLoader(
                                              std::make_shared<PackageSceneLoader>());
                                      },
                                      [] { assets::AssetSystem::SetSceneLoader(nullptr); }});
}  // namespace

}  // namespace kavo::platform
