// The sample panel's section for red dots and the language switch: a badge on a parent key counting two
// leaves, and two localised texts, in the panel's "RedDotSection" band. The leaf tips are stored settings,
// so a tip switched off in one run is read back off in the next.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "features/lexa_localize_mgr.h"
#include "features/red_dot_bind.h"
#include "features/red_dot_key.h"
#include "features/red_dot_mgr.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/mgr_center.h"
#include "platform/async/awaitables.h"
#include "platform/core/format.h"
#include "platform/engine/log.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

namespace {

using platform::Handle;
using platform::Log;
using platform::SceneObject;

// The module's red-dot keys: one parent over two leaves (see RedDotConfigAsset.json).
constexpr auto kParent = static_cast<ERedDotKeyType>(100);
constexpr auto kMail = static_cast<ERedDotKeyType>(101);
constexpr auto kQuest = static_cast<ERedDotKeyType>(102);

constexpr const char* kContainer = "RedDotSection";
constexpr const char* kTemplate = "SampleRedDotSection";
constexpr const char* kEnglish = "English";
// A flush comes every 0.5 s and a language asset loads within a frame or two; past this the step has
// failed and the log says so instead of the road waiting for ever.
constexpr double kPatienceSeconds = 2.0;

std::string Name(ERedDotKeyType key) {
    return RedDotKeyRegistry::NameOf(key);
}

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

double UnscaledNow() {
    return platform::CurrentClock().UnscaledTime();
}

// Waits for `done`, at most kPatienceSeconds of unscaled time; whether it came. Give it a closure that
// captures by reference only: g++ 12 destroys a closure converted inside a co_await expression twice.
Task<bool> WaitFor(std::function<bool()> done) {
    const double until = UnscaledNow() + kPatienceSeconds;
    while (!done()) {
        if (UnscaledNow() >= until) co_return false;
        co_await NextFrame();
    }
    co_return true;
}

class RedDotSection final : public SampleSection {
  public:
    Task<void> RegisterManagers() override {
        for (auto [key, name] :
             {std::pair{kParent, "SampleRedDotParent"}, std::pair{kMail, "SampleRedDotMail"},
              std::pair{kQuest, "SampleRedDotQuest"}})
            RedDotKeyRegistry::Register(key, name);
        auto center = MgrCenter::Inst();
        if (!center) co_return;  // the module has said so already
        const bool redDots = co_await center->Register(RedDotMgr::Inst());
        // Read before anything is set: a tip switched off in an earlier run shows here.
        auto* mail = redDots ? RedDotMgr::Inst()->GetData(kMail) : nullptr;
        Log::Info(Format("sample module: RedDotMgr registered ({0}); tip of {1} read back {2}", redDots,
                         Name(kMail), mail ? OnOff(mail->Tips()) : "(no node)"));
        const bool localize = co_await center->Register(LexaLocalizeMgr::Inst());
        Log::Info(Format("sample module: LexaLocalizeMgr registered ({0}); current language {1}", localize,
                         CurrentLanguage()));
    }

    Task<void> OnPanelCreated(BasePanel& panel) override {
        m_bind = nullptr;
        m_title = nullptr;
        m_hint = nullptr;
        Handle<SceneObject> container;
        if (panel.OwnerSceneObject) container = panel.OwnerSceneObject->FindChild(kContainer);
        if (!container) {
            Log::Error(Format("sample module: SamplePanel has no {0}; the red dot section is not built",
                              kContainer));
            co_return;
        }
        // The instance keeps nothing of its template, which goes back at once.
        Handle<SceneObject> content = KAVOLoadHelper::LoadAssetInstantiate("Common", kTemplate);
        if (!content) {
            Log::Error(
                Format("sample module: {0} did not load; the red dot section is not built", kTemplate));
            co_return;
        }
        KAVOLoadHelper::ReleaseInstantiate(content);
        content->SetParent(container.Get(), false);
        content->SetName("SampleRedDot");
        if (auto badge = content->Find("Icon/Badge")) m_bind = badge->GetComponent<RedDotBind>();
        if (auto title = content->FindChild("Title")) m_title = title->GetComponent<platform::ui::Text>();
        if (auto hint = content->FindChild("Hint")) m_hint = hint->GetComponent<platform::ui::Text>();
        Log::Info(Format("sample module: red dot section built in {0}: {1}; title \"{2}\" ({3})", kContainer,
                         BadgeState(), TitleText(), CurrentLanguage()));
    }

    Task<void> WhileOpen(BasePanel& panel) override {
        (void)panel;
        if (!RedDotMgr::Exist() || !RedDotMgr::Inst()->InitedSucceed() || !m_bind) {
            Log::Error("sample module: no red dot manager or badge; the red dot steps are skipped");
        } else {
            co_await CountAndSwitchOff(RedDotMgr::Inst());
        }
        co_await SwitchLanguage();
    }

    Task<void> AfterReopen(BasePanel& panel) override {
        (void)panel;
        Log::Info(Format("sample module: red dot section reopened from the cache: {0}; title \"{1}\"",
                         BadgeState(), TitleText()));
        co_return;
    }

    Task<void> AfterDestroy() override {
        // The badge went with the panel: its bind has unsubscribed.
        auto* parent = RedDotMgr::Exist() ? RedDotMgr::Inst()->GetData(kParent) : nullptr;
        Log::Info(Format("sample module: red dot section destroyed; {0} subscribers left on {1}",
                         parent ? parent->SubscriberCount() : -1, Name(kParent)));
        co_return;
    }

  private:
    Task<void> CountAndSwitchOff(std::shared_ptr<RedDotMgr> mgr) {
        mgr->SetCount(kMail, 2);
        mgr->SetCount(kQuest, 3);
        Log::Info(Format("sample module: SetCount {0} 2, {1} 3; before the flush red dot {2} {3}",
                         Name(kMail), Name(kQuest), Name(kParent), BadgeState()));
        const bool flushed = co_await WaitFor([&mgr] { return mgr->PendingCount() == 0; });
        if (!flushed) Log::Error("sample module: the red dot counts were not flushed in time");
        Log::Info(Format("sample module: after the flush red dot {0} {1}", Name(kParent), BadgeState()));

        const bool changed = mgr->SetTips(kMail, false);
        Log::Info(
            Format("sample module: tip of {0} switched off (changed {1}, stored off {2}); red dot {3} {4}",
                   Name(kMail), changed, !mgr->GetData(kMail)->Tips(), Name(kParent), BadgeState()));
    }

    Task<void> SwitchLanguage() {
        auto localize = LexaLocalizeMgr::Exist() ? LexaLocalizeMgr::Inst() : nullptr;
        if (!localize || !localize->InitedSucceed()) {
            Log::Error("sample module: no localisation manager; the language is not switched");
            co_return;
        }
        Log::Info(Format("sample module: title \"{0}\", hint \"{1}\" in {2}", TitleText(), HintText(),
                         CurrentLanguage()));
        const bool accepted = localize->SetLanguage(kEnglish, true);
        const bool switched =
            co_await WaitFor([&localize] { return localize->CurrentLanguage() == kEnglish; });
        if (!switched) Log::Error("sample module: English did not become the current language in time");
        Log::Info(Format(
            "sample module: SetLanguage(English, True) answered {0}; title \"{1}\", hint \"{2}\" in {3}",
            accepted, TitleText(), HintText(), CurrentLanguage()));
    }

    std::string BadgeState() const {
        if (!m_bind) return "(no badge)";
        return Format("shows {0} (badge active {1})", m_bind->Count(),
                      m_bind->GetSceneObject()->ActiveSelf());
    }
    std::string TitleText() const { return m_title ? m_title->GetText() : std::string("(no title)"); }
    // For one log line: a line break is written as a backslash and "n".
    std::string HintText() const {
        if (!m_hint) return "(no hint)";
        std::string text;
        for (char c : m_hint->GetText())
            text += c == '\n' ? std::string("\\n") : std::string(1, c);
        return text;
    }
    static std::string CurrentLanguage() {
        if (!LexaLocalizeMgr::Exist()) return "(none)";
        const auto& current = LexaLocalizeMgr::Inst()->CurrentLanguage();
        return current ? *current : std::string("(none)");
    }

    Handle<RedDotBind> m_bind;
    Handle<platform::ui::Text> m_title;
    Handle<platform::ui::Text> m_hint;
};

}  // namespace

std::unique_ptr<SampleSection> MakeRedDotSection() {
    return std::make_unique<RedDotSection>();
}

}  // namespace kavo::sample
