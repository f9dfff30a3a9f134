/*
 * Tests looking up and reading packaged files through a fake Android host filled with a handful of
 * in-memory files. The fixture clears the static state of PackagedFiles and installs the fake; a
 * test then calls the static functions and compares their answers with the fake's counts of
 * listings, opens and closes. The reset has to come first, because the host's parts are looked up
 * once and the outcome, even a failed one, is kept until the next reset.
 */
#include "foundation/packaged_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/android/fake_android_host.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::AndroidHost;
using platform::AndroidHostError;
using platform::FakeAndroidHost;
using platform::LogLevel;

class PackagedFilesTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        PackagedFiles::ResetState();
        host = std::make_shared<FakeAndroidHost>();
        host->AddFile("config/a.txt", "alpha");
        host->AddFile("config/b.txt", "beta");
        host->AddFile("config/sub/c.txt", "gamma");
        host->AddFile("root.txt", "root");
        host->AddFile("empty.txt", "");
        AndroidHost::SetCurrent(host);
    }
    void TearDown() override {
        PackagedFiles::ResetState();
        AndroidHost::SetCurrent(nullptr);
        KavoTest::TearDown();
    }
    std::shared_ptr<FakeAndroidHost> host;
};

TEST_F(PackagedFilesTest, ExistedListsEachFolderOnce) {
    EXPECT_TRUE(PackagedFiles::Existed("config/a.txt"));
    EXPECT_TRUE(PackagedFiles::Existed("config/b.txt"));
    EXPECT_FALSE(PackagedFiles::Existed("config/missing.txt"));
    EXPECT_TRUE(PackagedFiles::Existed("config/sub"));  // a listing names folders too
    // Four questions about "config", one of them answered false, cost a single listing: the names
    // found are kept per folder, so a miss is not looked up again.
    EXPECT_EQ(host->ListCalls("config"), 1);

    EXPECT_TRUE(PackagedFiles::Existed("root.txt"));  // no folder part: the root is listed
    EXPECT_EQ(host->ListCalls(""), 1);
    EXPECT_FALSE(PackagedFiles::Existed("config/"));
    EXPECT_TRUE(PackagedFiles::Existed("config/sub/c.txt"));
    // The three listings are "config", the root and "config/sub". "config/" names nothing after
    // its slash and answers false without adding a fourth.
    EXPECT_EQ(host->TotalListCalls(), 3);
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(PackagedFilesTest, ReadsWholeFilesAndClosesTheStream) {
    EXPECT_EQ(PackagedFiles::ReadAllText("config/a.txt"), "alpha");
    EXPECT_EQ(PackagedFiles::ReadAllText("empty.txt"), "");
    // The empty file counts too: its stream is opened and closed although it yields no text.
    EXPECT_EQ(host->CloseCalls(), 2);
    EXPECT_EQ(host->OpenStreams(), 0);
}

TEST_F(PackagedFilesTest, ReadsToTheEndWhateverTheHostReports) {
    std::string big(10000, 'x');
    big += "end";
    host->AddFile("big.txt", big);
    struct Case {
        int chunk;
        int available;
    };
    // Short reads, and an available() that under- or over-states the length, still give the whole text.
    for (Case c : {Case{7, -1}, Case{0, 3}, Case{1000, 0}, Case{0, 50000}}) {
        // The text has 10003 bytes, so with reads of at most 7 bytes it takes 1429 of them or
        // more. A reader that stopped at the first short read would return a fragment.
        host->maxReadChunk = c.chunk;
        host->availableHint = c.available;
        EXPECT_EQ(PackagedFiles::ReadAllText("big.txt"), big) << c.chunk << " " << c.available;
    }
    EXPECT_EQ(host->OpenStreams(), 0);
}

TEST_F(PackagedFilesTest, DecodesUtf8) {
    host->AddFile("zh.txt", "你好，世界 ok");
    // The literals are split because a hex escape swallows every hex digit after it, and b and c
    // are hex digits.
    host->AddFile("bad.txt",
                  "a\xFF"
                  "b\xE4\xBD"
                  "c");
    EXPECT_EQ(PackagedFiles::ReadAllText("zh.txt"), "你好，世界 ok");
    // FF alone gives one replacement character. E4 BD is the start of a three-byte sequence cut
    // short by c, and the two bytes together also give just one.
    EXPECT_EQ(PackagedFiles::ReadAllText("bad.txt"), "a\uFFFDb\uFFFDc");  // invalid bytes are replaced
    EXPECT_EQ(PackagedFiles::ReadAllText("root.txt"), "root");
}

TEST_F(PackagedFilesTest, MissingFileRaisesTheHostError) {
    EXPECT_THROW(PackagedFiles::ReadAllText("nope.txt"), AndroidHostError);
    EXPECT_EQ(host->OpenStreams(), 0);
}

TEST_F(PackagedFilesTest, AFailingReadStillClosesTheStream) {
    host->maxReadChunk = 2;
    // The 5 bytes of "alpha" need several reads of 2, so the failure arrives while the stream is
    // open and partly read.
    host->failReadAfter = 1;
    EXPECT_THROW(PackagedFiles::ReadAllText("config/a.txt"), AndroidHostError);
    EXPECT_EQ(host->CloseCalls(), 1);
    EXPECT_EQ(host->OpenStreams(), 0);
}

TEST_F(PackagedFilesTest, MissingHostPartsAreLoggedAndAnswerEmpty) {
    struct Case {
        bool playerClass, activity, assetManager;
        std::string initLog;
    };
    const Case cases[] = {
        {false, true, true, "Can not find class: com/kavo/engine/KavoPlayer"},
        {true, false, true, "Can not get method: currentActivity"},
        {true, true, false, "Can not get assetManager."},
    };
    for (const auto& c : cases) {
        // Without this reset the second and third case would keep the outcome of the first lookup.
        PackagedFiles::ResetState();
        log().Clear();
        host->hasPlayerClass = c.playerClass;
        host->hasActivity = c.activity;
        host->hasAssetManager = c.assetManager;
        EXPECT_EQ(PackagedFiles::ReadAllText("config/a.txt"), "");
        EXPECT_FALSE(PackagedFiles::Existed("config/a.txt"));
        // Three lines per case: the first call runs the lookup, which logs its own reason, and
        // then each of the two calls reports the absent asset manager. In the third case all three
        // texts are equal.
        EXPECT_EQ(
            log().Texts(LogLevel::Error),
            (std::vector<std::string>{c.initLog, "Can not get assetManager.", "Can not get assetManager."}));
    }
    EXPECT_EQ(host->OpenCalls(), 0);
    EXPECT_EQ(host->TotalListCalls(), 0);

    PackagedFiles::ResetState();
    log().Clear();
    AndroidHost::SetCurrent(nullptr);  // off Android: no host at all
    EXPECT_EQ(PackagedFiles::ReadAllText("config/a.txt"), "");
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Can not find class: com/kavo/engine/KavoPlayer"));
}

TEST_F(PackagedFilesTest, InitialisesOnce) {
    host->hasAssetManager = false;
    // Called for its side effect: it makes the lookup happen, and fail, while the asset manager is
    // absent.
    PackagedFiles::Existed("a");
    host->hasAssetManager = true;  // a later host change is not seen until the state is reset
    EXPECT_FALSE(PackagedFiles::Existed("root.txt"));
    PackagedFiles::ResetState();
    EXPECT_TRUE(PackagedFiles::Existed("root.txt"));
}

}  // namespace
}  // namespace kavo
