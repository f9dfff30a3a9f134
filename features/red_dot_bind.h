// The badge of one red-dot key, placed on the badge object in a template: the object is active exactly
// while the key's visible count is above 0, and the optional rich-text label shows the count.
//
// On wake it subscribes through RedDotMgr::Inst() (so the badge is set at once); a bind that wakes before
// the manager is initialised stays unsubscribed. On destroy it unsubscribes, but never makes a manager:
// nothing during shutdown, and nothing when no instance exists.
//
// Document fields: "m_Text" (a reference to a RichText, or null) and "m_Key" (the key's number as text, or
// "None").
#pragma once

#include "features/red_dot_key.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

namespace kavo {

class RedDotBind : public platform::Behaviour {
  public:
    ERedDotKeyType Key() const { return m_Key; }
    bool Show() const { return m_Show; }
    int Count() const { return m_Count; }

    // For a badge built in code: before the component wakes.
    void Configure(ERedDotKeyType key, platform::Handle<platform::ui::RichText> text);

    void Awake() override;
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<RedDotBind>& f);

  private:
    void OnRedDotChanged(int count);
    void Refresh();

    platform::Handle<platform::ui::RichText> m_Text;
    ERedDotKeyType m_Key = ERedDotKeyType::None;
    bool m_Show = false;
    int m_Count = 0;
};

}  // namespace kavo
