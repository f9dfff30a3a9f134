/*
 * Ties the end of the asset system to the application's quitting event, through a subscription
 * held from Awake to OnDestroy.
 */
#include "startup/bhv_application_quit.h"

#include "platform/assets/asset_system.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void BhvApplicationQuit::Awake() {
    if (auto* object = GetSceneObject()) object->DontDestroyOnLoad();
    if (!m_quitting)
        m_quitting = platform::Application::SubscribeQuitting(
            Delegate<void()>(this, &BhvApplicationQuit::OnApplicationQuit));
}

void BhvApplicationQuit::OnDestroy() {
    // The delegate points at this object, so the subscription must not outlive it.
    m_quitting.Reset();
}

void BhvApplicationQuit::OnApplicationQuit() {
    platform::assets::AssetSystem::Destroy();
}

KAVO_COMPONENT(BhvApplicationQuit, platform::Behaviour);

}  // namespace kavo
