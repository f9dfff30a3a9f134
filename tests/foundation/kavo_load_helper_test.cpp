/*
 * Tests loading, sharing, instantiating and releasing assets against an in-memory loader that
 * hands out numbered handles. A load goes through the helper to one record per package and name,
 * which counts its users; the last release gives the handle back to the loader. The tests compare
 * record counts, live handles and the order of releases, and many end by checking that no handle
 * was lost or returned twice. Held asynchronous loads allow other calls to be placed between the
 * request and its completion.
 */
#include "foundation/kavo_load_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_loader.h"
#include "foundation/load_helper.h"
#include "platform/document/field_codecs.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_object.h"
#include "support/kavo_test.h"

// Asset classes of the fake loader. Outside the unnamed namespace: the loads' coroutine templates are
// instantiated with them, and a frame may hold only types with linkage.
namespace kavo::test {
struct FakeSprite : platform::EngineObject {
    using EngineObject::EngineObject;
};
// Differs from FakeSprite in type alone, for requests that name the wrong class.
struct FakeTexture : platform::EngineObject {
    using EngineObject::EngineObject;
};
}  // namespace kavo::test

namespace kavo {
namespace {

using platform::EngineObject;
using platform::LogLevel;
using platform::SceneObject;
using test::FakeLoader;
using test::FakeSprite;
using test::FakeTexture;
using Mode = FakeLoader::Mode;

// A component of a template, with a reference into the template's own tree.
class LoadedTurret : public platform::Behaviour {
  public:
    int ammo = 0;
    platform::Handle<SceneObject> barrel;
    // Lists the fields that a copy of the component carries over.
    KAVO_FIELDS(LoadedTurret, ammo, barrel)
};
// Registration is what allows a template with this component to be copied; UnregisteredPart below
// lacks it on purpose.
KAVO_COMPONENT(LoadedTurret, platform::Behaviour);

// Never registered: a template holding it cannot be copied.
class UnregisteredPart : public platform::Behaviour {};

class LoadTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        hero = std::make_shared<FakeSprite>("Hero");
        gold = std::make_shared<FakeSprite>("Gold");
        loader.Add("hero", hero);
        loader.Add("gold", gold);
        // Handle numbers restart at 1 with each test's own loader, which is why the tests can name
        // them outright.
        loader.Install();
    }
    void TearDown() override {
        KavoTest::TearDown();
    }

    // HasLoad is asked first because GetLoad creates a missing record, and a check must not add
    // one.
    std::shared_ptr<LoadHandle> Record(std::string_view pkg, std::string_view res) {
        return LoadHelper::HasLoad(pkg, res) ? LoadHelper::GetLoad(pkg, res) : nullptr;
    }
    // Every handle the loader gave out went back exactly once.
    void ExpectNoHandleLostOrDoubled() {
        EXPECT_TRUE(loader.LiveHandles().empty());
        EXPECT_EQ(loader.badReleases, 0);
    }

    FakeLoader loader;
    std::shared_ptr<FakeSprite> hero;
    std::shared_ptr<FakeSprite> gold;
};

// ---- counting and release ----

TEST_F(LoadTest, RepeatedLoadsShareOneRecordUntilTheLastRelease) {
    // Three loads count as three uses but reach the loader once; the other two are served from the
    // record.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>()), hero);
    ASSERT_EQ(loader.syncCalls.size(), 1u);
    EXPECT_EQ(loader.syncCalls[0].type, &TypeOf<FakeSprite>());
    auto record = Record("ui", "hero");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->RefCount, 3);
    EXPECT_EQ(record->Handle, 1);
    EXPECT_EQ(record->Object, hero);

    // Two of the three references go back here, so the handle must still be held afterwards.
    KAVOLoadHelper::Release(hero);
    KAVOLoadHelper::Release(hero);
    EXPECT_TRUE(loader.released.empty());
    EXPECT_TRUE(LoadHelper::HasLoad("ui", "hero"));
    KAVOLoadHelper::Release(hero);
    EXPECT_EQ(loader.released, std::vector<int>{1});
    EXPECT_FALSE(LoadHelper::HasLoad("ui", "hero"));
    // The lookup from object to record has to go together with the record, or a later load would
    // find a stale entry.
    EXPECT_EQ(LoadHelper::FindLoadHandle(hero.get()), nullptr);
    ExpectNoHandleLostOrDoubled();
}

// The record is still dropped at the last release; only the call to the loader is left out.
TEST_F(LoadTest, AZeroHandleIsNeverReleased) {
    loader.SetMode("hero", Mode::ZeroHandle);
    ASSERT_EQ(KAVOLoadHelper::LoadAsset("hero", TypeOf<FakeSprite>()), hero);
    KAVOLoadHelper::Release(hero);
    EXPECT_TRUE(loader.released.empty());
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
}

TEST_F(LoadTest, PackagelessFormsKeyUnderDefaultAndPassAnEmptyPackage) {
    ASSERT_EQ(KAVOLoadHelper::LoadAsset<FakeSprite>("hero"), hero);
    // The loader sees the empty package as it was given, while the record is filed under
    // "Default".
    EXPECT_EQ(loader.syncCalls.at(0).pkg, "");
    EXPECT_TRUE(LoadHelper::HasLoad("Default", "hero"));
    EXPECT_EQ(Record("Default", "hero")->PkgName, "Default");
    // "" and "Default" are one key: the second load is served from the record.
    EXPECT_EQ(KAVOLoadHelper::LoadAsset("Default", "hero", TypeOf<FakeSprite>()), hero);
    EXPECT_EQ(loader.syncCalls.size(), 1u);

    auto task = KAVOLoadHelper::LoadAssetAsync<FakeSprite>("gold");
    // The fake answers at once when it is not holding loads, so the task is finished without a
    // frame.
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), gold);
    EXPECT_EQ(loader.asyncCalls.at(0).pkg, "");
    EXPECT_TRUE(KAVOLoadHelper::VerifyAssetValidity("gold"));
    EXPECT_FALSE(KAVOLoadHelper::VerifyAssetValidity("ui", "missing"));
}

TEST_F(LoadTest, ReleaseAllForgetsEveryRecordAndCallsOnlyReleaseAllAction) {
    KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>());
    KAVOLoadHelper::LoadAsset("ui", "gold", TypeOf<FakeSprite>());
    KAVOLoadHelper::ReleaseAll();
    EXPECT_EQ(loader.releaseAllCalls, 1);
    // The handles are not released one by one: the single release-all call covers them.
    EXPECT_TRUE(loader.released.empty());
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
    EXPECT_EQ(LoadHelper::FindLoadHandle(hero.get()), nullptr);

    // Releasing an asset afterwards only logs.
    KAVOLoadHelper::Release(hero);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "此obj Hero Handle 不存在 请检查 请先创建设置"));
    EXPECT_TRUE(loader.released.empty());
}

TEST_F(LoadTest, ReleasingWhatWasNeverLoadedLogsAndChangesNothing) {
    KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>());
    auto stray = std::make_shared<FakeSprite>("Stray");
    KAVOLoadHelper::Release(stray);
    // Null is logged like an unknown object with an empty name, hence the two spaces in the second
    // message.
    KAVOLoadHelper::Release(nullptr);
    // The instance form ignores null and objects it did not create without logging, so four calls
    // leave two errors.
    KAVOLoadHelper::ReleaseInstantiate(nullptr);
    KAVOLoadHelper::ReleaseInstantiate(stray);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"此obj Stray Handle 不存在 请检查 请先创建设置",
                                        "此obj  Handle 不存在 请检查 请先创建设置"}));
    EXPECT_EQ(Record("ui", "hero")->RefCount, 1);
    EXPECT_TRUE(loader.released.empty());
}

TEST_F(LoadTest, RegistryMapsObjectsToOneRecordOnly) {
    // GetLoad creates the record at the first request and returns the same one afterwards.
    auto a = LoadHelper::GetLoad("p", "a");
    auto b = LoadHelper::GetLoad("p", "b");
    EXPECT_EQ(LoadHelper::GetLoad("p", "a"), a);
    EXPECT_TRUE(LoadHelper::AddLoadHandle(hero, a));
    // Adding the same pair again is accepted; only a different record for the same object is
    // refused, as an object must lead back to one record.
    EXPECT_TRUE(LoadHelper::AddLoadHandle(hero, a));
    EXPECT_FALSE(LoadHelper::AddLoadHandle(hero, b));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "此obj Hero Handle 已存在 且前后不一致 请检查 请勿创建多个"));
    EXPECT_EQ(LoadHelper::GetLoadHandle(hero.get()), a);
    EXPECT_FALSE(LoadHelper::RemoveLoadHandle(*b));  // b has no object
    EXPECT_TRUE(LoadHelper::RemoveLoadHandle(hero.get()));
    EXPECT_FALSE(LoadHelper::RemoveLoadHandle(hero.get()));
    // One error is the mismatch above; of the two failed removals, only one logs.
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);

    EXPECT_TRUE(LoadHelper::PutLoad("p", "a"));
    EXPECT_FALSE(LoadHelper::PutLoad("p", "a"));
    EXPECT_FALSE(LoadHelper::PutLoad("q", "a"));
    // The record is emptied on its return to the pool even though the test still points to it, so
    // a kept record pointer says nothing about its asset after PutLoad.
    EXPECT_TRUE(a->PkgName.empty());  // pooled: recycled
    LoadHelper::PutAll();
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
}

// ---- shared asynchronous loads ----

TEST_F(LoadTest, OverlappingAsyncLoadsShareOneLoaderCall) {
    loader.SetHoldAsync(true);
    auto first = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
    // The second request finds the record waiting and joins it, so no new loader call is made.
    auto second = KAVOLoadHelper::LoadAssetAsync<FakeSprite>("ui", "hero");
    EXPECT_EQ(loader.asyncCalls.size(), 1u);
    EXPECT_TRUE(Record("ui", "hero")->WaitAsync);

    loader.Complete();
    // The request that started the load finishes inside Complete; the one that joined it has to
    // wait for a frame.
    ASSERT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_EQ(first.Result(), hero);
    EXPECT_FALSE(second.IsCompleted());  // checks once per frame
    Frames(1);
    ASSERT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_EQ(second.Result(), hero);
    EXPECT_EQ(loader.asyncCalls.size(), 1u);
    // Each of the two callers holds a reference of its own, so it takes two releases to free the
    // handle.
    EXPECT_EQ(Record("ui", "hero")->RefCount, 2);
    EXPECT_FALSE(Record("ui", "hero")->WaitAsync);

    KAVOLoadHelper::Release(hero);
    EXPECT_TRUE(loader.released.empty());
    KAVOLoadHelper::Release(hero);
    EXPECT_EQ(loader.released, std::vector<int>{1});
    ExpectNoHandleLostOrDoubled();
}

TEST_F(LoadTest, AFailedOrThrowingSharedLoadLeavesNoRecord) {
    for (Mode mode : {Mode::Fail, Mode::Throw}) {
        SCOPED_TRACE(static_cast<int>(mode));
        loader.SetMode("hero", mode);
        // Set again in each round, because the end of the loop body switches it off.
        loader.SetHoldAsync(true);
        auto first = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
        auto second = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
        loader.Complete();
        Frames(1);
        ASSERT_TRUE(first.IsCompleted());
        ASSERT_TRUE(second.IsCompletedSuccessfully());
        // Only the request that started the load receives the exception; the one that joined it
        // gets null in both modes.
        if (mode == Mode::Throw) {
            EXPECT_TRUE(first.IsFaulted());
        } else {
            EXPECT_EQ(first.Result(), nullptr);
        }
        EXPECT_EQ(second.Result(), nullptr);
        EXPECT_EQ(LoadHelper::RecordCount(), 0);

        // Thrown at the call rather than through the task: the same.
        loader.SetHoldAsync(false);
        auto direct = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
        EXPECT_EQ(direct.IsFaulted(), mode == Mode::Throw);
        EXPECT_EQ(LoadHelper::RecordCount(), 0);
    }
    loader.SetMode("hero", Mode::Throw);
    // The synchronous form passes the loader's exception to its caller, but only after the record
    // has been dropped.
    EXPECT_THROW(KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>()), std::runtime_error);
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
}

TEST_F(LoadTest, CallbackFormsCallTheActionOrLogTheFailure) {
    // The loads complete during the calls, so the results can be compared without stepping a
    // frame.
    std::vector<std::shared_ptr<EngineObject>> got;
    std::vector<std::shared_ptr<FakeSprite>> typed;
    KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>(),
                                   [&](std::shared_ptr<EngineObject> a) { got.push_back(a); });
    KAVOLoadHelper::LoadAssetAsync<FakeSprite>("ui", "gold",
                                               [&](std::shared_ptr<FakeSprite> a) { typed.push_back(a); });
    KAVOLoadHelper::LoadAssetAsync("ui", "missing", TypeOf<FakeSprite>(),
                                   [&](std::shared_ptr<EngineObject> a) { got.push_back(a); });
    KAVOLoadHelper::LoadAssetAsync<FakeSprite>("nothing",
                                               [&](std::shared_ptr<FakeSprite> a) { typed.push_back(a); });
    KAVOLoadHelper::LoadAssetAsync("ui", "gold", TypeOf<FakeSprite>(), nullptr);  // no action: just loads
    EXPECT_EQ(got, (std::vector<std::shared_ptr<EngineObject>>{hero}));
    EXPECT_EQ(typed, (std::vector<std::shared_ptr<FakeSprite>>{gold}));
    // The package is logged as the caller gave it, so the packageless form shows an empty one and
    // not "Default".
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"异步加载对象失败 ui missing", "异步加载对象失败  nothing"}));
    // The load without an action counts as a use like the one before it.
    EXPECT_EQ(Record("ui", "gold")->RefCount, 2);
}

// ---- instances ----

TEST_F(LoadTest, InstancesRememberTheirTemplate) {
    auto prefab = SceneObject::Create("Ship");
    SceneObject::Create("Gun", prefab.Get());
    // The loader serves the scene object itself as the asset, so the template must not be what a
    // caller gets back.
    loader.Add("ship", prefab->SharedAs<EngineObject>());

    auto a = KAVOLoadHelper::LoadAssetInstantiate("units", "ship");
    auto b = KAVOLoadHelper::LoadAssetAsyncInstantiate("units", "ship");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(b.IsCompletedSuccessfully());
    EXPECT_NE(a, prefab);
    EXPECT_NE(b.Result(), a);
    EXPECT_EQ(a->Name(), "Ship(Clone)");
    ASSERT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(a->GetChild(0)->Name(), "Gun");
    EXPECT_EQ(KAVOLoadHelper::InstanceCount(), 2);
    // Each instance holds one reference to the template's record.
    EXPECT_EQ(Record("units", "ship")->RefCount, 2);

    KAVOLoadHelper::ReleaseInstantiate(a);
    // If this repeated release were counted, it would take the reference that belongs to the
    // second instance, and the handle would go back too early.
    KAVOLoadHelper::ReleaseInstantiate(a);  // already given back: ignored
    EXPECT_TRUE(loader.released.empty());
    EXPECT_TRUE(a);  // not destroyed here
    KAVOLoadHelper::ReleaseInstantiate(b.Result());
    EXPECT_EQ(loader.released, std::vector<int>{1});
    EXPECT_EQ(KAVOLoadHelper::InstanceCount(), 0);
    EXPECT_TRUE(log().Texts(LogLevel::Error).empty());

    // A template that is not a scene object gives no instance (and keeps no reference).
    EXPECT_EQ(KAVOLoadHelper::LoadAssetInstantiate("units", "hero"), nullptr);
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
    ExpectNoHandleLostOrDoubled();
}

TEST_F(LoadTest, InstancesAreDeepCopiesWithComponentsAndInternalReferences) {
    auto outside = SceneObject::Create("Outside");
    auto prefab = SceneObject::Create("Turret");
    auto barrel = SceneObject::Create("Barrel", prefab.Get());
    auto turret = prefab->AddComponent<LoadedTurret>();
    turret->ammo = 12;
    // This reference points into the template's own tree and has to be redirected in each copy,
    // unlike the one to the outside object.
    turret->barrel = barrel;
    auto aimer = barrel->AddComponent<LoadedTurret>();
    aimer->barrel = outside;  // outside the template: kept as it is
    loader.Add("turret", prefab->SharedAs<EngineObject>());

    auto a = KAVOLoadHelper::LoadAssetInstantiate("units", "turret");
    auto b = KAVOLoadHelper::LoadAssetAsyncInstantiate("units", "turret");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(b.IsCompletedSuccessfully());
    // Both ways of instantiating have to give the same result, so the same checks run on each
    // copy.
    for (const auto& copy : {a, b.Result()}) {
        auto copied = copy->GetComponent<LoadedTurret>();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, turret);
        EXPECT_EQ(copied->ammo, 12);
        ASSERT_EQ(copy->ChildCount(), 1);
        EXPECT_EQ(copied->barrel.Get(), copy->GetChild(0));  // into this copy, not the template
        auto copiedAimer = copy->GetChild(0)->GetComponent<LoadedTurret>();
        ASSERT_NE(copiedAimer, nullptr);
        EXPECT_EQ(copiedAimer->barrel.Get(), outside);
    }
    // The two copies have separate children and do not share one.
    EXPECT_NE(a->GetChild(0), b.Result()->GetChild(0));
    EXPECT_EQ(turret->barrel.Get(), barrel);  // the template is untouched

    KAVOLoadHelper::ReleaseInstantiate(a);
    KAVOLoadHelper::ReleaseInstantiate(b.Result());
    ExpectNoHandleLostOrDoubled();
}

// The load succeeds and only the copying fails afterwards; without the reference being given back,
// the record would stay with no instance to release it.
TEST_F(LoadTest, ARefusedCopyGivesTheLoadsReferenceBack) {
    auto prefab = SceneObject::Create("Broken");
    prefab->AddComponent<UnregisteredPart>();
    loader.Add("broken", prefab->SharedAs<EngineObject>());
    EXPECT_THROW(KAVOLoadHelper::LoadAssetInstantiate("units", "broken"), InvalidOperationError);
    auto task = KAVOLoadHelper::LoadAssetAsyncInstantiate("units", "broken");
    // The asynchronous form reports the same exception through its task instead of throwing at the
    // call.
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(std::rethrow_exception(task.Exception()), InvalidOperationError);
    EXPECT_EQ(KAVOLoadHelper::InstanceCount(), 0);
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
    ExpectNoHandleLostOrDoubled();
}

TEST_F(LoadTest, AnInstanceReleasedAfterReleaseAllOnlyLogs) {
    auto prefab = SceneObject::Create("Ship");
    loader.Add("ship", prefab->SharedAs<EngineObject>());
    std::shared_ptr<EngineObject> fromAction;
    auto done = KAVOLoadHelper::LoadAssetAsyncInstantiate(
        "units", "ship", [&](std::shared_ptr<EngineObject> i) { fromAction = i; });
    ASSERT_TRUE(done.IsCompletedSuccessfully());
    ASSERT_NE(fromAction, nullptr);
    // The action must not run for a failed load. The task is dropped because only the log is of
    // interest.
    KAVOLoadHelper::LoadAssetAsyncInstantiate("units", "none", [&](std::shared_ptr<EngineObject>) {
        FAIL();
    }).Forget();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "异步加载对象失败 units none"));

    KAVOLoadHelper::ReleaseAll();
    // The instance is still known after ReleaseAll, but its template has no record any more. The
    // message names the template, Ship, and not the clone.
    KAVOLoadHelper::ReleaseInstantiate(fromAction);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "此obj Ship Handle 不存在 请检查 请先创建设置"));
    EXPECT_TRUE(loader.released.empty());
}

// ---- unsound paths made safe ----

TEST_F(LoadTest, ReleaseAllDuringAnAsyncLoadLeavesTheNextRecordIntact) {
    RefPool::RemoveAll<LoadHandle>();  // so that the next record is the pooled one
    loader.SetHoldAsync(true);
    auto loading = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
    // Two requests are left open on one record: one owns the loader call, the other polls the
    // record, and both have to notice that it is gone.
    auto waiting = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
    KAVOLoadHelper::ReleaseAll();

    // A new record, for another asset, may reuse the pooled one.
    ASSERT_EQ(KAVOLoadHelper::LoadAsset("ui", "gold", TypeOf<FakeSprite>()), gold);
    auto goldRecord = Record("ui", "gold");
    const int goldHandle = goldRecord->Handle;

    loader.Complete();  // the late load: handle 2
    // The waiting request looks at its record once per frame, so it needs frames to find out.
    Frames(2);
    ASSERT_TRUE(loading.IsCompletedSuccessfully());
    ASSERT_TRUE(waiting.IsCompletedSuccessfully());
    EXPECT_EQ(loading.Result(), nullptr);
    EXPECT_EQ(waiting.Result(), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "异步加载期间资源已全部释放 放弃加载结果 ui hero"));

    // If the late load wrote into the recycled record, it would replace gold's object and handle
    // or raise its count.
    EXPECT_EQ(goldRecord->Object, gold);
    EXPECT_EQ(goldRecord->Handle, goldHandle);
    EXPECT_EQ(goldRecord->RefCount, 1);
    EXPECT_FALSE(goldRecord->WaitAsync);
    EXPECT_FALSE(LoadHelper::HasLoad("ui", "hero"));
    EXPECT_EQ(LoadHelper::FindLoadHandle(hero.get()), nullptr);
    EXPECT_EQ(loader.released, std::vector<int>{loader.LastHandle()});  // the late handle went back

    // A new request for the asset starts a fresh load instead of waiting on a stale flag.
    loader.SetHoldAsync(false);
    // A record left marked as waiting would keep this request from ever completing, since no
    // loader call would be under way.
    auto again = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
    ASSERT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_EQ(again.Result(), hero);
    KAVOLoadHelper::Release(hero);
    KAVOLoadHelper::Release(gold);
    ExpectNoHandleLostOrDoubled();
}

TEST_F(LoadTest, ASyncLoadDuringAnAsyncOneLosesNoHandle) {
    loader.SetHoldAsync(true);
    auto async = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
    // The synchronous load does not wait for the one in flight and fills the record with its own
    // handle.
    ASSERT_EQ(KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>()), hero);  // handle 1
    loader.Complete();                                                               // handle 2
    ASSERT_TRUE(async.IsCompletedSuccessfully());
    EXPECT_EQ(async.Result(), hero);
    // The record can keep only one handle, so the one arriving second goes back at once, while its
    // caller still gets the object and a reference.
    EXPECT_EQ(loader.released, std::vector<int>{2});
    auto record = Record("ui", "hero");
    EXPECT_EQ(record->Handle, 1);
    EXPECT_EQ(record->RefCount, 2);
    KAVOLoadHelper::Release(hero);
    KAVOLoadHelper::Release(hero);
    // Handle 2 was surplus and went first; handle 1 follows with the last reference.
    EXPECT_EQ(loader.released, (std::vector<int>{2, 1}));
    ExpectNoHandleLostOrDoubled();
}

TEST_F(LoadTest, ARefusedAssetGivesItsHandleBack) {
    loader.Add("hero_alias", hero);  // two names for one object
    ASSERT_EQ(KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>()), hero);
    // The loader returns the hero object under handle 2, but that object already belongs to the
    // other record. The load is refused, the handle returned and the new record dropped.
    EXPECT_EQ(KAVOLoadHelper::LoadAsset("ui", "hero_alias", TypeOf<FakeSprite>()), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "此obj Hero Handle 已存在 且前后不一致 请检查 请勿创建多个"));
    EXPECT_EQ(loader.released, std::vector<int>{2});
    EXPECT_FALSE(LoadHelper::HasLoad("ui", "hero_alias"));
    EXPECT_EQ(LoadHelper::GetLoadHandle(hero.get()), Record("ui", "hero"));

    auto async = KAVOLoadHelper::LoadAssetAsync("ui", "hero_alias", TypeOf<FakeSprite>());
    EXPECT_EQ(async.Result(), nullptr);
    // The asynchronous path behaves the same with its own handle, 3.
    EXPECT_EQ(loader.released, (std::vector<int>{2, 3}));
    KAVOLoadHelper::Release(hero);
    ExpectNoHandleLostOrDoubled();
}

TEST_F(LoadTest, AWrongTypeRequestGivesItsReferenceBack) {
    ASSERT_EQ(KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>()), hero);
    // The object comes from the existing record, which counts one more use before the type is
    // checked; that use is taken back, leaving 1.
    EXPECT_EQ(KAVOLoadHelper::LoadAsset<FakeTexture>("ui", "hero"), nullptr);
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "加载对象类型不符 ui hero 需要 FakeTexture 实际为 FakeSprite"));
    EXPECT_EQ(Record("ui", "hero")->RefCount, 1);

    auto async = KAVOLoadHelper::LoadAssetAsync<FakeTexture>("ui", "hero");
    EXPECT_EQ(async.Result(), nullptr);
    EXPECT_EQ(Record("ui", "hero")->RefCount, 1);

    // A first load of the wrong type leaves nothing behind.
    EXPECT_EQ(KAVOLoadHelper::LoadAsset<FakeTexture>("ui", "gold"), nullptr);
    EXPECT_FALSE(LoadHelper::HasLoad("ui", "gold"));
    KAVOLoadHelper::Release(hero);
    ExpectNoHandleLostOrDoubled();
}

TEST_F(LoadTest, UnsetDelegatesFailSafely) {
    // Takes away the delegates that the fixture installed.
    KAVOLoadDI::Clear();
    EXPECT_EQ(KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>()), nullptr);
    auto async = KAVOLoadHelper::LoadAssetAsync("ui", "hero", TypeOf<FakeSprite>());
    ASSERT_TRUE(async.IsCompletedSuccessfully());
    EXPECT_EQ(async.Result(), nullptr);
    EXPECT_FALSE(KAVOLoadHelper::VerifyAssetValidity("ui", "hero"));
    // Without its delegate this call logs nothing, so four operations leave three errors.
    KAVOLoadHelper::ReleaseAll();
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"KAVOLoadDI.LoadAssetFunc 未设置 无法加载 ui hero",
                                        "KAVOLoadDI.LoadAssetAsyncFunc 未设置 无法加载 ui hero",
                                        "KAVOLoadDI.VerifyAssetValidityFunc 未设置 无法检查 ui hero"}));
    EXPECT_EQ(LoadHelper::RecordCount(), 0);

    // Loads work without the release delegates; the records still go.
    loader.Install();
    // Only the loading delegates remain. Handles then stay live in the fake, which is why this
    // test ends with the record count and not with the handle check.
    KAVOLoadDI::SetReleaseAction(nullptr);
    KAVOLoadDI::SetReleaseAllAction(nullptr);
    KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>());
    KAVOLoadHelper::Release(hero);
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
    KAVOLoadHelper::LoadAsset("ui", "hero", TypeOf<FakeSprite>());
    KAVOLoadHelper::ReleaseAll();
    EXPECT_EQ(LoadHelper::RecordCount(), 0);
}

}  // namespace
}  // namespace kavo
