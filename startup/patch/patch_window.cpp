/*
 * Shows the patch flow to the user: failures and download requests as message boxes, progress as a
 * slider and two texts. Patch events arrive through OnHandleEventMessage and are handed to the
 * handlers set up in the constructor; pressing OK on a box runs its action, which sends the user
 * event that moves the flow on. Boxes are cloned from one hidden template and kept in a list for
 * reuse, so a box is hidden after its answer and not destroyed. BreathColor stands apart and only
 * makes a text pulse.
 */
#include "startup/patch/patch_window.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/document/instantiate.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/log.h"
#include "platform/engine/mathf.h"
#include "platform/runtime/world.h"
#include "startup/hot_res_mgr.h"
#include "startup/patch/patch_events.h"
#include "startup/scene_component_instance.h"

namespace kavo {

using platform::Handle;
using platform::SceneObject;
using platform::gameframework::IEventMessage;
using platform::gameframework::MessageListener;
using platform::ui::Button;
using platform::ui::Slider;
using platform::ui::Text;
using P = PatchEventDefine;
using U = UserEventDefine;

namespace {

Handle<PatchWindow>& InstanceSlot() {
    static Handle<PatchWindow> slot;
    return slot;
}

constexpr float kBytesPerMB = 1048576.0f;

float MB(std::int64_t bytes) {
    return static_cast<float>(bytes) / kBytesPerMB;
}

// One digit after the point, halves away from zero, always ".".
std::string F1(float value) {
    // For example, 1572864 bytes give 1.5 from MB and the text "1.5".
    return ToFixedText(value, 1);
}

std::string Text0(MainStringType type) {
    return MainString::GetStringByType(type);
}

template <class T>
Handle<T> ComponentAt(const SceneObject& root, const char* path) {
    // A missing object and a missing component both give null, so callers need a single check.
    auto object = root.Find(path);
    return object ? object->GetComponent<T>() : nullptr;
}

void SetActive(SceneObject* object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// MessageBox

std::shared_ptr<PatchWindow::MessageBox> PatchWindow::MessageBox::Create(
    const Handle<SceneObject>& cloneObject) {
    auto box = std::make_shared<MessageBox>();
    box->_cloneObject = cloneObject;
    box->_content = ComponentAt<Text>(*cloneObject, "txt_content");
    box->_btnOK = ComponentAt<Button>(*cloneObject, "btn_ok");
    if (auto button = box->_btnOK.Get()) {
        // The listener is added once per box and looks up _clickOK at each press, so reuse through
        // Show only swaps the action. It holds the box weakly, so the button does not keep it
        // alive and a press after the box is gone does nothing.
        button->onClick.Add([weak = std::weak_ptr<MessageBox>(box)] {
            if (auto self = weak.lock()) self->OnClickOK();
        });
    }
    return box;
}

void PatchWindow::MessageBox::Show(const std::string& content, std::function<void()> clickOK) {
    if (auto text = _content.Get()) text->SetText(content);
    _clickOK = std::move(clickOK);
    // The object is used without a check, so callers make sure it still exists first, as
    // ShowMessageBox does.
    _cloneObject->SetActive(true);
    // Puts the newest box behind its siblings in order; VisibleMessageBoxes relies on this to list
    // it last.
    _cloneObject->SetAsLastSibling();
}

void PatchWindow::MessageBox::Hide() {
    if (auto text = _content.Get()) text->SetText("");
    // Dropping the action also releases whatever it captured, and a hidden box has nothing left to
    // run.
    _clickOK = nullptr;
    SetActive(_cloneObject.Get(), false);
}

bool PatchWindow::MessageBox::ActiveSelf() const {
    return _cloneObject->ActiveSelf();
}

std::string PatchWindow::MessageBox::Content() const {
    auto text = _content.Get();
    return text ? text->GetText() : std::string();
}

bool PatchWindow::MessageBox::ClickOK() {
    auto button = _btnOK.Get();
    return button && button->Click();
}

void PatchWindow::MessageBox::OnClickOK() {
    // The action runs while this box is still shown, so a box it opens is another one.
    if (auto action = _clickOK) action();
    Hide();
}

// ---------------------------------------------------------------------------------------------------------
// PatchWindow

platform::Handle<PatchWindow> PatchWindow::Instance() {
    bool resolved = false;
    return detail::FindOrCreateSceneComponent(InstanceSlot(), "PatchWindow", resolved);
}

PatchWindow::PatchWindow() {
    // Each failure event opens a box whose OK asks for the matching step again, so the flow stands
    // still until the user answers. The tip event has an empty handler, so it is accepted and
    // dropped.
    m_patchEvents
        .On<P::InitializeFailed>([this](const auto&) {
            ShowMessageBox(Text0(MainStringType::initFailed),
                           [] { U::UserTryInitialize::SendEventMessage(); });
        })
        .On<P::PatchStatesChange>([](const auto&) {})  // the tips are not shown
        .On<P::FoundUpdateFiles>(
            [this](const P::FoundUpdateFiles& m) { OnFoundUpdateFiles(m.TotalCount, m.TotalSizeBytes); })
        .On<P::DownloadProgressUpdate>([this](const P::DownloadProgressUpdate& m) {
            OnDownloadProgress(m.TotalDownloadCount, m.CurrentDownloadCount, m.TotalDownloadSizeBytes,
                               m.CurrentDownloadSizeBytes);
        })
        .On<P::PackageVersionUpdateFailed>([this](const auto&) {
            ShowMessageBox(Text0(MainStringType::checkversionFailed),
                           [] { U::UserTryUpdatePackageVersion::SendEventMessage(); });
        })
        .On<P::PatchManifestUpdateFailed>([this](const auto&) {
            ShowMessageBox(Text0(MainStringType::updateFailed),
                           [] { U::UserTryUpdatePatchManifest::SendEventMessage(); });
        })
        .On<P::WebFileDownloadFailed>([this](const P::WebFileDownloadFailed& m) {
            // There is one event per failed file, so three failures open three boxes, and each OK
            // sends its own retry.
            ShowMessageBox(Format(Text0(MainStringType::downloadFailed), m.FileName),
                           [] { U::UserTryDownloadWebFiles::SendEventMessage(); });
        });
}

void PatchWindow::Awake() {
    SceneObject& root = *GetSceneObject();
    std::vector<std::string> missing;
    // Notes the path of a child that was not found and passes the result through unchanged, so one
    // run reports all the missing children together.
    auto require = [&missing](const auto& found, const char* path) {
        if (!found) missing.emplace_back(path);
        return found;
    };
    _slider = require(ComponentAt<Slider>(root, kSliderPath), kSliderPath);
    // Stays hidden until the user agrees to a download.
    if (auto slider = _slider.Get()) slider->GetSceneObject()->SetActive(false);
    _tips = require(ComponentAt<Text>(root, kTipsPath), kTipsPath);
    _files = require(ComponentAt<Text>(root, kFilesPath), kFilesPath);
    _kb = require(ComponentAt<Text>(root, kKbPath), kKbPath);
    breath = require(root.Find(kLoadingPath), kLoadingPath);
    _messageBoxObj = require(root.Find(kMessageBoxPath), kMessageBoxPath);
    // The template itself is never shown as a box; ShowMessageBox clones it and Show activates the
    // clone.
    SetActive(_messageBoxObj.Get(), false);
    if (!missing.empty()) {
        std::string list;
        for (const std::string& path : missing)
            list += (list.empty() ? "" : ", ") + path;
        // The window belongs in the scene with its children; without them it shows what it can.
        platform::Log::Error("PatchWindow: missing children " + list, this);
    }

    // Listening starts last, so no event can reach a handler before the fields above have been
    // looked up.
    m_patchEvents.ListenIn(_eventGroup, MessageListener(this, &PatchWindow::OnHandleEventMessage));
}

void PatchWindow::OnDestroy() {
    _eventGroup.RemoveAllListener();
}

void PatchWindow::OnHandleEventMessage(const IEventMessage& message) {
    m_patchEvents.Handle(message);
}

void PatchWindow::OnFoundUpdateFiles(int totalCount, std::int64_t totalSizeBytes) {
    // At least 0.1 is shown: 2000 bytes are about 0.002 MB and would otherwise read "0.0".
    const std::string size = F1(std::max(MB(totalSizeBytes), 0.1f));
    auto resources = HotResMgr::Instance();
    // The user agreed to download on the first pass: the second one goes on without asking again.
    if (!resources->IsRes() && resources->HasNotice()) {
        // Sent while FsmCreateDownloader is still inside its own send, so the download state is
        // entered before this call returns.
        U::UserBeginDownloadWebFiles::SendEventMessage();
        return;
    }
    // Set when the box is shown, not when it is answered. If the main package had nothing to
    // download, it is not set by that pass and the raw package's pass may ask.
    resources->SetNotice();
    ShowMessageBox(Format(Text0(MainStringType::newversionFailed), totalCount, size),
                   [window = Handle<PatchWindow>(SharedAs<PatchWindow>())] {
                       // Only the display depends on the window; the download event below is sent
                       // even if the window is gone by the time OK is pressed.
                       if (auto self = window.Get()) {
                           if (auto slider = self->_slider.Get()) slider->GetSceneObject()->SetActive(true);
                           SetActive(self->breath.Get(), false);
                       }
                       U::UserBeginDownloadWebFiles::SendEventMessage();
                   });
}

void PatchWindow::OnDownloadProgress(int totalCount, int currentCount, std::int64_t totalBytes,
                                     std::int64_t currentBytes) {
    if (auto slider = _slider.Get()) {
        // Nothing to fetch counts as all fetched (0/0 would be NaN).
        slider->SetValue(totalBytes == 0 ? 1.0f
                                         : static_cast<float>(currentBytes) / static_cast<float>(totalBytes));
    }
    if (auto files = _files.Get())
        files->SetText(Format("<color=#FF0000>{0}</color>/{1}", currentCount, totalCount));
    if (auto kb = _kb.Get()) kb->SetText(F1(MB(currentBytes)) + "MB/" + F1(MB(totalBytes)) + "MB");
}

void PatchWindow::ShowMessageBox(const std::string& content, std::function<void()> ok) {
    // By index: showing a box may open another one.
    for (size_t i = 0; i < _msgBoxList.size(); ++i) {
        // Holding the box by its own pointer keeps it valid if the list grows during Show.
        std::shared_ptr<MessageBox> box = _msgBoxList[i];
        // A box whose object has been destroyed is passed over, and so is one still on screen,
        // whose unanswered question must not be overwritten.
        if (box->Object() && !box->ActiveSelf()) {
            box->Show(content, std::move(ok));
            return;
        }
    }
    auto boxTemplate = _messageBoxObj.Get();
    if (!boxTemplate) {
        // Without a template the action is dropped with the text, so no user event is sent for
        // this message.
        platform::Log::Error("PatchWindow: no message box template for \"" + content + "\"", this);
        return;
    }
    auto box = MessageBox::Create(platform::Instantiate(*boxTemplate, boxTemplate->Parent()));
    // Listed before it is shown, so a box opened during Show already finds this one in the list.
    _msgBoxList.push_back(box);
    box->Show(content, std::move(ok));
}

std::vector<std::shared_ptr<PatchWindow::MessageBox>> PatchWindow::VisibleMessageBoxes() const {
    std::vector<std::shared_ptr<MessageBox>> shown;
    for (const auto& box : _msgBoxList)
        if (box->Object() && box->Object()->ActiveInHierarchy()) shown.push_back(box);
    // Ascending order puts the box shown last at the end; boxes with equal indexes keep their
    // order in the list.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return a->Object()->GetSiblingIndex() < b->Object()->GetSiblingIndex();
    });
    return shown;
}

// ---------------------------------------------------------------------------------------------------------
// BreathColor

void BreathColor::Awake() {
    text_ = GetComponent<Text>();
}

void BreathColor::Update() {
    const float dt = platform::CurrentClock().DeltaTime();
    float offset = offset_ + dt * static_cast<float>(sign_);
    float alpha = 1 + offset;
    // A step that would reach 1 or 0.5 is not taken: the direction turns and the step is made
    // again from the old offset. With offset -0.49, sign -1 and a time of 0.02, alpha would be
    // 0.49, so the sign becomes +1, the offset -0.47 and alpha 0.53.
    if (alpha >= 1 || alpha <= 0.5f) {
        sign_ = -sign_;
        offset = offset_ + dt * static_cast<float>(sign_);
        alpha = 1 + offset;
    }
    offset_ = offset;
    if (auto text = text_.Get()) {
        // The colour starts from yellow at each update, so any other colour given to the text is
        // overwritten.
        Color color = Color::yellow();
        // The clamp limits only the drawn alpha; offset_ keeps the unclamped value for the next
        // step.
        color.a = Mathf::Clamp01(alpha);
        text->SetColor(color);
    }
}

KAVO_COMPONENT(PatchWindow, platform::Behaviour);
KAVO_COMPONENT(BreathColor, platform::Behaviour);

}  // namespace kavo
