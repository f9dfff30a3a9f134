// The user agreement's link to the Android host. When it starts, the component keeps its object across
// scene loads and hands the host activity the name of that object ("Agreement"); the host later sends the
// user's answer to it as "onAgreementSuccess". "failed" quits the application; any other answer does
// nothing. The agreement gates nothing else: the game goes on starting while the host asks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/android/android_host.h"
#include "platform/android/host_messages.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo {

class Agreement : public platform::Behaviour, public platform::IHostMessageReceiver {
  public:
    // The object name handed to the host; the scene object must carry it.
    static constexpr const char* kSceneObjectName = "Agreement";
    static constexpr const char* kSetNameMethod = "setEngineSceneObjectName";
    static constexpr const char* kAnswerMethod = "onAgreementSuccess";
    static constexpr const char* kRefused = "failed";

    // Set in the scene: true skips every call to the host (running without the Android host).
    bool editor = false;
    // The host activity, kept after the start step; empty with `editor`, and when there is no host.
    std::shared_ptr<platform::AndroidActivity> ao;

    // The host's answer: exactly "failed" quits the application at once.
    void onAgreementSuccess(const std::string& param);

    void Start() override;
    bool ReceiveHostMessage(std::string_view method, const std::string& argument) override;

    static void DescribeFields(platform::FieldList<Agreement>& f);
};

}  // namespace kavo
