#include "startup/bhv_application_quit.h"

#include <utility>

#include "platform/assets/asset_system.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void BhvApplicationQuit::Awake() {
    if (auto* object = GetSceneObject()) object->DontDestroyOnLoad();
    if (m_quitting == 0)
        m_quitting = platform::Application::SubscribeQuitting([this] { OnApplicationQuit(); });
}

void BhvApplicationQuit::OnDestroy() {
    if (m_quitting != 0) platform::Application::UnsubscribeQuitting(std::exchange(m_quitting, 0));
}

void BhvApplicationQuit::OnApplicationQuit() {
    platform::assets::AssetSystem::Destroy();
}

KAVO_COMPONENT(BhvApplicationQuit, platform::Behaviour);

}  // namespace kavo
