/*
 * Checks the HTTP client against a loopback server that can be told to misbehave. Requests are
 * queued with Send() and move on when the client is polled, which is also when completions are
 * called. Most tests go through the fixture's Fetch(), which polls until one response is in; the
 * cancel and concurrency tests drive the client themselves. Faults are set on the server before
 * the request goes out, and its counters show what reached the network.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net_test_support.h"
#include "platform/core/errors.h"
#include "platform/net/http_client.h"

namespace kavo::platform::net {
namespace {

using devserver::Fault;
using devserver::FaultKind;
using test::NetTest;

class HttpClientTest : public NetTest {};

TEST_F(HttpClientTest, FetchesAVersionTextToMemory) {
    test::WriteFile(ServeRoot() / "PC" / "MainPackage.version", "2024-05-01-7");
    HttpRequest request;
    request.url = Url("/PC/MainPackage.version?t=638500000000000000");
    request.timeout_seconds = 5;
    const HttpResponse r = Fetch(request);
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.status_code, 200);
    EXPECT_EQ(r.body, "2024-05-01-7");
    // The text has 12 characters, so the byte count is the size of the body alone, without
    // headers.
    EXPECT_EQ(r.bytes, 12);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(server().RequestCount("/PC/MainPackage.version"), 1);  // query ignored by the server
}

TEST_F(HttpClientTest, ReportsHttpErrorsWithTheirCodeAndStoresNoBody) {
    test::WriteFile(ServeRoot() / "broken.txt", "body");
    // The file exists, so the 500 comes from the fault, while the 404 comes from a path with no
    // file.
    server().SetFault("/broken.txt", Fault{FaultKind::ServerError});
    struct Case {
        std::string path;
        long code;
    };
    for (const Case& c : {Case{"/missing.txt", 404}, Case{"/broken.txt", 500}}) {
        HttpRequest request;
        request.url = Url(c.path);
        request.to_file = OutDir() / "error-body";
        const HttpResponse r = Fetch(request);
        EXPECT_EQ(r.error_kind, HttpErrorKind::HttpStatus) << c.path;
        EXPECT_EQ(r.status_code, c.code);
        EXPECT_EQ(r.error, "HTTP " + std::to_string(c.code));
        // ReadFile() gives an empty string for a missing file as well as an empty one, so the
        // client may leave either behind.
        EXPECT_EQ(test::ReadFile(OutDir() / "error-body"), "") << "error pages are not stored";
    }
}

TEST_F(HttpClientTest, StallHitsTheTimeOut) {
    test::WriteFile(ServeRoot() / "slow.txt", "late");
    server().SetFault("/slow.txt", Fault{FaultKind::Stall});
    HttpRequest request;
    request.url = Url("/slow.txt");
    // Far below the 20 seconds that PollUntil() allows, so it is the client's own time-out that
    // ends the wait.
    request.timeout_seconds = 0.5;
    const HttpResponse r = Fetch(request);
    EXPECT_EQ(r.error_kind, HttpErrorKind::Timeout);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    EXPECT_EQ(r.body, "");
}

TEST_F(HttpClientTest, TransportFailuresAreNotSuccesses) {
    test::WriteFile(ServeRoot() / "f.bin", test::TestBytes(100000, 1));
    server().SetFault("/drop", Fault{FaultKind::Drop});
    server().SetFault("/f.bin", Fault{FaultKind::Truncate});
    struct Case {
        std::string path;
        int curl_code;
    };
    // No response at all is libcurl's "empty reply"; a body cut short is its "partial file".
    for (const Case& c : {Case{"/drop", 52}, Case{"/f.bin", 18}}) {
        HttpRequest request;
        request.url = Url(c.path);
        const HttpResponse r = Fetch(request);
        const std::string& path = c.path;
        EXPECT_EQ(r.error_kind, HttpErrorKind::Transport) << path << ": " << r.error;
        EXPECT_EQ(r.curl_code, c.curl_code) << path << ": " << r.error;
        EXPECT_FALSE(r.error.empty());
        // For the truncated file part of the body may have arrived, yet a failed transfer must not
        // hand out a partial body.
        EXPECT_EQ(r.body, "") << path;
    }
}

TEST_F(HttpClientTest, RefusesOtherSchemesWithoutTraffic) {
    // Besides other schemes, the list has http addresses with a space and with a line break, which
    // could otherwise start a header line of its own in the request, and an empty address.
    for (const std::string url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                  "http://127.0.0.1/a b", "http://127.0.0.1/\r\nX: y", ""}) {
        HttpRequest request;
        request.url = url;
        bool called_in_send = false;
        request.on_complete = [&](HttpResponse&) { called_in_send = true; };
        // Even a request refused on sight is reported through the callback during a later poll, so
        // callers never have to cope with a completion that runs inside Send().
        client().Send(request);
        EXPECT_FALSE(called_in_send) << "completion waits for Poll()";
        // Fetch() puts its own callback into its copy of the request, so the same address is sent
        // a second time and the refusal is read from that response.
        const HttpResponse r = Fetch(request);
        EXPECT_EQ(r.error_kind, HttpErrorKind::Rejected) << url;
    }
    EXPECT_EQ(server().TotalRequests(), 0);
}

TEST_F(HttpClientTest, WritesToAFileAndReportsProgress) {
    const std::string bytes = test::TestBytes(3 * 1024 * 1024, 7);
    test::WriteFile(ServeRoot() / "big.bin", bytes);
    HttpRequest request;
    request.url = Url("/big.bin");
    request.to_file = OutDir() / "big.bin";
    std::vector<std::int64_t> seen;
    std::int64_t total = 0;
    request.on_progress = [&](std::int64_t received, std::int64_t t) {
        seen.push_back(received);
        total = t;
    };
    const HttpResponse r = Fetch(request);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.bytes, static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(test::ReadFile(OutDir() / "big.bin") == bytes);
    // Progress comes only from polls that saw new bytes and the transfer still running (a fast
    // transfer may finish within one poll): each report is new, rising, and knows the total.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The first report is compared with 0, so a report of no bytes fails too.
        EXPECT_GT(seen[i], i == 0 ? 0 : seen[i - 1]);
        EXPECT_LE(seen[i], r.bytes);
    }
    // A transfer that finished within one poll made no report, and total then still has its
    // starting value of 0.
    if (!seen.empty()) {
        EXPECT_EQ(total, r.bytes);
    }
}

TEST_F(HttpClientTest, RefusesBodiesPastTheLimit) {
    test::WriteFile(ServeRoot() / "v.version", std::string(5000, 'x'));
    HttpRequest request;
    request.url = Url("/v.version");
    // The body has 5000 bytes, 904 more than allowed. The response must then be an error with no
    // body, not the first 4096 bytes.
    request.max_bytes = 4096;
    const HttpResponse r = Fetch(request);
    EXPECT_EQ(r.error_kind, HttpErrorKind::TooLarge);
    EXPECT_EQ(r.body, "");
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack) {
    test::WriteFile(ServeRoot() / "a.txt", "a");
    test::WriteFile(ServeRoot() / "b.txt", "b");
    server().SetFault("/a.txt", Fault{FaultKind::Stall});
    int calls = 0;
    HttpRequest stalled;
    stalled.url = Url("/a.txt");
    stalled.on_complete = [&](HttpResponse&) { ++calls; };
    const RequestId running = client().Send(stalled);
    const RequestId queued = client().Send(stalled);
    // Both requests have reached the server here, so the cancels below act on transfers that are
    // under way.
    ASSERT_TRUE(PollUntil([&] { return server().InFlight() == 2; }));
    EXPECT_TRUE(client().Cancel(running));
    // An id that has been cancelled is no longer known, and a second cancel says so by returning
    // false.
    EXPECT_FALSE(client().Cancel(running));
    EXPECT_TRUE(client().Cancel(queued));
    EXPECT_TRUE(client().Idle());

    // Of two requests that complete in the same Poll(), the first one told cancels the other, which is
    // then not reported. Both answers are given time to arrive before the Poll() that reads them.
    EXPECT_EQ(calls, 0);
    // The callbacks capture this array by reference because the first one is built before the
    // second id exists. With i = 0 the other index is 1, and the reverse.
    RequestId ids[2] = {};
    for (int i = 0; i < 2; ++i) {
        HttpRequest request;
        request.url = Url("/b.txt");
        request.on_complete = [&, other = 1 - i](HttpResponse&) {
            ++calls;
            client().Cancel(ids[other]);
        };
        ids[i] = client().Send(request);
    }
    client().Poll();
    // Two stalled requests for a.txt and two for b.txt make four.
    ASSERT_TRUE(PollUntil([&] { return server().TotalRequests() == 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(PollUntil([&] { return client().Idle(); }));
    client().Poll();
    // The count is also 1 if one answer is read in an earlier poll, since its callback cancels the
    // request that is still running.
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, RunsAtMostMaxConcurrentAtOnce) {
    HttpClientOptions options;
    options.max_concurrent = 3;
    // This client is separate from the fixture's, so PollUntil() would not move it on and the loop
    // below has to drive it.
    HttpClient limited(options);
    // The stall holds requests open long enough for them to overlap; without it they might finish
    // one after another and prove nothing about the limit.
    server().SetPrefixFault("/s/", Fault{FaultKind::Stall, 0, 0.05});
    int done = 0;
    for (int i = 0; i < 12; ++i) {
        test::WriteFile(ServeRoot() / "s" / std::to_string(i), "x");
        HttpRequest request;
        request.url = Url("/s/" + std::to_string(i));
        request.on_complete = [&](HttpResponse& r) {
            EXPECT_TRUE(r.Ok()) << r.error;
            ++done;
        };
        limited.Send(request);
    }
    int most_running = 0;
    while (done < 12) {
        limited.Wait(20);
        limited.Update(0.002);
        // Sampled once per round, so a short peak could be missed here. The server's own highest
        // count, checked below, covers what lies between the samples.
        most_running = std::max(most_running, limited.RunningCount());
    }
    EXPECT_LE(most_running, 3);
    EXPECT_LE(server().MaxInFlight(), 3);
    EXPECT_THROW(HttpClient(HttpClientOptions{0}), ArgumentError);
}

}  // namespace
}  // namespace kavo::platform::net
