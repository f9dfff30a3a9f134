/*
 * Closes a view by awaiting the shared close sequence and then calling OnClose; the form without a
 * wait starts the same coroutine and drops its task.
 */
#include "panels/base_view.h"

namespace kavo {

void BaseView::Close(bool tween, bool) {
    CloseAsync(tween).Forget();
}

Task<void> BaseView::CloseAsync(bool tween) {
    auto keep = weak_from_this().lock();
    co_await InternalOnWindowCloseTween(tween);
    OnClose();
}

std::string_view BaseView::PlainOpenRefusal() const {
    return "当前View 有其他IOpen 接口 需要参数传入 不允许直接调用Open";
}

KAVO_TYPE(BaseView, BaseWindow, IKAVOView);
KAVO_ENUM(EViewWindowType, View, Popup);
KAVO_ENUM(EViewStackOption, None, Visible, VisibleTween);

}  // namespace kavo
