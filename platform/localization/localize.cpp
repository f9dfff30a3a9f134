/*
 * Ties a text label to a translation term: enabling registers the element with LocalizationManager
 * and labels it at once, and disabling only unregisters it, leaving the text as it is.
 */
#include "platform/localization/localize.h"

#include "platform/document/field_codecs.h"
#include "platform/localization/localization_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"

namespace kavo::platform::localization {

void Localize::DescribeFields(FieldList<Localize>& f) {
    f.Field("mTerm", &Localize::mTerm);
}

void Localize::SetTerm(std::string term) {
    mTerm = std::move(term);
    // While disabled the term is only stored; OnEnable applies it later.
    if (IsActiveAndEnabled()) OnLocalize();
}

bool Localize::OnLocalize() {
    auto text = LocalizationManager::GetTranslation(mTerm);
    if (!text) return false;
    Handle<ui::TextBase> label = GetSceneObject()->GetComponent<ui::TextBase>();
    if (!label) return false;
    label->SetText(std::move(*text));
    return true;
}

void Localize::OnEnable() {
    LocalizationManager::AddLocalize(this);
    OnLocalize();
}

void Localize::OnDisable() {
    LocalizationManager::RemoveLocalize(this);
}

KAVO_COMPONENT(Localize, Behaviour);

}  // namespace kavo::platform::localization
