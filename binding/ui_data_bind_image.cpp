/*
 * Turns a sprite name into a loaded sprite on an image and keeps account of the reference it
 * holds. OnValueChanged deals with an empty name at once and hands any other to ChangeSprite,
 * which waits its turn, releases the old sprite, loads the new one and shows it. ReleaseSprite
 * clears the held sprite and its name together, both between changes and on unbinding.
 */
#include "binding/ui_data_bind_image.h"

#include "foundation/async_lock_mgr.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/logger.h"
#include "foundation/ui_operation_helper.h"
#include "platform/assets/sprite.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/image.h"

namespace kavo {

void UIDataBindImage::DescribeFields(platform::FieldList<UIDataBindImage>& f) {
    f.Field("m_Image", &UIDataBindImage::m_Image)
        .Field("m_SetNativeSize", &UIDataBindImage::m_SetNativeSize)
        .Field("m_ChangeEnabled", &UIDataBindImage::m_ChangeEnabled);
}

KAVO_COMPONENT(UIDataBindImage, UIDataBindSelectBase);

using platform::ui::Image;

void UIDataBindImage::OnValueChanged() {
    if (!UIOperationHelper::IsPlaying() || !IsAlive()) return;
    if (!TakeOwn(m_Image)) return;
    const UIDataText name = GetFirstValue<UIDataText>(std::nullopt);
    if (!name || name->empty()) {
        // The held sprite and its name stay, so a return to the same name takes the short path in
        // ChangeSprite.
        SetImageEnabled(false);
        return;
    }
    ChangeSprite(*name).Forget();
}

void UIDataBindImage::OnRefreshData() {
    Image* image = TakeOwn(m_Image);
    if (image && !m_ChangeEnabled && !image->Enabled())
        Logger::LogError(Name() + " 当前禁止修改Enabled 且当前处于隐藏状态 可能会出现问题 请检查");
}

void UIDataBindImage::UnBindData() {
    UIDataBindSelectBase::UnBindData();
    if (UIOperationHelper::IsPlaying()) ReleaseSprite();
}

// The name is taken by value because the coroutine outlives the caller's local text; a reference
// would dangle after the first suspension.
Task<void> UIDataBindImage::ChangeSprite(std::string name) {
    const auto self = SharedAs<UIDataBindImage>();  // the memory stays while the change runs
    AsyncLockGuard lock;
    // Without the singleton registry (set up at boot) the changes run unordered rather than not at all.
    if (const auto locks = AsyncLockMgr::Inst())
        lock = co_await locks->Wait(static_cast<int64_t>(InstanceId()), -1);
    if (!IsAlive()) co_return;
    // Compared after the lock is taken, so it sees what the previous change left. For requests A,
    // B, A the third finds B and loads A again.
    if (name == m_LastSpriteName) {
        Image* image = m_Image.Get();
        SetImageEnabled(image && image->Sprite());
        co_return;
    }
    // This also clears the name, so after a failed load a repeat of the same name tries again
    // instead of matching.
    ReleaseSprite();
    std::shared_ptr<platform::assets::Sprite> sprite =
        co_await KAVOLoadHelper::LoadAssetAsync<platform::assets::Sprite>(name);
    if (!sprite) {
        Logger::LogError("没有这个资源 图片无法加载 请检查 " + name);
        if (IsAlive()) SetImageEnabled(false);
        co_return;
    }
    Image* image = IsAlive() ? m_Image.Get() : nullptr;
    if (!image) {
        // The loaded reference has not reached m_LastSprite, so ReleaseSprite would never give it
        // back; it has to be released here.
        KAVOLoadHelper::Release(sprite);
        Logger::LogError(name + " 加载过程中 对象被摧毁了 sceneObject == null || m_Image == null");
        co_return;
    }
    m_LastSprite = sprite;
    image->SetSprite(sprite);
    if (m_SetNativeSize)
        if (platform::RectTransform* rect = image->GetSceneObject()->GetRectTransform())
            rect->SetSizeDelta(sprite->PixelSize());
    SetImageEnabled(true);
    m_LastSpriteName = name;
}

void UIDataBindImage::SetImageEnabled(bool enabled) {
    if (!m_ChangeEnabled) return;
    if (Image* image = m_Image.Get()) image->SetEnabled(enabled);
}

void UIDataBindImage::ReleaseSprite() {
    // A repeated call finds no sprite and releases nothing, so unbinding after a failed load does
    // not release twice.
    if (m_LastSprite) KAVOLoadHelper::Release(m_LastSprite);
    m_LastSprite.reset();
    m_LastSpriteName.clear();
}

}  // namespace kavo
