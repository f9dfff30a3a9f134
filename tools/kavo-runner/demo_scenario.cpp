/*
 * Plays the demonstration shooter by script and checks what it sees on the way. RunDemoScenario
 * runs one Scenario, whose stages follow in a fixed order: package, home window, battle, home.
 * Time passes only in StepUntil, which steps the world until a condition holds or its limit runs
 * out. Input goes in through ScriptedInput, and results are read back from the windows, the state
 * machine and the battle room. A stage that goes wrong throws, and RunDemoScenario turns that into
 * a printed reason and status 1.
 */
#include "tools/kavo-runner/demo_scenario.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/assets/asset_system.h"
#include "platform/assets/play_mode.h"
#include "platform/assets/resource_package.h"
#include "platform/engine/random.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/window_system.h"
#include "platform/input/input.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/text.h"
#include "startup/demo/battle_room.h"
#include "startup/demo/demo_shooter.h"
#include "startup/demo/ui_battle_window.h"
#include "startup/demo/ui_home_window.h"
#include "startup/launcher/fsm_scene_states.h"
#include "startup/launcher/game_manager.h"
#include "startup/launcher/scene_event_define.h"
#include "tools/packaging/package_builder.h"

namespace kavo::runner {

namespace {

namespace assets = platform::assets;
using platform::SceneObject;
using platform::gameframework::SingletonDriver;
using platform::gameframework::WindowSystem;
using platform::input::ScriptedInput;

// Carries the reason for giving up. It does not derive from std::exception, so RunDemoScenario
// needs a catch of its own for it.
struct Failed {
    std::string why;
};

// Keeps references to the world and the options, so both must outlive it.
class Scenario {
  public:
    Scenario(platform::World& world, const DemoOptions& options) : m_world(world), m_options(options) {}

    void Run() {
        OpenPackage();
        // Seeded after the package is open and before the shooter is entered, so that draws made
        // while opening cannot shift the numbers the battle gets.
        Random::InitState(m_options.seed);
        auto* game = SingletonDriver::GetSingleton<GameManager>();
        if (!game || !game->Machine()) throw Failed{"there is no running GameManager"};
        auto* machine = game->Machine();
        DemoShooter::EnterDemonstration(*game);

        // The home window with the version.
        StepUntil("the home window opened", [] {
            // Existing is not enough: the code below reads the window's elements, so it waits
            // until the window is prepared too.
            auto* w = WindowSystem::GetWindow<UIHomeWindow>();
            return w && w->IsPrepared();
        });
        auto* home = WindowSystem::GetWindow<UIHomeWindow>();
        const std::string version = home->GetUIComponent<platform::ui::Text>("version")->GetText();
        Say("home window shows \"" + version + "\"");
        // "Ver : " is 6 characters long, so a size of 6 means the prefix with no version after it;
        // "Ver : 1.0" has 9 and passes.
        if (!version.starts_with("Ver : ") || version.size() == 6)
            throw Failed{"the version text is " + version};

        // Start: the battle, and the home window closes.
        ScriptedInput::Tap(Middle(*home->FindUIElement("Start")));
        StepUntil("the battle state was entered", [&] { return machine->CurrentNode() == "FsmSceneBattle"; });
        if (WindowSystem::GetWindow<UIHomeWindow>()) throw Failed{"the home window stayed open"};
        Say("tapped \"Start\": battle entered, home window closed");

        auto* state = machine->GetNode<FsmSceneBattle>();
        // Null both when the state holds no room and when the room is of another type.
        auto room = std::dynamic_pointer_cast<BattleRoom>(state->BattleRoom());
        if (!room) throw Failed{"the battle state made no room"};
        StepUntil("the room was ready", [&] { return room->Steps() == BattleRoom::ESteps::Ready; });
        const double readyAt = Now();
        std::string pools;
        for (const std::string& location : room->EntitySpawner()->PoolLocations())
            pools += (pools.empty() ? "" : ", ") + location;
        Say("room ready with pools " + pools);
        if (!WindowSystem::GetWindow<UIBattleWindow>()) throw Failed{"the battle window is not open"};
        Say("battle window shows \"" + Score() + "\"");

        // The first wave with "Fire1" held; the ship steers under the nearest asteroid.
        ScriptedInput::SetButton("Fire1", true);
        int spawned = 0;
        bool scored = false;
        // The condition also does the steering and reporting, once before each step. At the
        // default step of 1/60 s, the limit of 60 * 60 steps is 60 s of game time.
        StepUntil(
            "the first wave and a hit",
            [&] {
                Steer(*room);
                if (room->WaveSpawnCount() > spawned) {
                    spawned = room->WaveSpawnCount();
                    Say(Format("spawn {0} at {1:F2} s after Ready", spawned, Now() - readyAt));
                }
                // The flag makes this run once, on the first frame that shows a score of 1. A ship
                // still counted in the pool means that a bullet scored, not a crash of the ship
                // itself.
                if (!scored && Score() == "Score : 1") {
                    scored = true;
                    const bool alive = room->EntitySpawner()->SpawnedCount("player_ship") == 1;
                    Say(Format("a player bullet met an asteroid, {0}; the label reads \"{1}\"",
                               alive ? "the ship flies on" : "the ship is gone", Score()));
                    if (!alive) throw Failed{"the score came from the ship's own crash"};
                }
                // Both are needed, in either order: an early hit still waits for the rest of the
                // wave, and a full wave still waits for a hit.
                return spawned >= BattleRoom::EnemyCount && scored;
            },
            60 * 60);
        // Lets go of the scripted input, so that nothing stays held down once the battle is left.
        ScriptedInput::SetButton("Fire1", false);
        ScriptedInput::SetAxis("Horizontal", 0);

        // Home: the room and its window go, the home window comes back.
        platform::Handle<SceneObject> root(room->RoomRoot());
        SceneEventDefine::ChangeToHomeScene::SendEventMessage();
        StepUntil("the room was destroyed", [&] { return !root; });
        if (WindowSystem::GetWindow<UIBattleWindow>()) throw Failed{"the battle window stayed open"};
        Say("home again: room destroyed, battle window closed");
        StepUntil("the home window opened again", [] {
            auto* w = WindowSystem::GetWindow<UIHomeWindow>();
            return w && w->IsPrepared();
        });
    }

  private:
    // Builds the package from source into the asset system's built-in root, then initialises it in
    // offline mode. The build has to come first, so that the files are there when initialisation
    // starts.
    void OpenPackage() {
        const std::string name(BattleRoom::kPackageName);
        assets::PackOptions pack;
        pack.sourceFolder = m_options.packageSource;
        pack.outputFolder = m_options.work / "demo-server";
        pack.packageName = name;
        pack.packageVersion = "demo";
        pack.encryptBundles = false;
        pack.buildinFolder = assets::AssetSystem::BuildinRoot();
        assets::BuildPackage(pack);
        auto package = assets::AssetSystem::TryGetPackage(name);
        // A package already registered under this name is used again rather than created twice.
        if (!package) package = assets::AssetSystem::CreatePackage(name);
        auto op = package->InitializeAsync(assets::OfflinePlayModeParameters{});
        StepUntil("DefaultPackage was initialised", [&] { return op->IsDone(); });
        // IsDone tells only that the operation has ended, so success is checked separately.
        if (op->Status() != assets::EOperationStatus::Succeed) throw Failed{"DefaultPackage: " + op->Error()};
        assets::AssetSystem::SetDefaultPackage(package);
        Say("DefaultPackage ready");
    }

    // Steers the ship under the asteroid nearest ahead of it, and out of the lane of an enemy ship nearer
    // than that (so that the first hit is an asteroid's).
    void Steer(BattleRoom& room) {
        SceneObject* ship = nullptr;
        for (SceneObject* child : room.RoomRoot()->Children())
            if (child->ActiveSelf() && child->Name().starts_with("player_ship")) ship = child;
        if (!ship) return;
        const Vector3 at = ship->GetTransform().Position();
        // Starts beyond any real distance. With no asteroid ahead, target stays 1e9 and dx 0: the
        // ship holds still unless an enemy ship ahead is in its lane.
        float target = 1e9f, dx = 0;
        for (SceneObject* child : room.RoomRoot()->Children()) {
            if (!child->ActiveSelf() || !child->Name().starts_with("asteroid")) continue;
            const Vector3 p = child->GetTransform().Position();
            // Asteroids 2 or less ahead are too close to line up with. With the ship at z 0 and
            // asteroids at 1.5, 6 and 9, the one at 6 is chosen.
            if (p.z > at.z + 2 && p.z - at.z < target) {
                target = p.z - at.z;
                dx = p.x - at.x;
            }
        }
        for (SceneObject* child : room.RoomRoot()->Children()) {
            if (!child->ActiveSelf() || !child->Name().starts_with("enemy_ship")) continue;
            const Vector3 p = child->GetTransform().Position();
            // The margin of 2 also catches enemies just behind the asteroid: with target 6, one 7
            // ahead and 1 to the side is dodged, one 9 ahead is not.
            if (p.z > at.z && p.z - at.z < target + 2 && std::fabs(p.x - at.x) < 2.5f) {
                // Moves away from the enemy: left when it is to the right, otherwise right. From x
                // 5.5 on it goes left in either case, to stay off the right edge.
                ScriptedInput::SetAxis("Horizontal", p.x > at.x || at.x >= 5.5f ? -1.0f : 1.0f);
                return;
            }
        }
        // The dead band of 0.1 keeps the ship from swinging to and fro under its target: dx 0.05
        // gives 0, dx 2 gives 1, dx -0.4 gives -1.
        ScriptedInput::SetAxis("Horizontal", std::fabs(dx) < 0.1f ? 0.0f : (dx > 0 ? 1.0f : -1.0f));
    }

    // Empty when the window or its label is absent, so comparisons with a score simply fail.
    std::string Score() {
        auto* window = WindowSystem::GetWindow<UIBattleWindow>();
        auto* label = window ? window->GetUIComponent<platform::ui::Text>("ScoreView/Score") : nullptr;
        return label ? label->GetText() : std::string();
    }
    // Corners 0 and 2 are opposite ones, so their average is the centre: (100, 200) and (300, 260)
    // give (200, 230).
    static Vector2 Middle(SceneObject& element) {
        const auto corners = element.GetRectTransform()->GetWorldCorners();
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    double Now() const { return m_world.GetClock().Time(); }
    // Tests before each step, so a condition that already holds costs no frame, and once more
    // after the last step. The default limit of 600 is 10 s of game time at 1/60 s.
    void StepUntil(const std::string& what, const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return;
            m_world.Step(m_options.dt);
        }
        if (!done()) throw Failed{"gave up waiting until " + what};
    }
    void Say(const std::string& text) {
        std::printf("demo: [%8.3f] %s\n", Now(), text.c_str());
        std::fflush(stdout);
    }

    platform::World& m_world;
    const DemoOptions& m_options;
};

}  // namespace

int RunDemoScenario(platform::World& world, const DemoOptions& options) {
    try {
        Scenario(world, options).Run();
    } catch (const Failed& f) {
        std::printf("runner: FAILED: demo: %s\n", f.why.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::printf("runner: FAILED: demo: %s\n", e.what());
        return 1;
    }
    // Reached only when Run threw nothing. The copy into a std::string gives %s a terminated text,
    // which a string_view does not promise.
    std::printf("%s\n", std::string(kDemoMarker).c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace kavo::runner
