// A localised text: while enabled it shows its term's translation in the current language on the text
// label of its own object, and takes it again whenever the current language is set. Without a
// translation (an unknown term, no current language) the label keeps its text.
//
// Document field: "mTerm".
#pragma once

#include <string>

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform::localization {

class Localize : public Behaviour {
  public:
    const std::string& Term() const { return mTerm; }
    // Relabels at once while enabled.
    void SetTerm(std::string term);

    // Writes the translation into the label; false when there was none to write.
    bool OnLocalize();

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Localize>& f);

  private:
    std::string mTerm;
};

}  // namespace kavo::platform::localization
