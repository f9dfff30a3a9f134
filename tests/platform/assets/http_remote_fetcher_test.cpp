/*
 * Runs fetches through the shared HTTP client against the local test server and checks status,
 * body and error of the finished operation. The fixture initializes the asset system before
 * handing it the fetcher. A request goes to the operation system, then frames run until it ends,
 * because the asset system's update is what polls the client.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "../net/net_test_support.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/http_remote_fetcher.h"

namespace kavo::platform::assets {
namespace {

using devserver::FaultKind;

class RemoteFetcherTest : public test::NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        AssetSystem::Initialize();
        AssetSystem::SetRemoteFetcher(fetcher = std::make_shared<HttpRemoteFetcher>(shared_client()));
    }
    void TearDown() override {
        NetTest::TearDown();
    }
    // Frames until the operation ends: the asset system's update polls the client.
    void RunUntilDone(const AsyncOperationBase& op) {
        // Bounded by real time: an operation that never ends comes back unfinished and fails the
        // caller's status check instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!op.IsDone() && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            client().Wait(2);
        }
    }
    std::shared_ptr<FetchOperation> Fetch(FetchRequest request) {
        auto op = fetcher->Fetch(request);
        OperationSystem::StartOperation(op);
        RunUntilDone(*op);
        return op;
    }
    std::shared_ptr<HttpRemoteFetcher> fetcher;
};

TEST_F(RemoteFetcherTest, TriesTheFallbackWhenTheMainAddressFails) {
    test::WriteFile(ServeRoot() / "b/P.version", "v2\n");
    // The main address answers with an error while the fallback has a file, so the request log can
    // show both the order and that each was asked once.
    server().SetFault("/a/P.version", {FaultKind::ServerError});
    auto op = Fetch({Url("/a/P.version"), Url("/b/P.version"), 5, 256});
    ASSERT_EQ(op->Status(), EOperationStatus::Succeed) << op->Error();
    EXPECT_EQ(AsText(op->Data()), "v2\n");
    EXPECT_EQ(server().RequestLog(), (std::vector<std::string>{"/a/P.version", "/b/P.version"}));

    // Both failing: the last address and its error.
    auto failed = Fetch({Url("/a/P.version"), Url("/c/P.version"), 5, 256});
    ASSERT_EQ(failed->Status(), EOperationStatus::Failed);
    EXPECT_EQ(failed->Error(), Url("/c/P.version") + ": HTTP 404");
}

TEST_F(RemoteFetcherTest, RefusesBodiesOverTheLimitAndDropsRequestsOnDestroy) {
    // 1000 bytes against a limit of 100, the last field of the request.
    test::WriteFile(ServeRoot() / "big.manifest", std::string(1000, 'x'));
    auto op = Fetch({Url("/big.manifest"), "", 5, 100});
    ASSERT_EQ(op->Status(), EOperationStatus::Failed);
    EXPECT_NE(op->Error().find("larger than 100 bytes"), std::string::npos) << op->Error();

    // A request still running when the asset system goes is cancelled, not left to call back.
    server().SetFault("/slow.version", {FaultKind::Stall, 0, 30});
    // Started by hand because the fixture's Fetch would run frames until the stalled request
    // ended.
    auto slow = fetcher->Fetch({Url("/slow.version"), "", 60, 0});
    OperationSystem::StartOperation(slow);
    Frames(2);
    AssetSystem::Destroy();
    EXPECT_EQ(slow->Status(), EOperationStatus::Failed);
    EXPECT_TRUE(client().Idle());
}

}  // namespace
}  // namespace kavo::platform::assets
