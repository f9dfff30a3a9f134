// The binding record of one interface template: its package and resource names and the generated classes
// that drive it. The downloaded module generates one per template and hands them all over through
// UIBindHelper::InternalGameGetUIBindVoFunc.
#pragma once

#include <string>

#include "platform/core/type_registry.h"

namespace kavo {

struct UIBindVo {
    // The framework base the generated code derives from (BasePanel, BaseView, BaseComponent or another
    // UIBase subclass).
    const TypeInfo* CodeType = nullptr;
    // The generated base class.
    const TypeInfo* BaseType = nullptr;
    // The class made for the template (a UIBase subclass with a parameterless factory).
    const TypeInfo* CreatorType = nullptr;
    std::string PkgName;
    // For a panel also the panel's name.
    std::string ResName;

    friend bool operator==(const UIBindVo&, const UIBindVo&) = default;
};

}  // namespace kavo
