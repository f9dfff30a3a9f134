/*
 * Evaluates conditions over bound data. Refresh pairs a datum with a reference value of its kind,
 * UIDataBoolRef::GetResult compares the two and applies the reversal, and
 * UIDataBindBool::GetResult folds the answers with the chosen logic. No answer is cached, so each
 * call reads the values the data hold at that moment.
 */
#include "binding/ui_data_bind_bool.h"

#include "binding/ui_data_helper.h"
#include "foundation/logger.h"
#include "platform/core/format.h"
#include "platform/document/field_codecs.h"

namespace kavo {

KAVO_ENUM(UIBooleanLogic, And, Or);
KAVO_ENUM(UICompareModeEnum, Less, LessEqual, Equal, Great, GreatEqual);
KAVO_ENUM(UITransitionModeEnum, Instant, Fade, FadeIn, FadeOut);
KAVO_COMPONENT(UIDataBindBool, UIDataBindSelectBase);

void UIDataBoolRef::DescribeFields(platform::FieldList<UIDataBoolRef>& f) {
    f.Field("m_Data", &UIDataBoolRef::m_Data)
        .Field("m_DataName", &UIDataBoolRef::m_DataName)
        .Field("m_CompareMode", &UIDataBoolRef::m_CompareMode)
        .Field("m_ReferenceData", &UIDataBoolRef::m_ReferenceData)
        .Field("m_Reverse", &UIDataBoolRef::m_Reverse);
}

void UIDataBindBool::DescribeFields(platform::FieldList<UIDataBindBool>& f) {
    f.Field("m_BooleanLogic", &UIDataBindBool::m_BooleanLogic).Field("m_Datas", &UIDataBindBool::m_Datas);
}

namespace {

// The five modes on two numbers; false (logged) for a mode outside them. Float's Equal is approximate.
template <class N>
bool CompareNumbers(UICompareModeEnum mode, N d, N r) {
    switch (mode) {
        case UICompareModeEnum::Less:
            return d < r;
        case UICompareModeEnum::LessEqual:
            return d <= r;
        case UICompareModeEnum::Equal:
            // Only Equal is approximate for floats. LessEqual and GreatEqual stay exact, so a d a
            // hair above r can pass Equal and still fail LessEqual.
            if constexpr (std::is_same_v<N, float>) {
                return ConditionFloatEquals(d, r);
            } else {
                return d == r;
            }
        case UICompareModeEnum::Great:
            return d > r;
        case UICompareModeEnum::GreatEqual:
            return d >= r;
    }
    Logger::LogError(Format("不可能有其他类型 不允许扩展 {0}", EnumName(mode)));
    return false;
}

}  // namespace

void UIDataBoolRef::Refresh(std::shared_ptr<UIData> data) {
    m_Data = std::move(data);
    // A null datum leaves the last name, mode and reference value in place.
    if (!m_Data) return;
    m_DataName = m_Data->Name();
    const std::shared_ptr<UIDataValue>& value = m_Data->DataValue();
    // Without a value the kind is unknown, so only the name has been updated.
    if (!value) return;
    const EUIBindDataType kind = value->UIBindDataType();
    // GetResult ignores the mode for Bool and rejects anything but Equal for String, so the stored
    // mode is brought in line with that.
    if (kind == EUIBindDataType::Bool || kind == EUIBindDataType::String)
        m_CompareMode = UICompareModeEnum::Equal;
    // A reference of the right kind is kept: an Int comparison against 5 keeps its 5 when moved to
    // another Int datum.
    if (!m_ReferenceData || m_ReferenceData->UIBindDataType() != kind)
        m_ReferenceData = UIDataHelper::GetNewDataValue(kind);
}

bool UIDataBoolRef::GetResult() const {
    if (!m_Data || !m_Data->DataValue() || !m_ReferenceData) return false;
    const UIDataValue& d = *m_Data->DataValue();
    const UIDataValue& r = *m_ReferenceData;
    bool taken = false;
    // The datum alone picks the kind, and r is then read as that same kind. Refresh is what makes
    // the two agree.
    switch (d.UIBindDataType()) {
        case EUIBindDataType::Bool:
            taken = UIDataHelper::GetValue<bool>(d) == UIDataHelper::GetValue<bool>(r);
            break;
        case EUIBindDataType::String:
            if (m_CompareMode == UICompareModeEnum::Equal) {
                taken = UIDataHelper::GetValue<UIDataText>(d) == UIDataHelper::GetValue<UIDataText>(r);
            } else {
                Logger::LogError("String 的 bool 比较只支持 == 取反就是 != 不支持其他");
            }
            break;
        case EUIBindDataType::Int:
            taken = CompareNumbers(m_CompareMode, UIDataHelper::GetValue<int32_t>(d),
                                   UIDataHelper::GetValue<int32_t>(r));
            break;
        case EUIBindDataType::Float:
            taken = CompareNumbers(m_CompareMode, UIDataHelper::GetValue<float>(d),
                                   UIDataHelper::GetValue<float>(r));
            break;
        default:
            Logger::LogError(Format("类型比较 不支持这个类型 {0}", EnumName(d.UIBindDataType())));
            // Returns at once, so m_Reverse does not turn an unsupported kind into true; missing
            // data above answers false in the same way.
            return false;
    }
    // With Less, 3 against 5 gives true, and reversed gives false, the same answer as GreatEqual.
    return m_Reverse ? !taken : taken;
}

bool UIDataBindBool::GetResult() const {
    // And starts from true, so without this check an empty list would count as a condition that
    // holds.
    if (m_Datas.empty()) return false;
    switch (m_BooleanLogic) {
        case UIBooleanLogic::And: {
            bool result = true;
            for (const UIDataBoolRef& ref : m_Datas) {
                // Tested before each evaluation: for true, false, true the third comparison is
                // never evaluated.
                if (!result) break;
                result = ref.GetResult();
            }
            return result;
        }
        case UIBooleanLogic::Or: {
            bool result = false;
            for (const UIDataBoolRef& ref : m_Datas) {
                if (result) break;
                result = ref.GetResult();
            }
            return result;
        }
    }
    Logger::LogError(Format("没有其他逻辑 也不允许有其他逻辑 {0}", EnumName(m_BooleanLogic)));
    return false;
}

// Subclasses that override this call it first, since their comparisons follow the selection only
// through this step.
void UIDataBindBool::OnRefreshData() {
    KeepInStep(m_Datas);
}

}  // namespace kavo
