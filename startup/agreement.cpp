/*
 * Runs a one-question exchange with the Android activity. Start sends the object's name out, and
 * ReceiveHostMessage takes the reply and passes it to onAgreementSuccess. Nothing here waits
 * between the two, so the reply may come at any later time.
 */
#include "startup/agreement.h"

#include "platform/core/errors.h"
#include "platform/document/field_codecs.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void Agreement::DescribeFields(platform::FieldList<Agreement>& f) {
    f.Field("editor", &Agreement::editor);
}

void Agreement::Start() {
    // Comes before the editor check, so the object outlives scene loads in that mode too.
    if (auto* object = GetSceneObject()) object->DontDestroyOnLoad();
    if (editor) return;
    // Without a host (a desktop run with `editor` off) the answer can never come; say so and go on.
    auto host = platform::AndroidHost::Current();
    if (!host || !host->HasPlayerClass()) {
        platform::Log::Error("Agreement: no Android host; the agreement cannot be shown", this);
        return;
    }
    ao = host->CurrentActivity();
    if (!ao) {
        platform::Log::Error("Agreement: the Android host has no current activity", this);
        return;
    }
    try {
        ao->CallVoidMethod(kSetNameMethod, kSceneObjectName);
    } catch (const platform::AndroidHostError& e) {
        // A failed call is only logged: ao stays set and startup continues.
        platform::Log::Error("Agreement: " + DescribeException(e), this);
    }
}

void Agreement::onAgreementSuccess(const std::string& param) {
    if (param == kRefused) platform::Application::Quit();
}

bool Agreement::ReceiveHostMessage(std::string_view method, const std::string& argument) {
    // False tells the caller that this component did not handle the message.
    if (method != kAnswerMethod) return false;
    onAgreementSuccess(argument);
    return true;
}

KAVO_COMPONENT(Agreement, platform::Behaviour);

}  // namespace kavo
