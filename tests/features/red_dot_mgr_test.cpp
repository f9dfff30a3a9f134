/*
 * Drives the red dot manager through a small graph of keys: counts and tip switches are set on
 * leaves, and the tests read back what subscribers heard, what the settings store holds and what
 * was logged. The fixture registers the key names and hands the configuration to a fake loader
 * first, because initialisation builds its nodes from both. A count set by a test stays pending
 * until simulated frames carry the clock past the half-second flush, so checks on counts usually
 * follow a flush. The last two tests work without the manager and read the configuration and
 * key-description documents directly, comparing whole error messages.
 */
#include "features/red_dot_mgr.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fake_loader.h"
#include "foundation/scheduler_mgr.h"
#include "foundation/singleton_mgr.h"
#include "platform/assets/asset.h"
#include "platform/assets/crypto.h"
#include "platform/core/errors.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;
using Counts = std::vector<int>;

// Turns a plain number into a key, so tests can also use numbers that are not registered, such as
// 99, or negative ones such as -3.
constexpr ERedDotKeyType K(int v) {
    return static_cast<ERedDotKeyType>(v);
}
// Root <- A, B; A <- L, Locked; B <- L. Solo has no record; Locked cannot be switched off.
constexpr ERedDotKeyType Root = K(1), A = K(2), B = K(3), L = K(4), Solo = K(5), Locked = K(6);

// Builds a new asset on each call, so a test can add records to its own copy without touching the
// one the fixture loaded. L has two parents that share Root, which means one change of L reaches
// Root by two routes.
std::shared_ptr<RedDotConfigAsset> DiamondConfig() {
    auto asset = std::make_shared<RedDotConfigAsset>();
    asset->AddConfigData(RedDotConfigData(Root, {}, true));
    asset->AddConfigData(RedDotConfigData(A, {Root}, true));
    asset->AddConfigData(RedDotConfigData(B, {Root}, true));
    asset->AddConfigData(RedDotConfigData(L, {A, B}, true));
    asset->AddConfigData(RedDotConfigData(Locked, {A}, false));
    return asset;
}

// A data document of `type`, read the way a package's data entry is.
template <class T>
std::shared_ptr<T> DataDocument(const std::string& type, const std::string& fields) {
    // Wraps the fields in an envelope, for example {"$type": "RedDotKeyAsset", "fields": {...}}.
    // The caller's text must therefore be a complete JSON value of its own.
    const std::string text = R"({"$type": ")" + type + R"(", "fields": )" + fields + "}";
    // The name given here, the type plus ".json", is what the expected error messages further down
    // begin with.
    auto asset = platform::assets::CreateAsset(platform::assets::AssetKind::Data, type + ".json",
                                               platform::assets::Bytes(text.begin(), text.end()));
    // The cast gives null when the created asset is of another type, which is why callers assert
    // on the pointer before using it.
    return std::dynamic_pointer_cast<T>(asset);
}
std::shared_ptr<RedDotConfigAsset> ConfigDocument(const std::string& fields) {
    return DataDocument<RedDotConfigAsset>("RedDotConfigAsset", fields);
}

// Shares one loader and one set of registered names among the tests. A test that needs a different
// graph replaces the asset under the same name before it initialises the manager.
class RedDotTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
        // Registration has to come before the manager initialises, since a record whose key is
        // unregistered gets no node. Only the first element spells out its type; the braced ones
        // after it are converted to the same pair.
        for (auto [key, name] :
             {std::pair{Root, "Root"}, {A, "A"}, {B, "B"}, {L, "L"}, {Solo, "Solo"}, {Locked, "Locked"}})
            RedDotKeyRegistry::Register(key, name);
        loader.Install();
        loader.Add("RedDotConfigAsset", DiamondConfig());
    }

    // Takes the scheduler (the flush runs only while it exists) and initialises the manager.
    std::shared_ptr<RedDotMgr> Start(bool expectOk = true) {
        EXPECT_NE(SchedulerMgr::Inst(), nullptr);
        auto mgr = RedDotMgr::Inst();
        // The fake loader answers at once here, so the task is already complete when it returns
        // and no frame has to run.
        auto init = mgr->ManagerAsyncInit();
        EXPECT_TRUE(init.IsCompleted());
        EXPECT_EQ(init.Result(), expectOk);
        // Drops whatever initialisation logged, so that later comparisons with the full list of
        // errors see just the lines the test itself caused.
        log().Clear();
        return mgr;
    }
    // One frame of 0.51 s is just over the 0.5 s interval, so a single step is enough to apply
    // what is pending.
    void Flush() { Frames(1, 0.51); }
    // Records what key's subscriber hears.
    RedDotData::Callback Record(Counts& into) {
        // The callback holds a reference to the vector, so the vector must outlive every flush or
        // subscription that can still call it.
        return [&into](int count) { into.push_back(count); };
    }

    test::FakeLoader loader;
};

TEST_F(RedDotTest, CountsAreCoalescedUntilTheFlush) {
    auto mgr = Start();
    Counts leaf;
    mgr->AddChanged(L, Record(leaf));
    // Subscribing calls the callback at once with the current count, which is why the recorded
    // lists start with 0.
    EXPECT_EQ(leaf, Counts{0});

    EXPECT_TRUE(mgr->SetCount(L, 2));
    EXPECT_TRUE(mgr->SetCount(L, 7));
    // A pending count is invisible to readers: the node keeps its old value of 0 until the flush
    // applies the 7.
    EXPECT_EQ(mgr->GetCount(L, true), 0);
    // The two frames add up to 0.51 s. The first leaves the clock at 0.25 s, short of the
    // interval, and the second crosses it.
    Frames(1, 0.25);
    EXPECT_EQ(leaf, Counts{0});  // not yet 0.5 s
    Frames(1, 0.26);
    EXPECT_EQ(leaf, (Counts{0, 7}));  // one change, the last value

    // Back to the current count while a change is pending: cancelled, and the flush leaves the node alone.
    EXPECT_TRUE(mgr->SetCount(L, 9));
    // False means there is nothing left to apply: 7 equals the count the node already has, so the
    // pending 9 is dropped instead of being replaced by a second entry.
    EXPECT_FALSE(mgr->SetCount(L, 7));
    EXPECT_EQ(mgr->PendingCount(), 0);
    Flush();
    EXPECT_EQ(leaf, (Counts{0, 7}));
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // A has children, so its count is derived from them. A direct write is refused and logged, and
    // the flush below still finds the 7 that came from L.
    EXPECT_FALSE(mgr->SetCount(A, 3));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"A 配置 不是最后一级红点 请不要直接修改"});
    Flush();
    EXPECT_EQ(mgr->GetCount(A, true), 7);
}

// Traces the recomputation order. L's 5 makes A 5 and Root 5, then B 5 and Root 10; Locked's 1
// makes A 6 and Root 11. A descendant shared by two parents is counted once per path, so L adds 10
// to Root, and Root's subscriber hears the intermediate sums too.
TEST_F(RedDotTest, OneLeafChangeReachesEveryAncestorOncePerPath) {
    auto mgr = Start();
    Counts a, b, root;
    mgr->AddChanged(A, Record(a));
    mgr->AddChanged(B, Record(b));
    mgr->AddChanged(Root, Record(root));
    mgr->SetCount(L, 5);
    mgr->SetCount(Locked, 1);
    Flush();
    EXPECT_EQ(a, (Counts{0, 5, 6}));
    EXPECT_EQ(b, (Counts{0, 5}));
    // Through A (5), through B (10), then Locked's change through A (11).
    EXPECT_EQ(root, (Counts{0, 5, 10, 11}));
    EXPECT_EQ(mgr->GetCount(Root, false), 11);
    EXPECT_EQ(mgr->GetCount(A, false), 6);
    EXPECT_EQ(mgr->GetCount(B, false), 5);
    EXPECT_EQ(mgr->GetCount(L, false), 5);
}

// Two children at INT_MAX would overflow a plain int addition, which is undefined behaviour, so
// the sum has to clamp. A clamps first, and Root then clamps again when it adds A and B.
TEST_F(RedDotTest, ParentSumsSaturateAtTheIntRange) {
    auto mgr = Start();
    mgr->SetCount(L, INT_MAX);
    mgr->SetCount(Locked, INT_MAX);
    Flush();
    EXPECT_EQ(mgr->GetCount(A, true), INT_MAX);
    EXPECT_EQ(mgr->GetCount(Root, true), INT_MAX);
    // The way down passes through mixed signs: with L at INT_MIN and Locked still at INT_MAX, A is
    // briefly -1. Once Locked follows, the sums clamp at the lower end.
    mgr->SetCount(L, INT_MIN);
    mgr->SetCount(Locked, INT_MIN);
    Flush();
    EXPECT_EQ(mgr->GetCount(Root, true), INT_MIN);
}

TEST_F(RedDotTest, ASwitchedOffTipHidesTheCountAndIsStored) {
    auto mgr = Start();
    Counts leaf, a;
    mgr->AddChanged(L, Record(leaf));
    mgr->AddChanged(A, Record(a));
    mgr->SetCount(L, 3);
    Flush();

    // A tip switch takes effect immediately, without a flush. The repeated call returns false and
    // notifies nobody, so the lists below gain exactly one 0.
    EXPECT_TRUE(mgr->SetTips(L, false));
    EXPECT_FALSE(mgr->SetTips(L, false));
    EXPECT_EQ(leaf, (Counts{0, 3, 0}));
    EXPECT_EQ(a, (Counts{0, 3, 0}));
    EXPECT_EQ(mgr->GetCount(L, false), 0);
    // The second argument picks the count: true reads the real one, which keeps its 3, and false
    // reads the visible one, which is 0 while the tip is off.
    EXPECT_EQ(mgr->GetCount(L, true), 3);
    // Parents add up the visible counts of their children, so hiding L takes its 3 out of Root
    // even from the real count.
    EXPECT_EQ(mgr->GetCount(Root, true), 0);
    // The settings key ends in the number of the red dot key, 4 for L. The default of -1 tells a
    // missing entry apart from a stored 0.
    EXPECT_EQ(platform::SettingsStore::Current().GetInt("PlayerRedDotTips_4", -1), 0);

    // A parent's own tip hides only its visible count; its RealCount still sums.
    EXPECT_TRUE(mgr->SetTips(B, false));
    EXPECT_TRUE(mgr->SetTips(L, true));
    EXPECT_EQ(mgr->GetCount(B, false), 0);
    EXPECT_EQ(mgr->GetCount(B, true), 3);
    // Root gets 3 and not 6, because A shows its 3 while B, with its own tip off, contributes 0.
    EXPECT_EQ(mgr->GetCount(Root, true), 3);

    // Locked's record forbids switching, so the call is refused, logged, and leaves neither the
    // node nor the store changed.
    EXPECT_FALSE(mgr->SetTips(Locked, false));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"Locked 配置 关闭了红点的开关提示 目前永久提示  禁止修改 "});
    EXPECT_TRUE(mgr->GetData(Locked)->Tips());
    EXPECT_FALSE(platform::SettingsStore::Current().HasKey("PlayerRedDotTips_6"));

    // A new manager over the same store starts with the stored switches.
    mgr->SetTips(L, false);
    // Disposing first makes the next Start build a new manager. B comes back switched off from its
    // earlier change and A, never switched, comes back on.
    mgr->Dispose();
    mgr = Start();
    EXPECT_FALSE(mgr->GetData(L)->Tips());
    EXPECT_FALSE(mgr->GetData(B)->Tips());
    EXPECT_TRUE(mgr->GetData(A)->Tips());
}

TEST_F(RedDotTest, DeletedTipSettingStillStoresTheNextSwitch) {
    auto mgr = Start();
    // Removes just the stored entry; the node in memory keeps its state. The next switch is still
    // a real change, from on to off, so it is written to the store again.
    mgr->DeletePlayerTipsPrefs(L);
    EXPECT_TRUE(mgr->GetData(L)->Tips());  // unchanged by the delete
    EXPECT_TRUE(mgr->SetTips(L, false));
    EXPECT_EQ(platform::SettingsStore::Current().GetInt("PlayerRedDotTips_4", -1), 0);

    mgr->DeletePlayerTipsPrefs(Locked);  // nothing stored: nothing to delete
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(RedDotTest, SubscribersAllHearANewSubscriptionAndAThrowStopsOnlyTheRest) {
    auto mgr = Start();
    Counts first, second, third, a;
    // A new subscription calls the whole list of subscribers with the current count, not just the
    // newcomer, so the first one hears 0 twice.
    mgr->AddChanged(L, Record(first));
    mgr->AddChanged(L, Record(second));
    EXPECT_EQ(first, (Counts{0, 0}));
    EXPECT_EQ(second, Counts{0});

    // Throws for positive counts alone, so the calls made while subscribing, which carry 0, get
    // through. It is kept in a variable because removing it later needs the same callback.
    RedDotData::Callback thrower = [](int count) {
        if (count > 0) throw InvalidOperationError("bad badge");
    };
    mgr->AddChanged(L, thrower);
    mgr->AddChanged(L, Record(third));
    mgr->AddChanged(A, Record(a));
    first.clear(), second.clear(), third.clear(), a.clear();

    mgr->SetCount(L, 4);
    Flush();
    EXPECT_EQ(first, Counts{4});
    EXPECT_EQ(second, Counts{4});
    EXPECT_TRUE(third.empty());  // after the failing one
    EXPECT_EQ(a, Counts{4});     // the parents are still recomputed
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"红点改变回调 try报错 请检查原因 L  " +
                                       DescribeException(InvalidOperationError("bad badge"))});

    EXPECT_TRUE(mgr->RemoveChanged(L, thrower));
    EXPECT_TRUE(mgr->RemoveChanged(L, thrower));  // not subscribed any more: still true
    // With the failing callback gone, the subscriber that stood behind it is reached again.
    mgr->SetCount(L, 5);
    Flush();
    EXPECT_EQ(third, Counts{5});
}

TEST_F(RedDotTest, MissingAssetFailsInitialisationAndEveryLookupLogs) {
    loader.SetMode("RedDotConfigAsset", test::FakeLoader::Mode::Fail);
    // The scheduler is taken by hand here instead of through the shared start helper, which would
    // clear the log before the load error could be checked.
    SchedulerMgr::Inst();
    auto mgr = RedDotMgr::Inst();
    auto init = mgr->ManagerAsyncInit();
    ASSERT_TRUE(init.IsCompleted());
    EXPECT_FALSE(init.Result());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "初始化失败 没有加载到目标数据 RedDotConfigAsset"));
    EXPECT_TRUE(mgr->AllRedDotData().empty());
    log().Clear();

    // With no nodes, lookups fall back to false or 0 and log one line apiece. A registered key is
    // logged by its name, and 99 by its number.
    EXPECT_FALSE(mgr->SetCount(L, 1));
    EXPECT_EQ(mgr->GetCount(K(99), true), 0);
    EXPECT_FALSE(mgr->AddChanged(Root, [](int) {}));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"没有获取到这个红点数据 L", "没有获取到这个红点数据 99",
                                        "没有获取到这个红点数据 Root"}));
}

TEST_F(RedDotTest, NodesFollowTheRegisteredKeysAndTheAssetIsReleased) {
    // Two faulty records are added to the usual graph. Initialisation logs one line for each and
    // still succeeds, so a bad record does not cost the rest of the graph.
    auto asset = DiamondConfig();
    asset->AddConfigData(RedDotConfigData(K(77), {Root}, true));  // a key nobody registered
    asset->AddConfigData(RedDotConfigData(Solo, {K(78)}, true));  // a parent nobody registered
    loader.Add("RedDotConfigAsset", asset);
    RedDotKeyRegistry::Register(K(-3), "Negative");
    SchedulerMgr::Inst();
    auto mgr = RedDotMgr::Inst();
    ASSERT_TRUE(mgr->ManagerAsyncInit().Result());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"没有获取到这个红点数据 77", "没有获取到这个红点数据 78"}));

    std::vector<int> keys;
    for (const auto& [key, node] : mgr->AllRedDotData())
        keys.push_back(ToInt(key));
    // Key 0 is the built-in None. Read as unsigned, -3 becomes a very large number and therefore
    // sorts last.
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, -3}));  // by unsigned value

    RedDotData* solo = mgr->GetData(Solo);
    // The unknown parent 78 is dropped, which leaves Solo as a node without parents but with its
    // own settings intact.
    EXPECT_TRUE(solo->ParentList().empty());
    EXPECT_TRUE(solo->Config().SwitchTips());
    EXPECT_EQ(solo->PlayerTipsKey(), "PlayerRedDotTips_5");
    EXPECT_TRUE(solo->Tips());
    EXPECT_EQ(solo->StackList(), nullptr);
    EXPECT_EQ(mgr->GetData(Root)->ChildList(), (std::vector<RedDotData*>{mgr->GetData(A), mgr->GetData(B)}));

    // The asset is needed only while the nodes are built: its load handle is released once, and no
    // handle stays open after initialisation.
    EXPECT_EQ(loader.released, std::vector<int>{loader.LastHandle()});
    EXPECT_TRUE(loader.LiveHandles().empty());
}

TEST_F(RedDotTest, AThrowWhileLinkingTheNodesStillReleasesTheConfiguration) {
    auto asset = DiamondConfig();
    asset->AddConfigData(RedDotConfigData(Solo, {K(78)}, true));  // logged while linking
    loader.Add("RedDotConfigAsset", asset);
    // A log that fails on that line makes the link step throw.
    struct FailingSink final : platform::LogSink {
        // The sink that was installed before; lines other than the failing one are passed on to
        // it, so the test log keeps recording.
        std::shared_ptr<platform::LogSink> next;
        void Write(const platform::LogEntry& entry) override {
            if (entry.text == "没有获取到这个红点数据 78") throw InvalidOperationError("log down");
            next->Write(entry);
        }
    };
    auto sink = std::make_shared<FailingSink>();
    sink->next = platform::Log::Sink();
    SchedulerMgr::Inst();
    auto mgr = RedDotMgr::Inst();
    // Installed right before initialisation and taken out right after it, so the throwing sink
    // cannot disturb the manager's creation or the checks below.
    platform::Log::SetSink(sink);
    auto init = mgr->ManagerAsyncInit();
    platform::Log::SetSink(sink->next);
    ASSERT_TRUE(init.IsCompleted());
    // The exception ends up in the task and does not escape from the call, and the load handle is
    // released on this path as well.
    EXPECT_TRUE(init.IsFaulted());
    EXPECT_EQ(loader.released, std::vector<int>{loader.LastHandle()});
    EXPECT_TRUE(loader.LiveHandles().empty());
}

TEST_F(RedDotTest, DisposeStopsTheFlushAndTheMissingKeyLog) {
    auto mgr = Start();
    Counts leaf;
    mgr->AddChanged(L, Record(leaf));
    mgr->SetCount(L, 2);
    mgr->Dispose();
    // Runs 1.5 s, enough for three flushes, yet the pending 2 is never delivered: the subscriber
    // has heard nothing beyond its first 0.
    Frames(3, 0.5);
    EXPECT_EQ(leaf, Counts{0});
    EXPECT_EQ(mgr->GetCount(L, true), 0);
    // After disposal even a key that was never registered is answered quietly, without the
    // missing-key error.
    EXPECT_FALSE(mgr->SetCount(K(99), 1));
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(RedDotTest, ACycleInTheConfigurationIsRefusedByItsLink) {
    // Root <- L, A <- Root and A, L <- A and B, from the data document.
    auto asset = ConfigDocument(R"({"m_AllRedDotConfigDic": [
        [1, {"m_ParentList": [4]}], [2, {"m_ParentList": [1, 2]}], [4, {"m_ParentList": [2, 3]}]]})");
    ASSERT_NE(asset, nullptr);
    loader.Add("RedDotConfigAsset", asset);
    SchedulerMgr::Inst();
    auto mgr = RedDotMgr::Inst();
    // Links are taken in stored order: Root to L and A to Root are accepted, A to itself is
    // refused, and L to A is refused because A already leads through Root back to L.
    // Initialisation still succeeds, since a refused link costs only that link. B has no record
    // here but is registered, so L can still link to it.
    ASSERT_TRUE(mgr->ManagerAsyncInit().Result());
    // Root <- L is stored first, so the link that closes the ring is L -> A.
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"红点配置成环 已忽略此父级链接 A -> A",
                                        "红点配置成环 已忽略此父级链接 L -> A"}));
    EXPECT_EQ(mgr->GetData(L)->ParentList(), std::vector<RedDotData*>{mgr->GetData(B)});

    mgr->SetCount(A, 2);  // A is a leaf now
    Flush();
    EXPECT_EQ(mgr->GetCount(Root, true), 2);
}

TEST_F(RedDotTest, ACountSetDuringTheFlushIsAppliedNotLost) {
    auto mgr = Start();
    Counts leaf, locked;
    // L is walked before Locked. What L's subscriber sets on Locked (not walked yet) and what Locked's sets
    // on L (walked) both wait for the next flush.
    mgr->AddChanged(L, [&](int count) {
        leaf.push_back(count);
        // Reacts to the value 1 alone, so neither the 0 heard on subscribing nor the later 20 sets
        // Locked again.
        if (count == 1) {
            EXPECT_TRUE(mgr->SetCount(Locked, 10));
        }
    });
    mgr->AddChanged(Locked, [&](int count) {
        locked.push_back(count);
        if (count == 5) {
            EXPECT_TRUE(mgr->SetCount(L, 20));
        }
        mgr->RedDotUpdateRefresh();  // a nested flush waits
    });
    leaf.clear(), locked.clear();
    mgr->SetCount(L, 1);
    mgr->SetCount(Locked, 5);
    Flush();
    EXPECT_EQ(mgr->GetCount(L, true), 1);
    EXPECT_EQ(mgr->GetCount(Locked, true), 5);
    EXPECT_EQ(mgr->GetCount(A, true), 6);
    // The first flush applied just the values it started with, 1 and 5, so A is 6. The 10 and the
    // 20 set from inside it are the two entries waiting here, and the second flush turns them into
    // 30.
    EXPECT_EQ(mgr->PendingCount(), 2);
    Flush();
    EXPECT_EQ(mgr->GetCount(L, true), 20);
    EXPECT_EQ(mgr->GetCount(Locked, true), 10);
    EXPECT_EQ(mgr->GetCount(A, true), 30);
    Flush();
    EXPECT_EQ(leaf, (Counts{1, 20}));  // each count heard once
    EXPECT_EQ(locked, (Counts{5, 10}));
    EXPECT_EQ(mgr->PendingCount(), 0);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(RedDotTest, ACountSetDuringTheFlushComparesWithTheCountBeingApplied) {
    auto mgr = Start();
    mgr->SetCount(Locked, 5);
    Flush();
    int setLockedTo = 0;
    std::vector<bool> results;
    mgr->AddChanged(L, [&](int count) {
        // The target is captured by reference, so each case below can change it without
        // subscribing again. The check on the count skips the call made while subscribing.
        if (count > 0) results.push_back(mgr->SetCount(Locked, setLockedTo));
    });
    // The flush is taking Locked from 5 to 0. Back to 5 is a change for the next flush; 0 is none.
    const struct {
        int leafCount, setLockedTo;
        bool pending;
        int afterNextFlush;
    } cases[] = {{1, 5, true, 5}, {2, 0, false, 0}};
    // The cases depend on their order: the first leaves Locked at 5, which is the starting point
    // the second one needs. Their leaf counts differ so that L really changes and its subscriber
    // runs both times.
    for (const auto& c : cases) {
        setLockedTo = c.setLockedTo;
        results.clear();
        mgr->SetCount(L, c.leafCount);
        mgr->SetCount(Locked, 0);
        Flush();
        EXPECT_EQ(results, std::vector<bool>{c.pending}) << c.setLockedTo;
        EXPECT_EQ(mgr->GetCount(Locked, true), 0) << c.setLockedTo;
        EXPECT_EQ(mgr->PendingCount(), c.pending ? 1 : 0) << c.setLockedTo;
        Flush();
        EXPECT_EQ(mgr->GetCount(Locked, true), c.afterNextFlush) << c.setLockedTo;
    }
}

TEST_F(RedDotTest, KeyDescriptionsAreNeverFilled) {
    auto mgr = Start();
    // L is registered and has a record, yet its description is empty and the lookup logs an error.
    EXPECT_EQ(mgr->GetKeyDes(L), "");
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"不存在这个key L"});
}

TEST_F(RedDotTest, TheKeyRegistryRefusesRepeatsAndNamesUnknownKeysByNumber) {
    // Three refusals, each with an error: the number 2 is taken, the name "A" is taken, and an
    // empty name is not accepted. A refused number such as 40 stays unknown and is printed as
    // digits.
    EXPECT_FALSE(RedDotKeyRegistry::Register(K(2), "Other"));
    EXPECT_FALSE(RedDotKeyRegistry::Register(K(40), "A"));
    EXPECT_FALSE(RedDotKeyRegistry::Register(K(41), ""));
    EXPECT_EQ(log().Count(LogLevel::Error), 3u);
    EXPECT_EQ(RedDotKeyRegistry::NameOf(K(2)), "A");
    EXPECT_EQ(RedDotKeyRegistry::NameOf(K(40)), "40");
    EXPECT_EQ(RedDotKeyRegistry::NameOf(ERedDotKeyType::None), "None");

    RestartHost();  // a new host starts from None alone
    EXPECT_EQ(RedDotKeyRegistry::Keys().size(), 1u);
}

TEST_F(RedDotTest, TheConfigurationReadsFromItsDataDocument) {
    auto asset = ConfigDocument(R"({"m_AllRedDotConfigDic": [
        [1, {}], [4, {"m_ParentList": [2, 3], "m_SwitchTips": false}], ["None", {"m_ParentList": [1]}]]})");
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->AllRedDotConfigDic().size(), 3u);
    EXPECT_EQ(asset->AllRedDotConfigDic()[0]->Key(), Root);
    EXPECT_EQ(asset->AllRedDotConfigDic()[2]->Key(), ERedDotKeyType::None);
    // Omitted fields take their defaults: tips can be switched and there are no parents. A key may
    // be written as a number or as a member name, as the "None" entry shows.
    EXPECT_TRUE(asset->GetConfigData(Root)->SwitchTips());
    EXPECT_TRUE(asset->GetConfigData(Root)->ParentList().empty());
    EXPECT_EQ(asset->GetConfigData(L)->Key(), L);
    EXPECT_EQ(asset->GetConfigData(L)->ParentList(), (std::vector<ERedDotKeyType>{A, B}));
    EXPECT_FALSE(asset->GetConfigData(L)->SwitchTips());
    EXPECT_EQ(asset->GetConfigData(Solo), nullptr);
    EXPECT_FALSE(asset->AddConfigData(RedDotConfigData(L, {}, true)));  // stored once, as in code

    // Pairs a faulty document with the full message it must raise. The path in a message counts
    // from 0: .../1/0 is the key of the second pair, and .../0/1/m_SwitchTips is a field in the
    // record of the first. The number 4294967296 is 2 to the power of 32, one more than 32 bits
    // can hold.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"m_AllRedDotConfigDic": {}})",
         "RedDotConfigAsset.json: /fields/m_AllRedDotConfigDic: expected an array of [key, value] pairs, not "
         "an object"},
        {R"({"m_AllRedDotConfigDic": [[1, {}], [1, {}]]})",
         "RedDotConfigAsset.json: /fields/m_AllRedDotConfigDic/1/0: the key 1 is given twice"},
        {R"({"m_AllRedDotConfigDic": [["Mail", {}]]})",
         "RedDotConfigAsset.json: /fields/m_AllRedDotConfigDic/0/0: \"Mail\" is not a member of "
         "ERedDotKeyType"},
        {R"({"m_AllRedDotConfigDic": [[4294967296, {}]]})",
         "RedDotConfigAsset.json: /fields/m_AllRedDotConfigDic/0/0: 4294967296 is out of the range of "
         "ERedDotKeyType"},
        {R"({"m_AllRedDotConfigDic": [[2, {"m_ParentList": [1.5]}]]})",
         "RedDotConfigAsset.json: /fields/m_AllRedDotConfigDic/0/1/m_ParentList/0: expected a member name of "
         "ERedDotKeyType, not a number"},
        {R"({"m_AllRedDotConfigDic": [[1, {"m_SwitchTips": 1}]]})",
         "RedDotConfigAsset.json: /fields/m_AllRedDotConfigDic/0/1/m_SwitchTips: expected true or false, not "
         "an integer"},
        {R"({"m_AllRedDotConfigDic": [[1, {"Key": 1}]]})",
         "RedDotConfigAsset.json: /fields/m_AllRedDotConfigDic/0/1/Key: no field of that name"},
    };
    for (const auto& [fields, reason] : bad) {
        try {
            ConfigDocument(fields);
            // Reached only if the document loaded without an exception, which would otherwise let
            // a bad case pass unnoticed.
            ADD_FAILURE() << "loaded " << fields;
        } catch (const platform::DocumentError& e) {
            EXPECT_EQ(std::string(e.what()), reason) << fields;
        }
    }
}

TEST_F(RedDotTest, TheKeyDescriptionsReadFromTheirDataDocument) {
    auto asset = DataDocument<RedDotKeyAsset>("RedDotKeyAsset", R"({"m_AllRedDotDic": [
        [4, {"m_Id": 4, "m_Des": "邮件"}], [2, {"m_Des": "tasks"}], [-7, {}]]})");
    ASSERT_NE(asset, nullptr);
    std::vector<std::pair<int, RedDotKeyData>> entries;
    for (const auto& [id, data] : asset->AllRedDotDic())
        entries.emplace_back(id, data);
    // Stored order; a record without an id keeps the default 1.
    EXPECT_EQ(entries,
              (std::vector<std::pair<int, RedDotKeyData>>{
                  {4, RedDotKeyData(4, "邮件")}, {2, RedDotKeyData(1, "tasks")}, {-7, RedDotKeyData()}}));
    // An asset created in code, without a document, starts with an empty dictionary.
    EXPECT_TRUE(RedDotKeyAsset().AllRedDotDic().IsEmpty());

    const std::pair<const char*, const char*> bad[] = {
        {R"({"m_AllRedDotDic": [[4, {}], [4, {}]]})",
         "RedDotKeyAsset.json: /fields/m_AllRedDotDic/1/0: the key 4 is given twice"},
        {R"({"m_AllRedDotDic": [[1, {"m_Des": 3}]]})",
         "RedDotKeyAsset.json: /fields/m_AllRedDotDic/0/1/m_Des: expected a text, not an integer"},
    };
    for (const auto& [fields, reason] : bad) {
        try {
            DataDocument<RedDotKeyAsset>("RedDotKeyAsset", fields);
            ADD_FAILURE() << "loaded " << fields;
        } catch (const platform::DocumentError& e) {
            EXPECT_EQ(std::string(e.what()), reason) << fields;
        }
    }
}

}  // namespace
}  // namespace kavo
