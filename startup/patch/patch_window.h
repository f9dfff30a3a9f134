// The patch progress window of the scene "Main": a progress slider with file and size counters, a
// "loading" indicator, and message boxes with one OK button through which the user confirms the download
// or retries a failed step. It listens to the patch events and answers only with the user events of
// patch_events.h; it never calls the patch manager.
//
// Children it looks up when it wakes (the layout is free, the names are fixed):
//   UIWindow/Slider (Slider; hidden until the user confirms a download), with desc, files and kb (Text)
//   UIWindow/loading (shown until the user confirms a download)
//   UIWindow/MessgeBox (the hidden box template, spelled so), with txt_content (Text) and btn_ok (Button)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/gameframework/event_bus.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/slider.h"

namespace kavo {

class PatchWindow : public platform::Behaviour {
  public:
    PatchWindow();
    // One box: a copy of the template. Boxes are made on demand and never destroyed; a hidden one is
    // reused before a new one is made.
    class MessageBox : public std::enable_shared_from_this<MessageBox> {
      public:
        // Keeps the object, finds "txt_content" and "btn_ok" and listens to the button's click.
        static std::shared_ptr<MessageBox> Create(const platform::Handle<platform::SceneObject>& cloneObject);

        // Sets the text, keeps the action, shows the object and puts it over its siblings.
        void Show(const std::string& content, std::function<void()> clickOK);
        // Empty text, no action, hidden.
        void Hide();
        bool ActiveSelf() const;

        // The text shown.
        std::string Content() const;
        // A user's press of OK, through the button; false when the box is hidden.
        bool ClickOK();
        const platform::Handle<platform::SceneObject>& Object() const { return _cloneObject; }

      private:
        // Runs the action while the box is still shown (it may open another box), then hides it.
        void OnClickOK();

        platform::Handle<platform::SceneObject> _cloneObject;
        platform::Handle<platform::ui::Text> _content;
        platform::Handle<platform::ui::Button> _btnOK;
        std::function<void()> _clickOK;
    };

    static constexpr const char* kSliderPath = "UIWindow/Slider";
    static constexpr const char* kTipsPath = "UIWindow/Slider/desc";
    static constexpr const char* kFilesPath = "UIWindow/Slider/files";
    static constexpr const char* kKbPath = "UIWindow/Slider/kb";
    static constexpr const char* kLoadingPath = "UIWindow/loading";
    static constexpr const char* kMessageBoxPath = "UIWindow/MessgeBox";

    // The window while it lives; otherwise the first PatchWindow of the loaded scenes, or a new scene
    // object "PatchWindow" with a new window (which has none of the children and so shows nothing).
    static platform::Handle<PatchWindow> Instance();

    // Shows a box with `content`; OK runs `ok` (when given) and closes the box.
    void ShowMessageBox(const std::string& content, std::function<void()> ok);
    // The boxes on screen, bottom first (the last one is drawn on top). For the runner and tests, which
    // answer them as a user would.
    std::vector<std::shared_ptr<MessageBox>> VisibleMessageBoxes() const;
    // Every box made so far, in creation order.
    const std::vector<std::shared_ptr<MessageBox>>& MessageBoxes() const { return _msgBoxList; }

    // The handler of the seven patch events; any other message throws NotImplementedError with the
    // message class's full name.
    void OnHandleEventMessage(const platform::gameframework::IEventMessage& message);

    // The looked-up children (null when the scene lacks one).
    platform::ui::Slider* ProgressSlider() const { return _slider.Get(); }
    platform::ui::Text* FilesText() const { return _files.Get(); }
    platform::ui::Text* SizeText() const { return _kb.Get(); }
    platform::ui::Text* TipsText() const { return _tips.Get(); }
    platform::SceneObject* Loading() const { return breath.Get(); }

    void Awake() override;
    void OnDestroy() override;

  private:
    void OnFoundUpdateFiles(int totalCount, std::int64_t totalSizeBytes);
    void OnDownloadProgress(int totalCount, int currentCount, std::int64_t totalBytes,
                            std::int64_t currentBytes);

    platform::gameframework::EventGroup _eventGroup;
    platform::gameframework::MessageHandlers m_patchEvents;  // what the window does on each patch event
    std::vector<std::shared_ptr<MessageBox>> _msgBoxList;
    platform::Handle<platform::SceneObject> _messageBoxObj;
    platform::Handle<platform::ui::Slider> _slider;
    platform::Handle<platform::ui::Text> _tips;
    platform::Handle<platform::ui::Text> _files;
    platform::Handle<platform::ui::Text> _kb;
    platform::Handle<platform::SceneObject> breath;
};

// Pulses its object's text in yellow between half and full opacity, one unit of alpha per second of
// scaled time.
class BreathColor : public platform::Behaviour {
  public:
    void Awake() override;
    void Update() override;

  private:
    platform::Handle<platform::ui::Text> text_;
    float offset_ = 0.01f;
    int sign_ = 1;
};

}  // namespace kavo
