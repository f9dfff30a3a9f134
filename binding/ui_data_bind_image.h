// The image bind: shows the sprite named by its datum on an image of its own object, loaded through
// KAVOLoadHelper and held (one reference) until the name changes, the bind unbinds or a load fails.
//
// A change starts an asynchronous sprite change: changes of one bind wait for each other on the keyed lock
// of the bind's instance id, so the last requested name is the one shown. The change keeps the bind's
// memory across its awaits and checks after each that the bind is still alive; the lock is given back on
// every path. The same name again only enables the image; an empty name disables it. Enabling and
// disabling happen only with m_ChangeEnabled set. Nothing happens outside play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binding/ui_data_bind.h"
#include "platform/async/task.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"

namespace kavo {

namespace platform {
namespace assets {
class Sprite;
}
namespace ui {
class Image;
}
}  // namespace platform

class UIDataBindImage : public UIDataBindSelectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindImage>& f);
    platform::Handle<platform::ui::Image> GetImage() const { return m_Image; }
    void SetImage(platform::Handle<platform::ui::Image> image) { m_Image = std::move(image); }
    bool SetNativeSize() const { return m_SetNativeSize; }
    void SetSetNativeSize(bool value) { m_SetNativeSize = value; }
    bool ChangeEnabled() const { return m_ChangeEnabled; }
    void SetChangeEnabled(bool value) { m_ChangeEnabled = value; }
    // The sprite held and its name (empty when none).
    const std::string& LastSpriteName() const { return m_LastSpriteName; }
    const std::shared_ptr<platform::assets::Sprite>& LastSprite() const { return m_LastSprite; }

    int32_t Mask() const override { return 0x2; }
    int32_t SelectMax() const override { return 1; }
    void OnValueChanged() override;

  protected:
    void OnRefreshData() override;
    void UnBindData() override;

  private:
    Task<void> ChangeSprite(std::string name);
    void SetImageEnabled(bool enabled);
    void ReleaseSprite();

    platform::Handle<platform::ui::Image> m_Image;
    bool m_SetNativeSize = false;
    bool m_ChangeEnabled = true;
    std::string m_LastSpriteName;
    std::shared_ptr<platform::assets::Sprite> m_LastSprite;
};

}  // namespace kavo
