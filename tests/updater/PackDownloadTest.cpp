/*
 * Tests how the updater downloads one pack: first the block check list, then the pack in blocks of
 * 1 MiB, each checked against its CRC, with retries and resumption. The fixture serves a pack and
 * a matching list from a local server whose faults are set per test. The updater writes into a
 * temporary folder, and its callbacks feed the globals that also decide when it is told to close.
 * Tests judge a run by its result code, the file on disk and the requests the server logged, which
 * show the blocks that were fetched again.
 */
#include "updater/VXUpdater.h"

#include "PatchServer.h"
#include "platform/Clock.h"
#include "platform/Utf.h"

#include <csignal>
#include <sys/resource.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using vxtest::Wide;

namespace {

constexpr uint32_t kMiB = 1048576;

// The inner call with Z_NULL yields zlib's start value. An empty string gives 0.
uint32_t Crc(const std::string& bytes) {
    return uint32_t(::crc32(::crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Lowest byte first, whatever the machine's own order: 10 becomes 0A 00 00 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(char(v >> (8 * i)));
}

// Block check list written from the file layout: length figure, count, one CRC a MiB.
std::string BlockList(const std::string& pack) {
    std::string s;
    // Rounds up, so a part of a block counts as one: 3146728 bytes give 4 blocks.
    uint32_t n = uint32_t((pack.size() + kMiB - 1) / kMiB);
    Put32(s, uint32_t(pack.size()));
    Put32(s, n);
    // substr stops at the end of the pack, so the last CRC covers just the 1000 bytes that are
    // left. The whole list is 8 + 4 * 4 = 24 bytes.
    for (uint32_t i = 0; i < n; ++i)
        Put32(s, Crc(pack.substr(size_t(i) * kMiB, kMiB)));
    return s;
}

// Eight upper-case digits with leading zeros, the form in which the updater compares the list's
// CRC as text: 0x1A becomes "0000001A".
std::string Hex(uint32_t v) {
    char b[9];
    snprintf(b, sizeof b, "%08X", v);
    return b;
}

// URL and result code of each failed request, in order, as told to OnConnectionFailed.
std::vector<std::pair<std::string, int32_t>> g_failures;
// With -1 the updater is never told to close and retries until it succeeds; with 0 it is told so
// at the first question.
int g_closeAfter = -1; // IsClosing says yes once this many failures were seen

class PackDownload : public ::testing::Test {
protected:
    // The pack and its list are built once. Tests may add files to the served folder but must
    // leave these two alone.
    static void SetUpTestSuite() {
        root_ = new vxtest::TempFolder;
        pack_ = new std::string(vxtest::PatternBytes(3 * kMiB + 1000, 11));
        list_ = new std::string(BlockList(*pack_));
        vxtest::WriteFile(root_->Path() + "p.vxp.txt", *pack_);
        vxtest::WriteFile(root_->Path() + "p.vxs.txt", *list_);
        server_ = new vxtest::PatchServer;
        ASSERT_TRUE(server_->Start(root_->Path()));
    }
    static void TearDownTestSuite() {
        delete server_;
        delete list_;
        delete pack_;
        delete root_;
    }
    // Resets the shared server and the globals, then connects the updater to them. The program
    // folder is the test's own, so debug.txt lands there.
    void SetUp() override {
        server_->SetFaults("[]");
        server_->ClearLog();
        g_failures.clear();
        g_closeAfter = -1;
        updater_.SetProgramFolder(Wide(local_.Path()).c_str());
        // The URL is copied into a string, since the pointer need not outlive the call.
        updater_.OnConnectionFailed = [](const VXChar* url, int32_t r) {
            g_failures.emplace_back(platform::ToUtf8(url), r);
        };
        updater_.IsClosing = [] { return g_closeAfter >= 0 && int(g_failures.size()) >= g_closeAfter ? 1 : 0; };
    }
    // Local and remote names are passed without extension: the updater adds ".vxp" on disk and
    // ".vxs.txt" or ".vxp.txt" on the server. The CRC given is that of the list, which in turn
    // vouches for the blocks.
    int32_t Download() {
        std::u16string localBase = Wide(local_.Path() + "p");
        std::u16string remoteBase = Wide(server_->Url("/p"));
        std::u16string crc = Wide(Hex(Crc(*list_)));
        return updater_.DownloadPack(localBase.c_str(), remoteBase.c_str(), crc.c_str());
    }
    // Requests per block start for the pack ("-" for the block list).
    std::map<std::string, int> Fetches() {
        // Keys are the start offset as text, or "list". The prefix is 11 characters long, so a
        // line beginning "/p.vxp.txt 1048576 " is counted under "1048576".
        std::map<std::string, int> m;
        for (const std::string& line : server_->LogLines()) {
            if (line.rfind("/p.vxp.txt ", 0) == 0)
                ++m[line.substr(11, line.find(' ', 11) - 11)];
            else if (line.rfind("/p.vxs.txt ", 0) == 0)
                ++m["list"];
        }
        return m;
    }
    std::string LocalPack() { return vxtest::ReadFile(local_.Path() + "p.vxp"); }
    std::string Log() { return vxtest::ReadFile(local_.Path() + "debug.txt"); }

    static vxtest::TempFolder* root_;
    static std::string* pack_;
    static std::string* list_;
    static vxtest::PatchServer* server_;
    vxtest::TempFolder local_;
    // Order matters: members are destroyed from last to first, so the updater goes while the fake
    // clock is still installed, and the guard goes before the clock it refers to.
    platform::FakeClock clock_{100};
    platform::ScopedClock guard_{clock_}; // back-offs pass without real waiting
    VXUpdater updater_;
};

vxtest::TempFolder* PackDownload::root_;
std::string* PackDownload::pack_;
std::string* PackDownload::list_;
vxtest::PatchServer* PackDownload::server_;

// Starts of blocks 1 to 3 as they appear in the server's log.
const std::string kB1 = std::to_string(kMiB), kB2 = std::to_string(2 * kMiB), kB3 = std::to_string(3 * kMiB);

} // namespace

// A failed request is reported through OnConnectionFailed with its code; a block or list that
// arrives whole but with a wrong CRC is not reported there and leaves a line in debug.txt instead.
// So each row has either codes or a log line, or neither. A fault without "times" strikes once,
// and -1 means on every request.
TEST_F(PackDownload, FaultsAreRetriedUntilEveryBlockIsRight) {
    struct Case {
        const char* name;
        std::string faults;
        std::map<std::string, int> fetches;
        std::vector<int32_t> failures;
        std::string logLine;
    };
    const std::string pk = "\"path\":\"/p.vxp.txt\"", ls = "\"path\":\"/p.vxs.txt\"";
    // Only the damaged piece is fetched again: with three 503 replies block 2 is asked for four
    // times and the others once. Offset 9 of the list lies in the first CRC, which takes bytes 8
    // to 11 after the two leading figures.
    const Case cases[] = {
        {"clean", "[]", {{"list", 1}, {"0", 1}, {kB1, 1}, {kB2, 1}, {kB3, 1}}, {}, ""},
        {"dropped mid-block",
         "[{" + pk + ",\"start\":" + kB1 + ",\"fault\":\"drop\",\"after\":4000}]",
         {{"list", 1}, {"0", 1}, {kB1, 2}, {kB2, 1}, {kB3, 1}}, {VXHTTP_BODY}, ""},
        {"503 three times", "[{" + pk + ",\"start\":" + kB2 + ",\"fault\":\"status\",\"code\":503,\"times\":3}]",
         {{"list", 1}, {"0", 1}, {kB1, 1}, {kB2, 4}, {kB3, 1}}, {4, 4, 4}, ""},
        {"one flipped byte", "[{" + pk + ",\"start\":" + kB2 + ",\"fault\":\"flip\",\"offset\":" + std::to_string(2 * kMiB + 5) + "}]",
         {{"list", 1}, {"0", 1}, {kB1, 1}, {kB2, 2}, {kB3, 1}}, {}, ", start: " + kB2 + ", size: " + kB1},
        {"range ignored once", "[{" + pk + ",\"start\":0,\"fault\":\"ignore_range\"}]",
         {{"list", 1}, {"0", 2}, {kB1, 1}, {kB2, 1}, {kB3, 1}}, {VXHTTP_STATUS}, ""},
        {"416 is not data", "[{" + pk + ",\"start\":" + kB3 + ",\"fault\":\"status\",\"code\":416}]",
         {{"list", 1}, {"0", 1}, {kB1, 1}, {kB2, 1}, {kB3, 2}}, {VXHTTP_NOT_SATISFIABLE}, ""},
        {"block list missing twice", "[{" + ls + ",\"fault\":\"status\",\"code\":404,\"times\":2}]",
         {{"list", 3}, {"0", 1}, {kB1, 1}, {kB2, 1}, {kB3, 1}}, {4, 4}, ""},
        {"block list damaged once", "[{" + ls + ",\"fault\":\"flip\",\"offset\":9}]",
         {{"list", 2}, {"0", 1}, {kB1, 1}, {kB2, 1}, {kB3, 1}}, {}, ", calccrcvalue:"},
        {"lower-case headers", "[{" + pk + ",\"fault\":\"lower_headers\",\"times\":-1}]",
         {{"list", 1}, {"0", 1}, {kB1, 1}, {kB2, 1}, {kB3, 1}}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->SetFaults(c.faults);
        server_->ClearLog();
        g_failures.clear();
        // A pack left by the previous row would be resumed and hide the requests this row counts;
        // an old log would spoil the check for an empty one.
        std::remove((local_.Path() + "p.vxp").c_str());
        std::remove((local_.Path() + "debug.txt").c_str());
        ASSERT_EQ(Download(), VXPACK_OK);
        EXPECT_TRUE(LocalPack() == *pack_);
        EXPECT_EQ(Fetches(), c.fetches);
        std::vector<int32_t> codes;
        for (auto& f : g_failures)
            codes.push_back(f.second);
        EXPECT_EQ(codes, c.failures);
        if (c.logLine.empty()) {
            EXPECT_EQ(Log(), "");
        } else {
            // The search from position 0 is a test for the beginning of the text.
            EXPECT_EQ(Log().rfind("9, ", 0), 0u) << Log();
            EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
        }
        // The phase must be back at 0 once the pack is done, also after the list had to be
        // repeated.
        EXPECT_EQ(updater_.blockListPhase, 0);
    }
}

// Blocks on disk are kept up to the first one that fails its CRC, and the download goes on from
// the start of that block. With 1.5 MiB on disk block 0 stays and block 1 is fetched whole, not
// from its middle. The list is fetched on every run, even for a complete pack.
TEST_F(PackDownload, ResumesAfterTheCheckedBlocksOnDisk) {
    std::string damaged = pack_->substr(0, 2 * kMiB);
    // One changed bit in block 1 leaves block 0 usable.
    damaged[kMiB + 10] ^= 1;
    struct Case {
        const char* name;
        std::string onDisk;
        std::map<std::string, int> fetches;
    };
    // In the over-long row the last block has 6000 bytes on disk where 1000 belong, so just block
    // 3 is fetched again and the surplus must be gone afterwards.
    const Case cases[] = {
        {"two whole blocks", pack_->substr(0, 2 * kMiB), {{"list", 1}, {kB2, 1}, {kB3, 1}}},
        {"complete", *pack_, {{"list", 1}}},
        {"half a block written", pack_->substr(0, kMiB + kMiB / 2), {{"list", 1}, {kB1, 1}, {kB2, 1}, {kB3, 1}}},
        {"second block no longer matches", damaged, {{"list", 1}, {kB1, 1}, {kB2, 1}, {kB3, 1}}},
        {"longer than the list allows", *pack_ + std::string(5000, 'x'), {{"list", 1}, {kB3, 1}}},
        {"empty", "", {{"list", 1}, {"0", 1}, {kB1, 1}, {kB2, 1}, {kB3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::WriteFile(local_.Path() + "p.vxp", c.onDisk);
        server_->ClearLog();
        ASSERT_EQ(Download(), VXPACK_OK);
        EXPECT_TRUE(LocalPack() == *pack_);
        EXPECT_EQ(Fetches(), c.fetches);
    }
}

// Without the closing query these lasting faults would be retried for ever. After the third
// failure the query says yes, and the code of that last failure is the result.
TEST_F(PackDownload, TheClosingQueryEndsRetriesWithTheLastCode) {
    server_->SetFaults(R"([{"path":"/p.vxp.txt","start":1048576,"fault":"status","code":503,"times":-1}])");
    g_closeAfter = 3;
    EXPECT_EQ(Download(), VXHTTP_STATUS);
    EXPECT_EQ(g_failures.size(), 3u);
    EXPECT_EQ(Fetches()[kB1], 3);
    EXPECT_EQ(LocalPack(), pack_->substr(0, kMiB)); // the checked block stays for the next run

    // A block that keeps arriving damaged also reaches the query.
    server_->SetFaults(R"([{"path":"/p.vxp.txt","start":1048576,"fault":"flip","offset":1048600,"times":-1}])");
    server_->ClearLog();
    static vxtest::PatchServer* server;
    server = server_;
    // Damaged blocks do not add to g_failures, and the three entries from above would make the old
    // query say yes at once. So the server's log is counted instead: block 0 is already on disk,
    // which leaves one list request and four tries of block 1.
    updater_.IsClosing = [] { return server->LogLines().size() >= 5 ? 1 : 0; }; // list and four tries
    EXPECT_EQ(Download(), VXPACK_BLOCK_LIST);
    EXPECT_EQ(Fetches()[kB1], 4);
}

// The wait doubles from 1000 ms and is capped, so 32000 becomes 30000. Eight failures give seven
// gaps, 91 seconds that pass on the fake clock alone. The list is the first thing fetched, so no
// other request comes between.
TEST_F(PackDownload, BackOffGrowsFromOneToThirtySeconds) {
    server_->SetFaults(R"([{"path":"/p.vxs.txt","fault":"status","code":503,"times":8}])");
    static platform::FakeClock* clock;
    static std::vector<uint32_t> at;
    clock = &clock_;
    at.clear();
    updater_.OnConnectionFailed = [](const VXChar*, int32_t) { at.push_back(clock->TickCount()); };
    ASSERT_EQ(Download(), VXPACK_OK);
    ASSERT_EQ(at.size(), 8u);
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < at.size(); ++i)
        gaps.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(gaps, (std::vector<uint32_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
}

// A file size limit stands in for a full disk. At 2.5 MiB the third block fits only by half, and
// that half must not remain in the file.
TEST_F(PackDownload, AFullDiskKeepsWholeBlocksAndSaysSo) {
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
    // the write fails with an error the updater can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 2 * kMiB + kMiB / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int32_t r = Download();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler belong to the whole process, so both are restored before the first check
    // on the result.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r, VXPACK_DISK_FULL);
    EXPECT_TRUE(LocalPack() == pack_->substr(0, 2 * kMiB));

    // Clears the first run's requests, so the counts below show the resumption alone.
    server_->ClearLog();
    ASSERT_EQ(Download(), VXPACK_OK); // room again: the next run resumes at block 2
    EXPECT_TRUE(LocalPack() == *pack_);
    EXPECT_EQ(Fetches(), (std::map<std::string, int>{{"list", 1}, {kB2, 1}, {kB3, 1}}));
}

// Two lists that can never be accepted. The first carries a correct CRC but announces no blocks,
// and is given up without the closing query having to say yes.
TEST_F(PackDownload, AnUnusableBlockListGivesNine) {
    vxtest::TempFolder other;
    std::string bad;
    Put32(bad, 10);
    Put32(bad, 0); // no block
    vxtest::WriteFile(root_->Path() + "empty.vxs.txt", bad);
    std::u16string localBase = Wide(local_.Path() + "empty");
    std::u16string remoteBase = Wide(server_->Url("/empty"));
    std::u16string crc = Wide(Hex(Crc(bad)));
    EXPECT_EQ(updater_.DownloadPack(localBase.c_str(), remoteBase.c_str(), crc.c_str()), VXPACK_BLOCK_LIST);

    // A CRC text that differs only in letter case is a mismatch.
    std::string lower = Hex(Crc(*list_));
    for (char& ch : lower)
        ch = char(tolower(ch));
    // Makes sure the CRC contains a letter; with digits alone both texts would be equal and the
    // test would prove nothing.
    ASSERT_NE(lower, Hex(Crc(*list_)));
    // A list with a wrong CRC is normally fetched again, and this mismatch would never go away, so
    // the updater is told to close from the start.
    g_closeAfter = 0;
    std::u16string lowerCrc = Wide(lower);
    std::u16string p = Wide(local_.Path() + "p"), rp = Wide(server_->Url("/p"));
    EXPECT_EQ(updater_.DownloadPack(p.c_str(), rp.c_str(), lowerCrc.c_str()), VXPACK_BLOCK_LIST);
}
