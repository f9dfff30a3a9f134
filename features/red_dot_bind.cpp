#include "features/red_dot_bind.h"

#include <string>

#include "features/red_dot_mgr.h"
#include "foundation/singleton_mgr.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

namespace {
RedDotData::Callback Handler(RedDotBind& bind, void (RedDotBind::*method)(int)) {
    // Weak: a subscription left behind at shutdown must not reach a freed component.
    return RedDotData::Callback::Weak(bind.SharedAs<RedDotBind>(), method);
}
}  // namespace

void RedDotBind::DescribeFields(platform::FieldList<RedDotBind>& f) {
    f.Field("m_Text", &RedDotBind::m_Text).Field("m_Key", &RedDotBind::m_Key);
}

void RedDotBind::Configure(ERedDotKeyType key, platform::Handle<platform::ui::RichText> text) {
    m_Key = key;
    m_Text = std::move(text);
}

void RedDotBind::Awake() {
    if (auto mgr = RedDotMgr::Inst()) mgr->AddChanged(m_Key, Handler(*this, &RedDotBind::OnRedDotChanged));
}

void RedDotBind::OnDestroy() {
    if (SingletonMgr::Disposing()) return;
    // Exist, not Inst: a manager disposed before this badge must not be replaced by an empty one.
    if (!RedDotMgr::Exist()) return;
    RedDotMgr::Inst()->RemoveChanged(m_Key, Handler(*this, &RedDotBind::OnRedDotChanged));
}

void RedDotBind::OnRedDotChanged(int count) {
    if (!IsAlive()) return;
    m_Show = count > 0;
    m_Count = count;
    Refresh();
}

void RedDotBind::Refresh() {
    GetSceneObject()->SetActive(m_Show);
    if (m_Text) m_Text->SetText(std::to_string(m_Count));
}

KAVO_COMPONENT(RedDotBind, platform::Behaviour);

}  // namespace kavo
