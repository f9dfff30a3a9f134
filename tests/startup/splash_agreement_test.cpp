// The splash scene: the fade, the five-second change to "Main", and the agreement's exchange with the
// Android host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/android/fake_android_host.h"
#include "platform/android/host_messages.h"
#include "platform/engine/application.h"
#include "platform/scene/scene_graph.h"
#include "startup/agreement.h"
#include "startup/splash_component.h"
#include "startup/startup_scenes.h"
#include "startup_scene_support.h"

namespace kavo {
namespace {

using platform::Application;
using platform::CurrentScenes;
using platform::FakeAndroidHost;
using platform::LogLevel;
using platform::Scene;
using platform::ui::Text;

class SplashTest : public test::StartupSceneTest {
  protected:
    // The splash scene, with a "Main" that only counts its loads.
    void LoadSplash(bool editor = true) {
        RegisterStartupScenes({.agreementEditor = editor});
        CurrentScenes().RegisterScene("Main", [this](Scene&) {
            ++mainLoads;
            mainLoadFrame = world().GetClock().FrameCount();
        });
        ASSERT_TRUE(CurrentScenes().LoadScene("Splash"));
    }
    platform::Handle<SplashComponent> Splash() { return CurrentScenes().FindObjectOfType<SplashComponent>(); }
    platform::Handle<Agreement> FindAgreement() { return CurrentScenes().FindObjectOfType<Agreement>(); }
    // Steps until the splash asks for "Main"; the number of frames that took (-1 if it never did).
    int FramesUntilRequest(double dt, int limit = 2000) {
        for (int frame = 1; frame <= limit; ++frame) {
            world().Step(dt);
            if (auto splash = Splash(); splash && splash->Delta() < 0) return frame;
        }
        return -1;
    }

    int mainLoads = 0;
    int mainLoadFrame = -1;
};

// The first frame on which the unscaled frame times, added up in single precision, reach five seconds.
int ExpectedRequestFrame(double dt) {
    float delta = 0;
    for (int frame = 1;; ++frame) {
        delta += static_cast<float>(dt);
        if (delta >= 5.0f) return frame;
    }
}

TEST_F(SplashTest, MainIsRequestedOnceAtTheFirstFrameWithFiveSecondsWhateverTheTimeScale) {
    struct Case {
        double dt;
        float timeScale;
    };
    for (Case c : {Case{0.5, 1}, Case{0.5, 0}, Case{0.25, 1}, Case{1.0 / 60.0, 1}, Case{0.3, 0}}) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << ", time scale " << c.timeScale);
        world().Reset();
        mainLoads = 0;
        world().GetClock().SetTimeScale(c.timeScale);
        LoadSplash();
        const int expected = ExpectedRequestFrame(c.dt);
        EXPECT_EQ(FramesUntilRequest(c.dt), expected);
        Frames(5, c.dt);
        EXPECT_EQ(mainLoads, 1);
        // Loaded at the start of the frame after the request.
        EXPECT_EQ(mainLoadFrame, expected + 1);
        EXPECT_EQ(Splash(), nullptr);
    }
}

TEST_F(SplashTest, FadeRunsTwoSecondsOfScaledTimeFromChild1sColourAndStops) {
    LoadSplash();
    // Before Start: give the panel a half alpha (the fade starts it at 1) and child1 its own alpha.
    Subscription colours = CurrentScenes().SubscribeSceneLoaded([](Scene& scene, platform::LoadSceneMode) {
        if (scene.Name() != "Splash") return;
        auto splash = CurrentScenes().FindObjectOfType<SplashComponent>();
        splash->redPanel->SetColor({0.8f, 0.1f, 0.1f, 0.5f});
        splash->child1->SetColor({1, 1, 0, 0.5f});
        splash->child3->SetColor({0, 0, 1, 1});
    });
    std::vector<float> panel;
    std::vector<Color> texts[3];
    for (int frame = 0; frame < 6; ++frame) {
        world().Step(0.5);
        auto splash = Splash();
        panel.push_back(splash->redPanel->GetColor().a);
        texts[0].push_back(splash->child1->GetColor());
        texts[1].push_back(splash->child2->GetColor());
        texts[2].push_back(splash->child3->GetColor());
    }
    // The first pass runs in the start frame; the fifth frame finds 0 and ends the routine.
    EXPECT_EQ(panel, (std::vector<float>{0.75f, 0.5f, 0.25f, 0, 0, 0}));
    EXPECT_EQ(Splash()->redPanel->GetColor().r, 0.8f);
    for (const auto& series : texts) {
        EXPECT_EQ(series[0], Color(1, 1, 0, 0.25f));
        EXPECT_EQ(series[3], Color(1, 1, 0, -0.5f));  // the texts go below 0 with the panel's pace
        EXPECT_EQ(series[5], series[3]);
    }
    // Nothing writes the colours once the routine has ended.
    Splash()->redPanel->SetColor({0, 0, 0, 0.9f});
    Frames(2, 0.5);
    EXPECT_EQ(Splash()->redPanel->GetColor().a, 0.9f);
}

TEST_F(SplashTest, TimeScaleZeroFreezesTheFadeButTheRoutineKeepsRunning) {
    world().GetClock().SetTimeScale(0);
    LoadSplash();
    Frames(4, 0.5);
    EXPECT_EQ(Splash()->redPanel->GetColor().a, 1.0f);
    world().GetClock().SetTimeScale(1);
    Frames(1, 0.5);
    EXPECT_EQ(Splash()->redPanel->GetColor().a, 0.75f);  // the routine was still waiting, frame by frame
}

TEST_F(SplashTest, DisablingRestartsTheCountAndEnablingCountsFromZero) {
    LoadSplash();
    Frames(6, 0.5);
    EXPECT_EQ(Splash()->Delta(), 3.0f);
    Splash()->SetEnabled(false);
    EXPECT_EQ(Splash()->Delta(), 0.0f);
    Frames(4, 0.5);  // no counting while disabled
    EXPECT_EQ(Splash()->Delta(), 0.0f);
    Splash()->SetEnabled(true);
    EXPECT_EQ(FramesUntilRequest(0.5), 10);
    EXPECT_EQ(mainLoads, 0);
    // Asked for already: switching it off and on before the load does not ask again.
    Splash()->SetEnabled(false);
    Splash()->SetEnabled(true);
    EXPECT_EQ(Splash()->Delta(), -1.0f);
    Frames(3, 0.5);
    EXPECT_EQ(mainLoads, 1);
}

TEST_F(SplashTest, TheAgreementNamesItsObjectToTheHostAndSurvivesTheSceneChange) {
    auto host = std::make_shared<FakeAndroidHost>();
    platform::AndroidHost::SetCurrent(host);
    LoadSplash(/*editor=*/false);
    Frames(1);
    EXPECT_EQ(host->VoidCalls(),
              (std::vector<std::pair<std::string, std::string>>{{"setEngineSceneObjectName", "Agreement"}}));
    auto agreement = FindAgreement();
    ASSERT_NE(agreement, nullptr);
    EXPECT_NE(agreement->ao, nullptr);
    EXPECT_TRUE(agreement->GetSceneObject()->GetScene()->IsKeepAcrossLoads());

    // The splash moves on without an answer: the agreement gates nothing.
    ASSERT_GT(FramesUntilRequest(0.5), 0);
    Frames(2);
    EXPECT_EQ(mainLoads, 1);
    EXPECT_EQ(FindAgreement(), agreement);
    EXPECT_EQ(host->VoidCalls().size(), 1u);

    // Only exactly "failed" is acted on.
    for (const std::string answer : {"Failed", "success", "", "failed "}) {
        EXPECT_TRUE(host->SendToEngineSceneObject("onAgreementSuccess", answer)) << answer;
        EXPECT_FALSE(Application::IsQuitting()) << answer;
    }
    EXPECT_FALSE(host->SendToEngineSceneObject("onSomethingElse", "failed"));
    EXPECT_FALSE(Application::IsQuitting());
    EXPECT_TRUE(host->SendToEngineSceneObject("onAgreementSuccess", "failed"));
    EXPECT_TRUE(Application::IsQuitting());
}

TEST_F(SplashTest, InEditorModeTheHostIsNeverCalledAndFailedStillQuits) {
    auto host = std::make_shared<FakeAndroidHost>();
    platform::AndroidHost::SetCurrent(host);
    LoadSplash(/*editor=*/true);
    Frames(1);
    EXPECT_TRUE(host->VoidCalls().empty());
    EXPECT_EQ(FindAgreement()->ao, nullptr);
    EXPECT_EQ(log().Count(LogLevel::Error), 0);
    EXPECT_TRUE(platform::SendHostMessage("Agreement", "onAgreementSuccess", "failed"));
    EXPECT_TRUE(Application::IsQuitting());
}

TEST_F(SplashTest, WithoutAHostTheAgreementLogsAnErrorAndTheSplashGoesOn) {
    struct Case {
        const char* name;
        std::shared_ptr<FakeAndroidHost> host;
    };
    auto noClass = std::make_shared<FakeAndroidHost>();
    noClass->hasPlayerClass = false;
    auto noActivity = std::make_shared<FakeAndroidHost>();
    noActivity->hasActivity = false;
    for (const Case& c :
         {Case{"no host", nullptr}, Case{"no player class", noClass}, Case{"no activity", noActivity}}) {
        SCOPED_TRACE(c.name);
        world().Reset();
        log().Clear();
        mainLoads = 0;
        platform::AndroidHost::SetCurrent(c.host);
        LoadSplash(/*editor=*/false);
        Frames(1);
        EXPECT_EQ(log().Count(LogLevel::Error), 1);
        EXPECT_EQ(FindAgreement()->ao, nullptr);
        ASSERT_GT(FramesUntilRequest(0.5), 0);
        Frames(1);
        EXPECT_EQ(mainLoads, 1);
    }
    // A message to an object that does not exist is a warning, not a crash.
    EXPECT_FALSE(platform::SendHostMessage("Nobody", "onAgreementSuccess", "failed"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "SendMessage: object Nobody not found!"));
}

}  // namespace
}  // namespace kavo
