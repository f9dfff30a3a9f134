// Condition binds: one comparison per selected datum (UIDataBoolRef), joined with And or Or into one truth
// value that each subclass applies to something (an active flag, an enabled flag, an animation, a toggle).
//
// A comparison reads its datum and a reference value of the same kind: Bool compares equality, String
// ordinal equality only, Int and Float the five modes (Float's Equal is ConditionFloatEquals); other kinds
// are logged and answer false. The comparisons are kept in step with the selection by datum id after every
// binding: existing ones keep their order and authored settings, new ones come last with mode Equal and
// the kind's initial reference value.
//
// Timing: the first application runs at the end of binding, against the comparisons as restored, before
// the refresh brings them in step (the order of the bind base).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/ui_data.h"
#include "binding/ui_data_bind.h"

namespace kavo {

enum class UIBooleanLogic : int32_t { And = 0, Or = 1 };
enum class UICompareModeEnum : int32_t { Less = 0, LessEqual = 1, Equal = 2, Great = 3, GreatEqual = 4 };
enum class UITransitionModeEnum : int32_t { Instant = 0, Fade = 1, FadeIn = 2, FadeOut = 3 };

// One comparison of a datum with a reference value.
class UIDataBoolRef {
  public:
    UIDataBoolRef() = default;
    explicit UIDataBoolRef(std::shared_ptr<UIData> data) { Refresh(std::move(data)); }
    // As stored with a template.
    UIDataBoolRef(std::shared_ptr<UIData> data, UICompareModeEnum mode,
                  std::shared_ptr<UIDataValue> reference, bool reverse)
        : m_Data(std::move(data)),
          m_CompareMode(mode),
          m_ReferenceData(std::move(reference)),
          m_Reverse(reverse) {
        if (m_Data) m_DataName = m_Data->Name();
    }

    const std::shared_ptr<UIData>& Data() const { return m_Data; }
    const std::string& DataName() const { return m_DataName; }
    UICompareModeEnum CompareMode() const { return m_CompareMode; }
    void SetCompareMode(UICompareModeEnum mode) { m_CompareMode = mode; }
    const std::shared_ptr<UIDataValue>& ReferenceData() const { return m_ReferenceData; }
    bool Reverse() const { return m_Reverse; }
    void SetReverse(bool reverse) { m_Reverse = reverse; }

    // Points the comparison at `data`: Bool and String force mode Equal; a reference value that is absent
    // or of another kind becomes a fresh value of the datum's kind.
    void Refresh(std::shared_ptr<UIData> data);
    bool GetResult() const;

    static void DescribeFields(platform::FieldList<UIDataBoolRef>& f);
    friend bool operator==(const UIDataBoolRef&, const UIDataBoolRef&) = default;

  private:
    std::shared_ptr<UIData> m_Data;
    std::string m_DataName;
    UICompareModeEnum m_CompareMode = UICompareModeEnum::Equal;
    std::shared_ptr<UIDataValue> m_ReferenceData;
    bool m_Reverse = false;
};

class UIDataBindBool : public UIDataBindSelectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindBool>& f);
    UIBooleanLogic BooleanLogic() const { return m_BooleanLogic; }
    void SetBooleanLogic(UIBooleanLogic logic) { m_BooleanLogic = logic; }
    const std::vector<UIDataBoolRef>& Datas() const { return m_Datas; }
    // Authoring (documents and code that builds a template).
    std::vector<UIDataBoolRef>& EditDatas() { return m_Datas; }

    int32_t Mask() const override { return 0xF; }

  protected:
    void OnRefreshData() override;
    // The joined result: false without comparisons; And and Or stop at the first deciding comparison.
    bool GetResult() const;

    UIBooleanLogic m_BooleanLogic = UIBooleanLogic::And;
    std::vector<UIDataBoolRef> m_Datas;
};

}  // namespace kavo
