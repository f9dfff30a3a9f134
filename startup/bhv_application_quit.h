// Shuts the asset system down when the application quits (every package and its operations end). Its
// object is kept across scene loads.
#pragma once

#include "platform/engine/application.h"
#include "platform/scene/component.h"

namespace kavo {

class BhvApplicationQuit : public platform::Behaviour {
  public:
    void Awake() override;
    void OnDestroy() override;

  private:
    void OnApplicationQuit();

    Subscription m_quitting;
};

}  // namespace kavo
