/*
 * Creates events from run-time kind lists, and compares kind lists or turns them into text. An
 * event carries two lists: the signature, which the typed templates check before they subscribe,
 * unsubscribe or raise, and the public list, which the comparisons and message texts read.
 * CreatorUIEventBase fills both, and LogMismatch reports a call whose types fail the signature
 * check.
 */
#include "binding/ui_event_base_helper.h"

#include "foundation/logger.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"

namespace kavo {

void UIEventBaseHelper::LogMismatch(std::string_view action, const UIEventBase& self,
                                    const std::vector<std::string>& callTypes) {
    std::string text(action);
    text += self.EventName();
    if (callTypes.empty()) {
        text += " 参数不一致 请使用: ";
    } else {
        text += " 参数不一致 -- 当前使用参数: ";
        for (size_t i = 0; i < callTypes.size(); ++i) {
            if (i > 0) text += ' ';
            text += callTypes[i];
        }
        text += " 请使用: ";
    }
    // The expected kinds come from the public list, not from the signature that the check
    // compared.
    text += GetAllParamTypeTips(&self.AllEventParamType());
    Logger::LogError(text);
}

std::shared_ptr<UIEventBase> UIEventBaseHelper::CreatorUIEventBase(
    std::string name, const std::vector<EUIEventParamType>& paramList) {
    const size_t n = paramList.size();
    if (n > static_cast<size_t>(UIEventBase::kMaxParams)) {
        Logger::LogError("最高支持5个参数 如果还想支持就自己扩展 {0}", static_cast<int64_t>(n));
        Logger::LogError(name + " 动态创建泛型事件 失败 请检查原因");
        return nullptr;
    }
    // Built apart from paramList, so that a replaced kind changes only what the event is raised
    // with.
    std::vector<EUIEventParamType> signature;
    signature.reserve(n);
    for (EUIEventParamType kind : paramList) {
        // A kind outside the table stands for Int's type, after the error GetParamType logs.
        const bool known = &UIEventParamTypeHelper::GetParamType(kind) != &TypeOf<int32_t>();
        // Int itself also compares as not known, but its replacement is Int again: {String, Int}
        // stays {String, Int}.
        signature.push_back(known ? kind : EUIEventParamType::Int);
    }
    // The name is copied, not moved, because the error below still needs it.
    std::shared_ptr<UIEventBase> event = UIEventBase::Create(signature, name);
    if (!event) {
        Logger::LogError(name + " 动态创建泛型事件 失败 请检查原因");
        return nullptr;
    }
    // Create leaves the public list empty; this stores the kinds as the caller gave them,
    // including one that the signature replaced with Int.
    event->RefreshAllEventParamType(paramList);
    return event;
}

bool UIEventBaseHelper::ParamEquals(const UIEventBase& self,
                                    const std::vector<EUIEventParamType>* targetParamList) {
    return ParamEquals(&self.AllEventParamType(), targetParamList);
}

bool UIEventBaseHelper::ParamEquals(const std::vector<EUIEventParamType>* self,
                                    const std::vector<EUIEventParamType>* target) {
    if (!self || !target) return false;
    // Order counts: {Int, String} does not equal {String, Int}.
    return *self == *target;
}

std::string UIEventBaseHelper::GetAllParamTypeTips(const std::vector<EUIEventParamType>* list) {
    if (!list) return {};
    std::string text = Format("参数个数:{0}", static_cast<int64_t>(list->size()));
    for (EUIEventParamType kind : *list)
        text += Format(" , {0}", EnumName(kind));
    return text;
}

std::string UIEventBaseHelper::GetAllParamTypeToString(const std::vector<EUIEventParamType>& list) {
    std::string text;
    for (EUIEventParamType kind : list)
        text += Format(" {0}", EnumName(kind));
    return text;
}

std::vector<std::string> UIEventBaseHelper::GetAllParamTypeToListString(
    const std::vector<EUIEventParamType>& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (EUIEventParamType kind : list)
        names.push_back(EnumName(kind));
    return names;
}

}  // namespace kavo
