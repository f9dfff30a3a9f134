/*
 * Checks that a set of files is fetched, checked against size, SHA-256 and CRC-32, and put in
 * place when it is right. Each file is written under a temporary name first, so a failed or
 * cancelled download leaves the old destination as it was. The fixture serves files and builds
 * matching items, a test then spoils an item or sets a server fault, and Report records the
 * callbacks. Downloads advance when the shared client is polled. A downloader is started once and
 * ends as succeeded, failed or cancelled.
 */
#include "platform/net/verified_downloader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net_test_support.h"
#include "platform/core/errors.h"
#include "platform/core/safe_names.h"

namespace kavo::platform::net {
namespace {

using devserver::Fault;
using devserver::FaultKind;

struct Served {
    std::string name;
    std::string bytes;
};

// Records what a downloader reports.
struct Report {
    bool finished = false;
    bool succeeded = false;
    int finished_calls = 0;
    std::vector<std::pair<std::string, std::string>> errors;
    int progress_calls = 0;
    // The values of -1 tell "no report yet" from a report of 0.
    int last_files_done = -1;
    std::int64_t last_bytes_done = -1;
    std::int64_t last_total_bytes = -1;

    // The callbacks keep a bare pointer to this report, so it must stay where it is while the
    // downloader can still call back. Destroying a running downloader makes no callbacks.
    void Attach(VerifiedDownloader& d) {
        d.SetFinishedCallback([this](bool ok) {
            finished = true;
            succeeded = ok;
            ++finished_calls;
        });
        d.SetErrorCallback(
            [this](const std::string& file, const std::string& error) { errors.emplace_back(file, error); });
        d.SetProgressCallback([this](int files_done, int, std::int64_t bytes_done, std::int64_t total_bytes) {
            ++progress_calls;
            last_files_done = files_done;
            last_bytes_done = bytes_done;
            last_total_bytes = total_bytes;
        });
    }
};

class VerifiedDownloaderTest : public test::NetTest {
  protected:
    // Puts the files under srv/v/ and returns items that fetch them into out/.
    std::vector<DownloadItem> Serve(const std::vector<Served>& files) {
        // Sizes and digests are computed from the served bytes, so the items are right as
        // returned, in the order of the files. Tests break one thing afterwards to see that very
        // check fail.
        std::vector<DownloadItem> items;
        for (const Served& f : files) {
            test::WriteFile(ServeRoot() / "v" / f.name, f.bytes);
            DownloadItem item;
            item.name = f.name;
            item.url = Url("/v/" + f.name);
            item.destination = OutDir() / f.name;
            item.size = static_cast<std::int64_t>(f.bytes.size());
            item.sha256 = test::Sha256Hex(f.bytes);
            item.crc32 = test::Crc32(f.bytes);
            items.push_back(std::move(item));
        }
        return items;
    }

    std::vector<Served> Files(int count, std::size_t size, const std::string& prefix = "f") {
        std::vector<Served> files;
        for (int i = 0; i < count; ++i) {
            // The seed is i + 1, so files of one set differ in content, and the first is
            // TestBytes(size, 1), which the fallback test relies on.
            files.push_back({prefix + std::to_string(i) + ".bundle", test::TestBytes(size, i + 1)});
        }
        return files;
    }

    std::shared_ptr<VerifiedDownloader> Make(std::vector<DownloadItem> items,
                                             DownloaderOptions options = {}) {
        // Uses the fixture's client, which is the one that PollUntil() and Fetch() poll.
        return VerifiedDownloader::Create(shared_client(), std::move(items), options);
    }

    // True means that the downloader ended within the time limit, not that it succeeded; tests
    // look at the status or the report for that.
    bool Run(VerifiedDownloader& d) {
        d.Start();
        return PollUntil([&] { return d.IsDone(); });
    }

    bool NoTempFiles() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(OutDir())) {
            const std::string name = entry.path().filename().string();
            // Both ends of the name are tested because "a.rawfile.tmp" is an ordinary download in
            // one test. A temporary file has a leading dot as well.
            if (name.starts_with(".") && name.ends_with(".tmp")) return false;
        }
        return true;
    }
};

TEST_F(VerifiedDownloaderTest, DownloadsAndVerifiesASet) {
    // With the two files added below the set has 27 files, the last one empty, and 500000 +
    // 2097155 = 2597155 bytes.
    auto files = Files(25, 20000);
    files.push_back({"big.bundle", test::TestBytes(2 * 1024 * 1024 + 3, 99)});
    files.push_back({"empty.bundle", ""});
    auto items = Serve(files);
    items[0].destination = OutDir() / "nested" / "deeper" / "f0.bundle";  // folders are created
    auto d = Make(items);
    Report report;
    report.Attach(*d);
    ASSERT_TRUE(Run(*d));

    EXPECT_EQ(d->Status(), DownloaderStatus::Succeeded);
    EXPECT_TRUE(report.succeeded);
    EXPECT_EQ(report.finished_calls, 1);
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(d->TotalCount(), 27);
    EXPECT_EQ(d->TotalBytes(), 25 * 20000 + 2 * 1024 * 1024 + 3);
    EXPECT_EQ(d->CurrentCount(), 27);
    EXPECT_EQ(d->CurrentBytes(), d->TotalBytes());
    EXPECT_EQ(report.last_files_done, 27);
    EXPECT_EQ(report.last_bytes_done, d->TotalBytes());
    EXPECT_EQ(report.last_total_bytes, d->TotalBytes());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_TRUE(test::ReadFile(items[i].destination) == files[i].bytes) << files[i].name;
    }
    EXPECT_TRUE(NoTempFiles());
    // One request per file: nothing was retried, and the empty file was asked for too.
    EXPECT_EQ(server().TotalRequests(), 27);
}

TEST_F(VerifiedDownloaderTest, RefusesBadBodiesAndKeepsTheDestination) {
    struct Case {
        const char* label;
        Fault fault;
        // Marks the case where the server behaves and the item's own CRC-32 is spoiled instead.
        bool wrong_crc = false;
    };
    const Case cases[] = {
        {"truncated body", Fault{FaultKind::Truncate}},  {"flipped byte", Fault{FaultKind::FlipBytes}},
        {"dropped connection", Fault{FaultKind::Drop}},  {"not found", Fault{FaultKind::NotFound}},
        {"server error", Fault{FaultKind::ServerError}}, {"CRC-32 differs from the manifest", Fault{}, true},
    };
    // Small files are checked as they arrive; large ones are written and hashed on helper threads.
    for (const std::size_t size : {300000, 3000000})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", " + std::to_string(size) + " bytes");
            const auto files = Files(1, size, "cached");
            // The server lives through all the cases, so faults and counts from the case before
            // have to go first.
            server().ClearFaults();
            server().ResetStats();
            auto items = Serve(files);
            // Flipping the lowest bit leaves size and SHA-256 correct, so the refusal must come
            // from the CRC-32 check alone.
            if (c.wrong_crc) {
                *items[0].crc32 ^= 1;
            } else {
                server().SetFault("/v/cached0.bundle", c.fault);
            }
            // Stands for an earlier download that is still in use. It must survive every kind of
            // failure unchanged.
            test::WriteFile(items[0].destination, "the version in use");
            DownloaderOptions options;
            options.max_retries = 1;
            auto d = Make(items, options);
            Report report;
            report.Attach(*d);
            ASSERT_TRUE(Run(*d));
            EXPECT_EQ(d->Status(), DownloaderStatus::Failed);
            EXPECT_FALSE(report.succeeded);
            ASSERT_EQ(report.errors.size(), 1u);
            EXPECT_EQ(report.errors[0].first, "cached0.bundle");
            EXPECT_FALSE(report.errors[0].second.empty());
            // The downloader's own error is the file name and the reported text joined by a colon.
            EXPECT_EQ(d->Error(), "cached0.bundle: " + report.errors[0].second);
            EXPECT_EQ(test::ReadFile(items[0].destination), "the version in use");
            EXPECT_TRUE(NoTempFiles());
            const int requests = server().RequestCount("/v/cached0.bundle");
            if (c.fault.kind == FaultKind::Drop) {
                // libcurl itself asks once more when a reused connection closes without a response.
                EXPECT_GE(requests, 2);
                // Two tries, each asked for at most twice, give the upper bound of 4.
                EXPECT_LE(requests, 4);
            } else {
                EXPECT_EQ(requests, 2) << "one try and one retry";
            }
            EXPECT_EQ(d->CurrentCount(), 0);
            EXPECT_EQ(d->CurrentBytes(), 0) << "bytes of failed tries are taken back";
        }
}

TEST_F(VerifiedDownloaderTest, StopsAtMoreBytesThanExpected) {
    // All three sizes are below the 100000 bytes served. 99999 shows that a single extra byte is
    // enough, and 0 that an expected size of zero is a real limit and not "unknown".
    for (const std::int64_t declared : {0, 10, 99999}) {
        SCOPED_TRACE(declared);
        auto items = Serve(Files(1, 100000, "long"));
        items[0].size = declared;
        DownloaderOptions options;
        // Without retries the first mismatch is final, so there is one error to look at.
        options.max_retries = 0;
        auto d = Make(items, options);
        Report report;
        report.Attach(*d);
        ASSERT_TRUE(Run(*d));
        ASSERT_EQ(report.errors.size(), 1u);
        EXPECT_EQ(report.errors[0].second,
                  "size mismatch: more than the expected " + std::to_string(declared) + " bytes");
        // The SHA-256 still matches the full body, so the size check alone keeps the file from
        // being put in place.
        EXPECT_FALSE(std::filesystem::exists(items[0].destination));
        EXPECT_TRUE(NoTempFiles());
    }
}

TEST_F(VerifiedDownloaderTest, TemporaryFilesNeverMeetAServerName) {
    // A server may name one file after another's temporary file; the later rename must not carry the
    // wrong bytes into place. The stall makes "a.rawfile" finish last.
    auto items =
        Serve({{"a.rawfile", test::TestBytes(30000, 1)}, {"a.rawfile.tmp", test::TestBytes(20000, 2)}});
    server().SetFault("/v/a.rawfile", Fault{FaultKind::Stall, 1, 0.5});
    auto d = Make(items);
    ASSERT_TRUE(Run(*d));
    EXPECT_EQ(d->Status(), DownloaderStatus::Succeeded) << d->Error();
    EXPECT_TRUE(test::ReadFile(OutDir() / "a.rawfile") == test::TestBytes(30000, 1));
    EXPECT_TRUE(test::ReadFile(OutDir() / "a.rawfile.tmp") == test::TestBytes(20000, 2));
    EXPECT_TRUE(NoTempFiles());
    // The temporary name is one the safe-name rule refuses, so no manifest can list it.
    for (const auto& item : items)
        EXPECT_FALSE(IsSafeFileName(TempPathFor(item.destination).filename().string()));
}

TEST_F(VerifiedDownloaderTest, LocalWriteErrorsFailAtOnce) {
    // One size for each way of writing, in place and on helper threads, since both have to report
    // the failure.
    for (const std::size_t size : {20000, 3000000}) {
        SCOPED_TRACE(size);
        server().ResetStats();
        auto items = Serve(Files(1, size, "full"));
        test::WriteFile(items[0].destination, "kept");
        // Opening /dev/full works but writes to it fail for lack of space. Placing the link at the
        // temporary path sends the downloader's writes there.
        std::filesystem::create_symlink("/dev/full", TempPathFor(items[0].destination));  // a full disk
        auto d = Make(items);
        Report report;
        report.Attach(*d);
        ASSERT_TRUE(Run(*d));
        EXPECT_EQ(d->Status(), DownloaderStatus::Failed);
        ASSERT_EQ(report.errors.size(), 1u);
        EXPECT_NE(report.errors[0].second.find("cannot write"), std::string::npos) << report.errors[0].second;
        // The default options are in use, and another request could not help when the local disk
        // refuses the data.
        EXPECT_EQ(server().RequestCount("/v/full0.bundle"), 1) << "not retried";
        EXPECT_EQ(test::ReadFile(items[0].destination), "kept");
        // The clean-up removes the link itself, just as it would an ordinary temporary file.
        EXPECT_FALSE(std::filesystem::is_symlink(TempPathFor(items[0].destination)));
    }
}

TEST_F(VerifiedDownloaderTest, FailedTriesAreRetriedUpToTheLimit) {
    const auto files = Files(3, 5000);
    server().SetPrefixFault("/v/", Fault{FaultKind::ServerError, 2});  // each path fails twice
    {
        DownloaderOptions options;
        // A retry count of 2 means three tries: two meet the fault and the third gets the file.
        options.max_retries = 2;  // three tries
        auto d = Make(Serve(files), options);
        Report report;
        report.Attach(*d);
        ASSERT_TRUE(Run(*d));
        EXPECT_TRUE(report.succeeded);
        EXPECT_TRUE(report.errors.empty());
        for (const Served& f : files)
            EXPECT_EQ(server().RequestCount("/v/" + f.name), 3) << f.name;
    }
    // Set anew because the first block used up both failures of each path. The counts are reset as
    // well, so the log below holds the second block alone.
    server().SetPrefixFault("/v/", Fault{FaultKind::ServerError, 2});
    server().ResetStats();
    // Takes away the files of the first block. The out/ folder goes with them, and the downloader
    // has to create it again.
    std::filesystem::remove_all(OutDir());
    {
        DownloaderOptions options;
        options.max_retries = 1;  // two tries: not enough
        // One transfer at a time makes the order of requests predictable, which the log comparison
        // needs.
        options.max_concurrent = 1;
        auto d = Make(Serve(files), options);
        Report report;
        report.Attach(*d);
        ASSERT_TRUE(Run(*d));
        EXPECT_FALSE(report.succeeded);
        ASSERT_EQ(report.errors.size(), 1u);
        EXPECT_EQ(report.errors[0].first, files[0].name);
        EXPECT_EQ(report.errors[0].second, "HTTP 500");
        // A failed try waits at the back of the queue: f0, f1, f2, then f0 again, which fails for good.
        // After that nothing new starts, so the retries of f1 and f2 are never asked for.
        EXPECT_EQ(server().RequestLog(),
                  (std::vector<std::string>{"/v/f0.bundle", "/v/f1.bundle", "/v/f2.bundle", "/v/f0.bundle"}));
    }
}

TEST_F(VerifiedDownloaderTest, RetriesAlternateWithTheFallbackAddress) {
    auto items = Serve(Files(1, 1000));
    // The first try uses the main address and the next one this address. The order in the request
    // log proves the switch.
    items[0].fallback_url = Url("/mirror/f0.bundle");
    // Same size and seed as the file from Files(1, 1000), so the digests in the item fit the
    // mirror's copy too.
    test::WriteFile(ServeRoot() / "mirror" / "f0.bundle", test::TestBytes(1000, 1));
    server().SetFault("/v/f0.bundle", Fault{FaultKind::NotFound});
    auto d = Make(items);
    ASSERT_TRUE(Run(*d));
    EXPECT_EQ(d->Status(), DownloaderStatus::Succeeded);
    EXPECT_EQ(server().RequestLog(), (std::vector<std::string>{"/v/f0.bundle", "/mirror/f0.bundle"}));
}

TEST_F(VerifiedDownloaderTest, StalledTriesTimeOut) {
    auto items = Serve(Files(1, 1000));
    server().SetFault("/v/f0.bundle", Fault{FaultKind::Stall});
    DownloaderOptions options;
    options.timeout_seconds = 0.5;
    // The single time-out is then the final result, and the test need not wait for further tries.
    options.max_retries = 0;
    auto d = Make(items, options);
    Report report;
    report.Attach(*d);
    ASSERT_TRUE(Run(*d));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_NE(report.errors[0].second.find("timed out"), std::string::npos) << report.errors[0].second;
    EXPECT_FALSE(std::filesystem::exists(items[0].destination));
    EXPECT_TRUE(NoTempFiles());
}

TEST_F(VerifiedDownloaderTest, ATrickleThatWouldNeverFinishFailsAtItsDeadline) {
    // Two bytes a second keep clear of the low-speed rule; only the deadline from the size stops them.
    auto items =
        Serve({{"slow.bundle", test::TestBytes(5000, 3)}, {"fast.bundle", test::TestBytes(200000, 4)}});
    server().SetFault("/v/slow.bundle", Fault{FaultKind::Trickle});
    DownloaderOptions options;
    // The time allowed for a try is the base plus size / rate. For 5000 bytes it is 0.5 + 5000 /
    // 20000 = 0.75 seconds, while the trickle would need 2500. The fast file has 0.5 + 10 = 10.5
    // seconds.
    options.min_average_bytes_per_second = 20000;
    options.deadline_base_seconds = 0.5;
    options.max_retries = 1;
    EXPECT_DOUBLE_EQ(TryDeadlineSeconds(options, 5000), 0.75);
    auto d = Make(items, options);
    Report report;
    report.Attach(*d);
    ASSERT_TRUE(Run(*d));
    EXPECT_EQ(d->Status(), DownloaderStatus::Failed);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].first, "slow.bundle");
    EXPECT_NE(report.errors[0].second.find("timed out"), std::string::npos) << report.errors[0].second;
    // A try that passes its deadline counts as an ordinary failure, so the one allowed retry is
    // used.
    EXPECT_EQ(server().RequestCount("/v/slow.bundle"), 2);
    EXPECT_FALSE(std::filesystem::exists(items[0].destination));
    // The other file, well within its own deadline, is in place.
    EXPECT_TRUE(test::ReadFile(items[1].destination) == test::TestBytes(200000, 4));
    EXPECT_TRUE(NoTempFiles());

    // The deadline grows with the size and never passes an overall time-out.
    options.timeout_seconds = 0.6;
    // The smaller limit wins: 0.75 from the size against 0.6 overall.
    EXPECT_DOUBLE_EQ(TryDeadlineSeconds(options, 5000), 0.6);
    // A rate of 0 switches off the deadline from the size, which leaves the overall time-out.
    options.min_average_bytes_per_second = 0;
    EXPECT_DOUBLE_EQ(TryDeadlineSeconds(options, 5000), 0.6);
    options.timeout_seconds = 0;
    // With neither limit set the result is 0.
    EXPECT_DOUBLE_EQ(TryDeadlineSeconds(options, 5000), 0);
    // A negative rate is refused when the downloader is created, before anything starts.
    options.min_average_bytes_per_second = -1;
    EXPECT_THROW(Make(items, options), ArgumentError);
}

TEST_F(VerifiedDownloaderTest, KeepsAtMostTheConfiguredNumberInFlight) {
    // Holds each file back a little so that transfers overlap; instant answers might never come
    // near the limit.
    server().SetPrefixFault("/v/", Fault{FaultKind::Stall, 0, 0.05});
    auto d = Make(Serve(Files(35, 3000)));  // the patch flow's 10 at once
    // Pins the default, since the checks below compare against 10 and 35 files must be more than
    // can run at once.
    ASSERT_EQ(d->Options().max_concurrent, 10);
    int most_running = 0;
    d->Start();
    ASSERT_TRUE(PollUntil([&] {
        // The condition doubles as a sampling point, as PollUntil() evaluates it before every
        // poll. The server's highest count catches peaks between samples.
        most_running = std::max(most_running, client().RunningCount());
        return d->IsDone();
    }));
    EXPECT_EQ(d->Status(), DownloaderStatus::Succeeded);
    EXPECT_LE(most_running, 10);
    EXPECT_LE(server().MaxInFlight(), 10);
    EXPECT_GT(server().MaxInFlight(), 1) << "files do run side by side";
}

TEST_F(VerifiedDownloaderTest, CancelStopsTransfersAndRemovesTempFiles) {
    const auto files = Files(4, 4000);
    auto items = Serve(files);
    server().SetPrefixFault("/v/", Fault{FaultKind::Stall});
    // Just the first destination exists beforehand, to show that cancelling leaves an old file
    // alone.
    test::WriteFile(items[0].destination, "old");
    auto d = Make(items);
    Report report;
    report.Attach(*d);
    d->Start();
    // Four files are below the limit of 10, so all of them are under way at the same time.
    ASSERT_TRUE(PollUntil([&] { return server().InFlight() == 4; }));
    // The temporary files exist while the answers are still held back, so the check after Cancel()
    // has something to find.
    for (const auto& item : items)
        EXPECT_TRUE(std::filesystem::exists(TempPathFor(item.destination)));

    // Cancel() does its work before it returns: nothing is polled between here and the checks on
    // status, files and client.
    d->Cancel();
    EXPECT_EQ(d->Status(), DownloaderStatus::Cancelled);
    EXPECT_EQ(report.finished_calls, 1);
    EXPECT_FALSE(report.succeeded);
    // Cancelling is reported as finished without success, and not as an error of any file.
    EXPECT_TRUE(report.errors.empty());
    EXPECT_TRUE(NoTempFiles());
    EXPECT_EQ(test::ReadFile(items[0].destination), "old");
    EXPECT_TRUE(client().Idle());
    d->Cancel();  // no second report
    EXPECT_EQ(report.finished_calls, 1);
    // A downloader that has ended cannot be started again; a new one has to be made from the
    // items.
    EXPECT_THROW(d->Start(), InvalidOperationError);

    // Dropping a running downloader cancels it just the same, without callbacks.
    auto again = Make(items);
    Report silent;
    silent.Attach(*again);
    again->Start();
    ASSERT_TRUE(PollUntil([&] { return server().InFlight() == 4; }));
    // This is the last reference. The client belongs to the fixture and lives on, so the
    // downloader must take its transfers out of it, or their callbacks would reach an object that
    // is gone.
    again.reset();
    EXPECT_EQ(silent.finished_calls, 0);
    EXPECT_TRUE(NoTempFiles());
    EXPECT_TRUE(client().Idle());
}

TEST_F(VerifiedDownloaderTest, CallbacksMayCancelOrDropTheDownloader) {
    auto items = Serve(Files(6, 2000));
    server().SetFault("/v/f0.bundle", Fault{FaultKind::NotFound});
    DownloaderOptions options;
    options.max_retries = 0;
    std::shared_ptr<VerifiedDownloader> d = Make(items, options);
    int errors = 0;
    // Captures the variable d by reference. A copy of the pointer in the lambda would keep the
    // downloader alive and the reset would not drop the last reference.
    d->SetErrorCallback([&](const std::string&, const std::string&) {
        ++errors;
        d->Cancel();
        // Stays the last statement, because the lambda is held by the downloader and may be
        // destroyed along with it.
        d.reset();  // the last reference goes away inside the callback
    });
    d->Start();
    // Waiting for an idle client as well shows that the other five files were stopped too.
    ASSERT_TRUE(PollUntil([&] { return d == nullptr && client().Idle(); }));
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(NoTempFiles());
}

TEST_F(VerifiedDownloaderTest, ASecondDownloaderOfTheSameDestinationFailsFast) {
    const auto files = Files(2, 3000);
    auto items = Serve(files);
    server().SetFault("/v/f0.bundle", Fault{FaultKind::Stall});
    // Holds the claim on f0's destination for as long as the stall lasts.
    auto first = Make({items[0]});
    first->Start();
    ASSERT_TRUE(PollUntil([&] { return server().InFlight() == 1; }));

    // The second one shares f0's destination, reached by another spelling of the path.
    auto other = items;
    // The extra "." names the same file with different text, so the claim must not rest on
    // comparing the paths as given.
    other[0].destination = OutDir() / "." / "f0.bundle";
    // An address of its own lets the server count prove that the refused file was never asked for.
    other[0].url = Url("/v/other-f0");
    auto second = Make(other, DownloaderOptions{1});
    Report report;
    report.Attach(*second);
    second->Start();
    // No poll has run since Start(), so the clash is reported from within it.
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].first, "f0.bundle");
    EXPECT_NE(report.errors[0].second.find("another download is writing"), std::string::npos);
    ASSERT_TRUE(PollUntil([&] { return second->IsDone(); }));
    EXPECT_EQ(second->Status(), DownloaderStatus::Failed);
    EXPECT_EQ(server().RequestCount("/v/other-f0"), 0);
    EXPECT_EQ(server().RequestCount("/v/f1.bundle"), 0) << "nothing new starts after a final failure";

    // Once the first lets go, the destination can be claimed again.
    first->Cancel();
    // Without this the third downloader would run into the stall that kept the first one busy.
    server().ClearFaults();
    auto third = Make({items[0]});
    ASSERT_TRUE(Run(*third));
    EXPECT_EQ(third->Status(), DownloaderStatus::Succeeded);
    EXPECT_TRUE(test::ReadFile(items[0].destination) == files[0].bytes);
}

TEST_F(VerifiedDownloaderTest, RefusesIncompleteItems) {
    const auto good = Serve(Files(1, 10))[0];
    // Each entry spoils one field of a fresh copy, so the exception can be put down to that field.
    // Joining "" to a folder gives a path that ends in a slash and has no file name. A size of -1
    // is refused, while 0 is valid for an empty file.
    std::vector<std::pair<const char*, std::function<void(DownloadItem&)>>> breakers = {
        {"no name", [](DownloadItem& i) { i.name.clear(); }},
        {"no url", [](DownloadItem& i) { i.url.clear(); }},
        {"no destination", [](DownloadItem& i) { i.destination.clear(); }},
        {"folder as destination", [](DownloadItem& i) { i.destination = i.destination.parent_path() / ""; }},
        {"no size", [](DownloadItem& i) { i.size = -1; }},
        {"no hash", [](DownloadItem& i) { i.sha256.clear(); }},
        {"short hash", [](DownloadItem& i) { i.sha256.pop_back(); }},
        {"not hex", [](DownloadItem& i) { i.sha256[3] = 'g'; }},
    };
    for (auto& [label, breaker] : breakers) {
        DownloadItem item = good;
        breaker(item);
        EXPECT_THROW(Make({item}), ArgumentError) << label;
    }
    // Within one set a shared destination is refused at creation. Between two downloaders it shows
    // up as an error of the file once the second one starts.
    EXPECT_THROW(Make({good, good}), ArgumentError) << "same destination twice";
    EXPECT_THROW(Make({good}, DownloaderOptions{0}), ArgumentError);
    EXPECT_THROW(Make({good}, DownloaderOptions{1, -1}), ArgumentError);

    auto empty = Make({});
    Report report;
    report.Attach(*empty);
    empty->Start();
    // An empty set is done when Start() returns, as a success, without a poll or a request.
    EXPECT_TRUE(report.finished && report.succeeded);
    EXPECT_EQ(server().TotalRequests(), 0);
}

}  // namespace
}  // namespace kavo::platform::net
