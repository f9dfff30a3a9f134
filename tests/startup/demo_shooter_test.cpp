// The demonstration shooter: the room's loading, waves and score, its entities' rules through real trigger
// contacts, its windows, and the launcher's hook into it. The content is the sample's DefaultPackage.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/assets/asset_system.h"
#include "platform/assets/play_mode.h"
#include "platform/assets/resource_package.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/random.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/state_machine.h"
#include "platform/gameframework/window_system.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/text.h"
#include "startup/demo/battle_event_define.h"
#include "startup/demo/battle_room.h"
#include "startup/demo/entity_asteroid.h"
#include "startup/demo/entity_bullet.h"
#include "startup/demo/entity_enemy.h"
#include "startup/demo/entity_player.h"
#include "startup/demo/ui_about_window.h"
#include "startup/demo/ui_battle_window.h"
#include "startup/demo/ui_home_window.h"
#include "startup/demo/ui_loading_window.h"
#include "startup/launcher/fsm_scene_states.h"
#include "startup/launcher/scene_event_define.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

namespace assets = platform::assets;
using platform::SceneObject;
using platform::gameframework::EventBus;
using platform::gameframework::EventGroup;
using platform::gameframework::SingletonDriver;
using platform::gameframework::SpawnHandle;
using platform::gameframework::WindowSystem;
using platform::input::ScriptedInput;
using E = BattleEventDefine;
using Steps = BattleRoom::ESteps;

// Runs the room's per-frame update in the Update hooks, as the battle state does.
class RoomDriver : public platform::Behaviour {
  public:
    // Shares ownership, so the room stays alive while the driver exists. Null until StartRoom sets
    // it, which the check in Update allows for.
    std::shared_ptr<BattleRoom> room;
    void Update() override {
        if (room) room->UpdateRoom();
    }
};

// Loads the sample package in editor simulation and gives the tests helpers to run a room, place
// entities in it and count what is alive. Random numbers and time steps are fixed, so a run can be
// repeated.
class DemoShooterTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        assets::AssetSystem::SetEditorSourceRoot(KAVO_SOURCE_SAMPLE_CONTENT_DIR);
        assets::AssetSystem::Initialize();
        auto package = assets::AssetSystem::CreatePackage("DefaultPackage");
        assets::EditorSimulateModeParameters p;
        // The build result names the folder the package reads from, so the simulated build has to
        // run before InitializeAsync.
        p.SimulateSourceFolder =
            assets::EditorSimulateModeHelper::SimulateBuild("BuiltinBuildPipeline", "DefaultPackage");
        auto op = package->InitializeAsync(p);
        // The operation completes while frames run, so one frame is stepped before its status is
        // read.
        Frames(1);
        ASSERT_EQ(op->Status(), assets::EOperationStatus::Succeed) << op->Error();
        // Made the default only after it initialised; the room and the windows load by location
        // without naming a package.
        assets::AssetSystem::SetDefaultPackage(package);
        EventBus::Initialize();
        SingletonDriver::Initialize();
        // Two physics steps fit in one kDt frame of 0.25 s. Both values are powers of two, so
        // adding them up brings no rounding error into the timing checks.
        world().GetClock().SetFixedDeltaTime(0.125f);
        Random::InitState(2109);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world().Step(kDt);
    }
    // A room loaded to Ready, updated every frame from then on.
    void StartRoom() {
        // The room loads through a coroutine, and 40 frames is the cap that keeps a stuck load
        // from looping forever. The driver is added once the room is Ready, so UpdateRoom is not
        // called during loading.
        room = BattleRoom::Create();
        SingletonDriver::StartCoroutine(room->LoadRoom());
        for (int i = 0; i < 40 && room->Steps() != Steps::Ready; ++i)
            Step();
        ASSERT_EQ(room->Steps(), Steps::Ready);
        auto driver = SceneObject::Create("room driver");
        driver->AddComponent<RoomDriver>()->room = room;
        // The wave times in the tests are measured from here, since loading takes a varying number
        // of frames.
        readyAt = world().GetClock().Time();
    }
    // A missing window or label gives a text no score can equal, so the comparison fails with a
    // readable message instead of a null access.
    std::string Score() {
        auto* window = WindowSystem::GetWindow<UIBattleWindow>();
        auto* label = window ? window->GetUIComponent<platform::ui::Text>("ScoreView/Score") : nullptr;
        return label ? label->GetText() : "<no label>";
    }
    // The live copies of `location` in the room.
    int Live(const std::string& location) { return room->EntitySpawner()->SpawnedCount(location); }
    // The active asteroids and enemy ships of the room.
    std::set<SceneObject*> WaveObjects() {
        // Pointers identify the single copies, which lets a test find a new spawn by comparing two
        // sets. Inactive children are left out, because a copy that was given back is not in play.
        std::set<SceneObject*> out;
        for (SceneObject* child : room->RoomRoot()->Children())
            if (child->ActiveSelf() &&
                (child->Name().starts_with("asteroid") || child->Name().starts_with("enemy_ship")))
                out.insert(child);
        return out;
    }
    // Asks the spawner's counts and not the scene tree, so it covers copies that were spawned and
    // not yet given back.
    int LiveWaveObjects() {
        return Live("asteroid01") + Live("asteroid02") + Live("asteroid03") + Live("enemy_ship");
    }
    // Null once the ship has been given back, so callers use the result while the game is still
    // running.
    SceneObject* Player() {
        for (SceneObject* child : room->RoomRoot()->Children())
            if (child->Name().starts_with("player_ship") && child->ActiveSelf()) return child;
        return nullptr;
    }
    // Spawns `location` at the pose under the room and starts its T as the room would.
    template <class T>
    T* Place(const std::string& location, Vector3 at, Quaternion rotation = Quaternion::identity()) {
        // InitEntity hands the entity the handle it later gives itself back with, and HasHandle
        // tells whether that has happened. It also sets the starting motion, so a test that wants
        // an entity to stand still clears the velocity after this call.
        SpawnHandle h = room->EntitySpawner()->SpawnSync(location, room->RoomRoot(), at, rotation);
        T* entity = h.GameObject()->GetComponent<T>().Get();
        entity->InitEntity(h);
        return entity;
    }
    // The screen point at the middle of a window element.
    static Vector2 Middle(SceneObject& element) {
        // Corners 0 and 2 are diagonally opposite, so their average is the centre: (100, 200) and
        // (300, 260) give (200, 230).
        const auto corners = element.GetRectTransform()->GetWorldCorners();
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }

    // One frame of Step. Intervals in the rules such as 0.75 s and 1 s are whole numbers of these
    // frames, so events fall exactly on a frame.
    static constexpr double kDt = 0.25;
    std::shared_ptr<BattleRoom> room;
    double readyAt = 0;
};

TEST_F(DemoShooterTest, LoadRoomBuildsTheRoomStepByStep) {
    room = BattleRoom::Create();
    SingletonDriver::StartCoroutine(room->LoadRoom());
    // The coroutine runs up to its first wait inside StartCoroutine, so the root is there before
    // any frame has been stepped.
    ASSERT_TRUE(room->RoomRoot());
    EXPECT_EQ(room->RoomRoot()->Name(), "BattleRoom");
    EXPECT_EQ(room->EntitySpawner(), nullptr);  // waits for the music first
    int frames = 0;
    while (room->Steps() != Steps::Ready && frames < 40) {
        Step();
        ++frames;
    }
    ASSERT_EQ(room->Steps(), Steps::Ready);
    // Each load takes a frame at least: the clip, ten pools one after another, the window.
    EXPECT_GE(frames, 12);
    // Compared as an ordered list: the pools are created one after another, and the order is part
    // of the check.
    EXPECT_EQ(room->EntitySpawner()->PoolLocations(),
              (std::vector<std::string>{"player_ship", "player_bullet", "enemy_ship", "enemy_bullet",
                                        "asteroid01", "asteroid02", "asteroid03", "explosion_asteroid",
                                        "explosion_enemy", "explosion_player"}));
    auto music = room->RoomRoot()->GetComponent<platform::audio::AudioSource>();
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->Loop());
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->Clip()->Name(), "music_background");
    EXPECT_EQ(Live("player_ship"), 1);
    ASSERT_TRUE(Player());
    // Shows that the ship was started through InitEntity and not merely spawned.
    EXPECT_TRUE(Player()->GetComponent<EntityPlayer>()->HasHandle());
    EXPECT_EQ(Score(), "Score : 0");
    // The game-over view is part of the window from the start but stays hidden until the player
    // dies.
    EXPECT_FALSE(WindowSystem::GetWindow<UIBattleWindow>()->FindUIElement("OverView")->ActiveSelf());
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 0u);
}

TEST_F(DemoShooterTest, AWaveSpawnsTenObjectsThreeQuartersOfASecondApartThenPausesFourSeconds) {
    StartRoom();
    Player()->GetComponent<platform::physics::Collider>()->SetEnabled(false);  // nothing may end the game
    std::vector<double> spawnTimes;
    int last = 0;
    // Twelve spawns cover the whole first wave of ten and the first two of the next, so both the
    // gap inside a wave and the pause between waves are measured.
    while (spawnTimes.size() < 12) {
        Step();
        const double now = world().GetClock().Time();
        // Bounds the loop in game time; without it a room that stopped spawning would keep the
        // test running forever.
        ASSERT_LT(now - readyAt, 30);
        const int count = room->WaveSpawnCount();
        if (count != last && count != 0) spawnTimes.push_back(now - readyAt);  // 0: the wave's end
        last = count;
    }
    // The first wave runs from 1.0 to 1.0 + 0.75 * 9 = 7.75. The pause then puts the eleventh
    // spawn at 11.75 and the twelfth at 12.5.
    std::vector<double> expected{1.0};
    for (int i = 1; i < 10; ++i)
        expected.push_back(1.0 + 0.75 * i);
    expected.push_back(expected.back() + 4.0);
    expected.push_back(expected.back() + 0.75);
    ASSERT_EQ(spawnTimes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(spawnTimes[i], expected[i], 1e-6) << i;
    // The counter starts again with each wave, so after twelve spawns it stands at 2.
    EXPECT_EQ(room->WaveSpawnCount(), 2);
    // Enemies and asteroids both came, each started with its handle.
    int enemies = 0, asteroids = 0;
    for (SceneObject* child : room->RoomRoot()->Children()) {
        if (!child->ActiveSelf()) continue;
        if (auto enemy = child->GetComponent<EntityEnemy>()) {
            ++enemies;
            EXPECT_TRUE(enemy->HasHandle());
        }
        if (auto asteroid = child->GetComponent<EntityAsteroid>()) {
            ++asteroids;
            EXPECT_TRUE(asteroid->HasHandle());
        }
    }
    EXPECT_GT(enemies, 0);
    EXPECT_GT(asteroids, 0);
}

TEST_F(DemoShooterTest, SpawnsComeAtTheTopOfTheRoomAndTheRunRepeatsWithTheSeed) {
    auto run = [&](std::vector<std::string>& spawns) {
        // Seeded before the room is made, so any draw made during loading is the same in both runs
        // too.
        Random::InitState(5);
        StartRoom();
        Player()->GetComponent<platform::physics::Collider>()->SetEnabled(false);
        int last = 0;
        while (spawns.size() < 10) {
            // The set taken before the frame is the reference: a wave object found afterwards and
            // not in it is the one that was just spawned.
            std::set<SceneObject*> before = WaveObjects();
            Step();
            // No change in the counter means no spawn in this frame. The loop stops at the tenth
            // spawn, before the counter falls back to 0.
            if (room->WaveSpawnCount() == last) continue;
            last = room->WaveSpawnCount();
            SceneObject* spawned = nullptr;
            for (SceneObject* o : WaveObjects())
                if (!before.count(o)) spawned = o;
            ASSERT_TRUE(spawned);
            const Vector3 at = spawned->GetTransform().Position();
            EXPECT_GE(at.x, -6);
            EXPECT_LE(at.x, 6);
            EXPECT_EQ(at.y, 0);
            // Exact equality holds because the object is looked at in the very frame it was
            // spawned, before it has moved.
            EXPECT_EQ(at.z, 20);
            EXPECT_EQ(spawned->GetTransform().Rotation(), Quaternion::identity());
            // Kind and position together form the record, so the two runs must agree on both
            // random choices.
            spawns.push_back(spawned->Name() + "@" + std::to_string(at.x));
        }
        // The room's root goes away only during the next frame, so one is stepped before the
        // second run builds its own room.
        room->DestroyRoom();
        Step();
    };
    std::vector<std::string> first, second;
    run(first);
    run(second);
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(second, first);
}

TEST_F(DemoShooterTest, MessagesScoreAndGameOverStopsTheWavesButNotTheScore) {
    StartRoom();
    const Quaternion turn = Quaternion::Euler(0, 30, 0);
    // The message is handled inside the send call, so score and explosion are checked without
    // stepping a frame.
    E::EnemyDead::SendEventMessage({1, 0, 5}, turn);
    EXPECT_EQ(Score(), "Score : 10");
    EXPECT_EQ(Live("explosion_enemy"), 1);
    E::AsteroidExplosion::SendEventMessage({-1, 0, 5}, turn);
    // 10 for the enemy plus 1 for the asteroid.
    EXPECT_EQ(Score(), "Score : 11");
    EXPECT_EQ(Live("explosion_asteroid"), 1);
    Step(4);  // an explosion goes back after 1 s
    EXPECT_EQ(Live("explosion_enemy"), 0);
    EXPECT_EQ(Live("explosion_asteroid"), 0);

    E::PlayerDead::SendEventMessage({0, 0, 0}, Quaternion::identity());
    EXPECT_EQ(room->Steps(), Steps::GameOver);
    EXPECT_EQ(Live("explosion_player"), 1);
    EXPECT_TRUE(WindowSystem::GetWindow<UIBattleWindow>()->FindUIElement("OverView")->ActiveSelf());
    // The counter is remembered instead of expecting a fixed number: the 10 s that follow are
    // longer than the 4 s pause, so a wave still running would have changed it.
    const int spawned = room->WaveSpawnCount();
    Step(40);  // 10 s
    EXPECT_EQ(room->WaveSpawnCount(), spawned);
    EXPECT_EQ(LiveWaveObjects(), 0);
    E::EnemyDead::SendEventMessage({0, 0, 5}, turn);
    // Still counted after game over: 11 plus 10 for one more enemy.
    EXPECT_EQ(Score(), "Score : 21");
    EXPECT_EQ(room->TotalScore(), 21);
}

TEST_F(DemoShooterTest, ContactsGiveBackByNameAndEachObjectOnlyOnce) {
    StartRoom();
    EventGroup heard;
    std::vector<std::string> messages;
    heard.AddListener<E::AsteroidExplosion>([&](const auto&) { messages.push_back("asteroid"); })
        .AddListener<E::EnemyDead>([&](const auto&) { messages.push_back("enemy"); })
        .AddListener<E::PlayerDead>([&](const auto&) { messages.push_back("player"); });
    const Quaternion back = Quaternion::Euler(0, 180, 0);

    // A player's bullet meets two asteroids in one step: both explode, the bullet goes back once.
    Place<EntityAsteroid>("asteroid01", {-4.3f, 0, 12})
        ->GetSceneObject()
        ->GetComponent<platform::physics::Rigidbody>()
        ->SetVelocity({});
    // The asteroids stand 0.6 apart on either side of x = -4, the line the bullet flies along.
    // Their velocity is cleared so both are still there when it arrives.
    Place<EntityAsteroid>("asteroid02", {-3.7f, 0, 12})
        ->GetSceneObject()
        ->GetComponent<platform::physics::Rigidbody>()
        ->SetVelocity({});
    Place<EntityBullet>("player_bullet", {-4, 0, 10});
    // An enemy's bullet flies through an enemy ship.
    auto* enemy = Place<EntityEnemy>("enemy_ship", {4, 0, 6});
    enemy->GetSceneObject()->GetComponent<platform::physics::Rigidbody>()->SetVelocity({});
    // Turned to face down the room, so it starts at z = 8 and crosses the ship standing at z = 6.
    auto* enemyBullet = Place<EntityBullet>("enemy_bullet", {4, 0, 8}, back);
    // One frame is enough for the contacts and ends 0.25 s after Ready, well before the first wave
    // spawn at 1.0 s could add asteroids to the counts.
    Step(1);
    EXPECT_EQ(Live("player_bullet"), 0);
    EXPECT_EQ(Live("asteroid01") + Live("asteroid02"), 0);
    // One waiting copy, not two: the second contact found the bullet already given back.
    EXPECT_EQ(room->EntitySpawner()->WaitingCount("player_bullet"), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"asteroid", "asteroid"}));
    EXPECT_EQ(Score(), "Score : 2");
    EXPECT_TRUE(enemyBullet->HasHandle());
    EXPECT_TRUE(enemy->HasHandle());

    // A player's bullet meeting an enemy's bullet goes back (and the enemy's, which met something not the
    // enemies', too); one meeting the player's own ship does not.
    messages.clear();
    // (Held still: at full speed they would pass each other within one step.)
    auto* mine = Place<EntityBullet>("player_bullet", {-2, 0, 14});
    // Only 0.3 in front of the other bullet, close enough for the two colliders to touch while
    // both stand still.
    auto* theirs = Place<EntityBullet>("enemy_bullet", {-2, 0, 14.3f}, back);
    for (auto* bullet : {mine, theirs})
        bullet->GetSceneObject()->GetComponent<platform::physics::Rigidbody>()->SetVelocity({});
    auto* near = Place<EntityBullet>("player_bullet", Player()->GetTransform().Position());
    Step(1);
    EXPECT_FALSE(mine->HasHandle());
    EXPECT_FALSE(theirs->HasHandle());
    EXPECT_TRUE(near->HasHandle());

    // Leaving the boundary gives back; the enemy's bullet heading down leaves at the bottom.
    Step(8);
    EXPECT_FALSE(enemyBullet->HasHandle());
    EXPECT_FALSE(near->HasHandle());
    // Bullets leaving the room or hitting each other go back silently; none of the three messages
    // is sent for them.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 0u);
}

TEST_F(DemoShooterTest, ThePlayerFliesInItsBoundaryFiresWhileFire1IsHeldAndDiesOnContact) {
    StartRoom();
    SceneObject* player = Player();
    // Full right and full back together, held for 2 s, drive the ship into the corner of its
    // boundary at x = 6, z = -4.
    ScriptedInput::SetAxis("Horizontal", 1);
    ScriptedInput::SetAxis("Vertical", -1);
    Step(8);
    EXPECT_NEAR(player->GetTransform().Position().x, 6, 1.3f);  // clamped at the step, then one more move
    EXPECT_LE(player->GetTransform().Position().z, -4 + 1.3f);
    EXPECT_EQ(player->GetTransform().Position().y, 0);
    // The ship banks with its sideways movement, -50 degrees at full right. The angle between the
    // rotations is compared because equal rotations need not have equal components.
    EXPECT_LT(Quaternion::Angle(player->GetTransform().Rotation(), Quaternion::Euler(0, 0, -50)), 0.01f);
    // Released before the firing part, so the ship no longer moves while the shot positions are
    // compared with its own.
    ScriptedInput::SetAxis("Horizontal", 0);
    ScriptedInput::SetAxis("Vertical", 0);

    // One shot per FireRate (0.25 s) while held, with the gun's sound.
    int shots = 0;
    EventGroup heard;
    heard.AddListener<E::PlayerFireBullet>([&](const auto& m) {
        ++shots;
        // The muzzle sits 1.25 in front of the ship's origin.
        EXPECT_NEAR(m.Position.z, player->GetTransform().Position().z + 1.25f, 1e-4f);
    });
    ScriptedInput::SetButton("Fire1", true);
    world().Step(0.125);
    // With the frame above that makes 17 frames with the button held. A shot every third frame,
    // such as in frames 1, 4, 7, 10, 13 and 16, gives six.
    for (int i = 0; i < 16; ++i)
        world().Step(0.125);
    ScriptedInput::SetButton("Fire1", false);
    Step(1);
    // Strictly after the next fire time: with frames of 0.125 s a shot every third frame.
    EXPECT_EQ(shots, 6);
    EXPECT_EQ(player->GetComponent<platform::audio::AudioSource>()->PlayCount(), 6);

    // An asteroid on the ship: the player dies (once) and the game is over.
    int deaths = 0;
    heard.AddListener<E::PlayerDead>([&](const auto&) { ++deaths; });
    // Placed 1 in front of the ship, so the contact comes within the next frame whatever the wave
    // is doing.
    Place<EntityAsteroid>("asteroid03", player->GetTransform().Position() + Vector3{0, 0, 1});
    Step(1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(room->Steps(), Steps::GameOver);
    // The ship has gone back to its pool, so the pointer taken at the start is not used past this
    // point.
    EXPECT_EQ(Live("player_ship"), 0);
}

TEST_F(DemoShooterTest, AnEnemyFiresOnceEveryIntervalAndDodgesAwayFromTheSide) {
    StartRoom();
    // Starts at x = 3, on the right side, so a dodge away from that side has a negative target.
    auto* enemy = Place<EntityEnemy>("enemy_ship", {3, 0, 18});
    auto gun = enemy->GetSceneObject()->GetComponent<platform::audio::AudioSource>();
    EXPECT_EQ(enemy->GetSceneObject()->GetComponent<platform::physics::Rigidbody>()->Velocity(),
              Vector3(0, 0, -5));
    bool dodgedLeft = false;
    for (int i = 0; i < 20; ++i) {  // 5 s
        Step();
        if (enemy->TargetManeuver() < 0) dodgedLeft = true;
        // Checked every frame, since the target changes during the flight: a dodge to the left may
        // reach -5 but not go beyond it.
        EXPECT_GE(enemy->TargetManeuver(), -5.0f);
    }
    EXPECT_EQ(gun->PlayCount(), 2);  // at 2 s and 4 s, not on every frame after the first interval
    EXPECT_TRUE(dodgedLeft);
}

TEST_F(DemoShooterTest, DestroyRoomTakesEverythingDownAndARoomDestroyedWhileLoadingStops) {
    StartRoom();
    // A handle turns false once its object is destroyed, which a plain pointer could not show.
    platform::Handle<SceneObject> root(room->RoomRoot());
    // 2 s after Ready covers the spawns at 1.0 and 1.75, so there is something alive for
    // DestroyRoom to take down.
    Step(8);
    ASSERT_GT(LiveWaveObjects(), 0);
    room->DestroyRoom();
    // The window and the pools are gone as soon as DestroyRoom returns; the root object follows in
    // the next frame.
    EXPECT_EQ(WindowSystem::GetWindow<UIBattleWindow>(), nullptr);
    EXPECT_TRUE(room->EntitySpawner()->PoolLocations().empty());
    Step();
    EXPECT_FALSE(root);
    // The room object itself is still held by the fixture, so an unchanged score shows that it no
    // longer listens.
    E::EnemyDead::SendEventMessage({}, Quaternion::identity());
    EXPECT_EQ(room->TotalScore(), 0);
    const size_t objects = world().Scenes().ActiveScene().RootCount();

    auto early = BattleRoom::Create();
    SingletonDriver::StartCoroutine(early->LoadRoom());
    // Loading needs at least 12 frames, so after 3 the room is still waiting on its loads.
    Step(3);
    early->DestroyRoom();
    // Enough frames for the rest of the loading to finish, had the coroutine gone on after the
    // destroy.
    Step(20);
    EXPECT_EQ(early->Steps(), Steps::None);
    EXPECT_EQ(WindowSystem::GetWindow<UIBattleWindow>(), nullptr);
    EXPECT_LE(world().Scenes().ActiveScene().RootCount(), objects + 1);  // the spawner's own object at most
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 0u);
}

TEST_F(DemoShooterTest, TheWindowsShowTheirTexts) {
    // Loading: one more dot every 0.2 s, back to none after six.
    auto loading = WindowSystem::OpenWindowAsync<UILoadingWindow>("UILoading");
    // Frames of zero length let the load proceed without moving the clock, so no dot has been
    // added when the first text is read.
    for (int i = 0; i < 10 && !loading->IsDone(); ++i)
        world().Step(0);
    ASSERT_TRUE(loading->Succeeded());
    auto* info = WindowSystem::GetWindow<UILoadingWindow>()->GetUIComponent<platform::ui::Text>("info");
    EXPECT_EQ(info->GetText(), "Loading");
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i) {
        world().Step(0.2);
        texts.push_back(info->GetText());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading....",
                                               "Loading.....", "Loading......", "Loading", "Loading."}));
    // Opening a window that is already open refreshes it inside the call, so the dots are gone
    // without another frame.
    WindowSystem::OpenWindowAsync<UILoadingWindow>("UILoading");  // refreshed
    EXPECT_EQ(info->GetText(), "Loading");

    // About: the raw file's text; the mask closes it.
    auto about = WindowSystem::OpenWindowAsync<UIAboutWindow>("UIAbout");
    Step(3);
    ASSERT_TRUE(about->Succeeded());
    auto* window = WindowSystem::GetWindow<UIAboutWindow>();
    EXPECT_TRUE(
        window->GetUIComponent<platform::ui::Text>("bg/info")->GetText().starts_with("Space Shooter"));
    // The window is closed by a real tap through the input system, aimed slightly off the centre
    // of the mask.
    ScriptedInput::Tap(Middle(*window->FindUIElement("mask")) + Vector2{10, 10});
    Step();
    EXPECT_EQ(WindowSystem::GetWindow<UIAboutWindow>(), nullptr);

    // A load that finishes after the window was destroyed does nothing.
    WindowSystem::OpenWindowAsync<UIAboutWindow>("UIAbout");
    // Stops at the first frame in which the window is prepared, so that it is closed as early as
    // possible after its text load was started.
    for (int i = 0; i < 10 && !WindowSystem::GetWindow<UIAboutWindow>()->IsPrepared(); ++i)
        world().Step(0.0);
    auto* again = WindowSystem::GetWindow<UIAboutWindow>();
    ASSERT_TRUE(again->IsPrepared());
    // Closing the window destroys the label, so it is held through a handle and tested before it
    // is read again. The check passes if the label is gone or its text is unchanged.
    platform::Handle<platform::ui::Text> label(again->GetUIComponent<platform::ui::Text>("bg/info"));
    const std::string before = label->GetText();
    WindowSystem::CloseWindow<UIAboutWindow>();
    Step(3);
    EXPECT_FALSE(label && label->GetText() != before);
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 0u);
}

TEST_F(DemoShooterTest, TheHomeWindowStartsTheBattleAndTheHomeStateClosesIt) {
    platform::gameframework::StateMachine machine;
    machine.AddNode<FsmSceneHome>();
    machine.AddNode<FsmSceneBattle>();
    std::shared_ptr<BattleRoom> made;
    // Runs when the battle state is entered. The room is stored in made as well, so the test can
    // still inspect it after the state has let go of it.
    machine.GetNode<FsmSceneBattle>()->SetBattleRoomFactory([&]() -> std::shared_ptr<IBattleRoom> {
        made = BattleRoom::Create();
        SingletonDriver::StartCoroutine(made->LoadRoom());
        return made;
    });
    machine.GetNode<FsmSceneHome>()->SetEnterAction(
        [] { WindowSystem::OpenWindowAsync<UIHomeWindow>(std::string(UIHomeWindow::kTemplate)); });
    // The windows' buttons only send scene events; these listeners turn them into state changes. A
    // tap on Start thus runs from window to event to battle state to room factory.
    EventGroup scenes;
    scenes
        .AddListener<SceneEventDefine::ChangeToBattleScene>(
            [&](const auto&) { machine.ChangeState<FsmSceneBattle>(); })
        .AddListener<SceneEventDefine::ChangeToHomeScene>(
            [&](const auto&) { machine.ChangeState<FsmSceneHome>(); });

    machine.Run<FsmSceneHome>();
    Step(2);
    auto* home = WindowSystem::GetWindow<UIHomeWindow>();
    ASSERT_TRUE(home && home->IsPrepared());
    EXPECT_EQ(home->GetUIComponent<platform::ui::Text>("version")->GetText(), "Ver : ");
    ScriptedInput::Tap(Middle(*home->FindUIElement("Start")));
    // One frame carries the whole chain: the tap is read, the event is sent, the state changes and
    // the home window closes.
    Step();
    EXPECT_EQ(machine.CurrentNode(), "FsmSceneBattle");
    EXPECT_EQ(WindowSystem::GetWindow<UIHomeWindow>(), nullptr);
    ASSERT_TRUE(made);
    for (int i = 0; i < 40 && made->Steps() != Steps::Ready; ++i) {
        Step();
        // The machine is local to this test and not driven by the world's frames, so the battle
        // state is updated by hand after each one.
        machine.Update();
    }
    EXPECT_EQ(made->Steps(), Steps::Ready);

    // Home from the game-over view destroys the room and its window, and the home window opens again.
    E::PlayerDead::SendEventMessage({}, Quaternion::identity());
    Step();
    auto* battle = WindowSystem::GetWindow<UIBattleWindow>();
    ASSERT_TRUE(battle);
    // Home sits inside the game-over view, which the PlayerDead message has just made visible.
    ScriptedInput::Tap(Middle(*battle->FindUIElement("OverView/Home")));
    Step();
    EXPECT_EQ(machine.CurrentNode(), "FsmSceneHome");
    EXPECT_EQ(WindowSystem::GetWindow<UIBattleWindow>(), nullptr);
    // Leaving the battle state destroyed the room; its empty pools show it, as after a direct
    // DestroyRoom call.
    EXPECT_TRUE(made->EntitySpawner()->PoolLocations().empty());
    Step(2);
    EXPECT_TRUE(WindowSystem::GetWindow<UIHomeWindow>()->IsPrepared());
}

TEST_F(DemoShooterTest, ASteadyBattleFrameAllocatesNothingOncePoolsAreWarm) {
    StartRoom();
    // A ship that died would end the game and stop the waves that the measurement needs.
    Player()->GetComponent<platform::physics::Collider>()->SetEnabled(false);
    // Two waves warm every pool the waves use.
    Step(64);
    // Frames between two spawns: ships and asteroids fly, enemies dodge and wait to fire, triggers stay.
    for (int i = 0; i < 200 && (room->Steps() != Steps::WaitSpawn || room->WaveSpawnCount() != 3); ++i)
        Step();
    // The third spawn of a wave. By the wave times, 16 s after Ready lies inside the second wave,
    // which ends at 18.5, so the loop runs into the third wave and stops at 22.5 + 2 * 0.75 = 24
    // s.
    ASSERT_EQ(room->WaveSpawnCount(), 3);
    ASSERT_GT(LiveWaveObjects(), 0);
    // Created last, so neither the warm-up nor the checks above are counted.
    tools::AllocationCounter counter;
    // The two frames cover 0.25 s, less than the 0.75 s to the next spawn, so what is measured is
    // flight, dodging and triggers without a spawn.
    world().Step(0.125);
    world().Step(0.125);
    EXPECT_EQ(counter.Count(), 0);
}

}  // namespace
}  // namespace kavo::test
