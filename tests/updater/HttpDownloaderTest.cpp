/*
 * Checks the HTTP downloader in two ways: its static helpers get literal URLs and reply heads, and
 * its transfers run against a local server that can be told to misbehave. The fixture starts that
 * server once for the suite, and each of its tests begins with no faults and an empty request log.
 * A transfer test typically sets a fault, downloads, then compares the result code, the bytes and
 * the server's log. Where time matters, a fake clock is installed and the downloader's callbacks
 * move it. Those callbacks capture nothing, so they record into globals or static locals.
 */
#include "updater/VXHttpDownloader.h"

#include "PatchServer.h"
#include "platform/Clock.h"
#include "platform/Socket.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vxtest::Wide;

namespace {

// Block length of the range requests; the suite's 3146728-byte file is three whole blocks and a
// last one of 1000 bytes.
constexpr uint32_t kMiB = 1048576;

// Counts the entries of /proc/self/fd. The figure includes "." and ".." and the descriptor opened
// for the listing itself, so it means something only when compared with another call. It is 0 if
// the folder cannot be opened.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

// One server for the whole suite: a pack-like file of 3 MiB + 1000 bytes and a small text.
class HttpDownloader : public ::testing::Test {
protected:
    // The server and its files are costly to set up, so they are static and shared; tests must
    // treat the served files as read-only.
    static void SetUpTestSuite() {
        root_ = new vxtest::TempFolder;
        pack_ = new std::string(vxtest::PatternBytes(3 * kMiB + 1000, 7));
        vxtest::WriteFile(root_->Path() + "pack.vxp.txt", *pack_);
        vxtest::WriteFile(root_->Path() + "versionlist.htm", "[Main]\r\nLastVer=0\r\n");
        server_ = new vxtest::PatchServer;
        ASSERT_TRUE(server_->Start(root_->Path()));
    }
    // The server goes first, while the folder it serves still exists.
    static void TearDownTestSuite() {
        delete server_;
        delete pack_;
        delete root_;
    }
    // The server outlives a single test, so faults or log lines left by the previous one would
    // otherwise count in the next.
    void SetUp() override {
        server_->SetFaults("[]");
        server_->ClearLog();
    }
    // Returns the text by value: callers keep it in a named variable, because the downloader is
    // handed a bare pointer into it.
    std::u16string Url(const std::string& path) { return Wide(server_->Url(path)); }

    static vxtest::TempFolder* root_;
    static std::string* pack_;
    static vxtest::PatchServer* server_;
    vxtest::TempFolder local_;
};

vxtest::TempFolder* HttpDownloader::root_;
std::string* HttpDownloader::pack_;
vxtest::PatchServer* HttpDownloader::server_;

// Time moves only once the body has begun, so a slow start of the server does not count.
platform::FakeClock* g_clock = nullptr;
// Set from onProgress, so it turns true with the first body bytes and not with the connection or
// the reply head.
bool g_bodyStarted = false;
int g_pumps = 0;
// The downloader that the pump looks into; it must be null whenever that object is gone.
const VXHttpDownloader* g_downloader = nullptr;
int g_pumpsWithData = 0;
// Installed as onPump, which passes no arguments, hence the globals. Each counted call stands for
// half a second of waiting.
void AdvanceHalfSecond() {
    if (!g_bodyStarted || !g_clock)
        return;
    ++g_pumps;
    // Asked before the clock moves, so it shows what the downloader saw at the moment of this
    // pump.
    if (g_downloader && g_downloader->DataWaiting(1))
        ++g_pumpsWithData;
    g_clock->Advance(500);
}

} // namespace

TEST(HttpRequest, UrlsAreSplitIntoHostPortAndPath) {
    struct Case {
        const char* url;
        int32_t result;
        const char* host;
        const char* hostName;
        uint16_t port;
        const char* path;
    };
    // A named string, because the table keeps only a pointer into it and would dangle with a
    // temporary.
    const std::string longHost = "http://" + std::string(300, 'h') + "/x";
    const Case cases[] = {
        {"http://h/dir/file.txt", 0, "h", "h", 80, "/dir/file.txt"},
        {"http://127.0.0.1:8080/", 0, "127.0.0.1:8080", "127.0.0.1", 8080, "/"},
        {"http://patch.example", 0, "patch.example", "patch.example", 80, "/"},
        {"HTTP://h/x", VXHTTP_BAD_URL, "", "", 0, ""},
        {"ftp://h/x", VXHTTP_BAD_URL, "", "", 0, ""},
        {"http://h/a b", VXHTTP_BAD_URL, "", "", 0, ""},
        {"http://h/x\r\nEvil: 1", VXHTTP_BAD_URL, "", "", 0, ""},
        {"http:///x", VXHTTP_CONNECT, "", "", 0, ""},
        {"http://h:0/x", VXHTTP_CONNECT, "", "", 0, ""},
        {"http://h:65536/x", VXHTTP_CONNECT, "", "", 0, ""},
        {"http://h:8a/x", VXHTTP_CONNECT, "", "", 0, ""},
        {"http://:80/x", VXHTTP_CONNECT, "", "", 0, ""},
        {longHost.c_str(), VXHTTP_CONNECT, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        VXHttpDownloader::Url u;
        std::u16string wide = Wide(c.url);
        ASSERT_EQ(VXHttpDownloader::SplitUrl(wide.c_str(), &u), c.result);
        // After a failure the fields are not compared, so the empty texts and zero ports in those
        // rows are fillers and promise nothing about the output.
        if (c.result == 0) {
            EXPECT_EQ(u.host, c.host);
            EXPECT_EQ(u.hostName, c.hostName);
            EXPECT_EQ(u.port, c.port);
            EXPECT_EQ(u.path, c.path);
        }
    }
    // A null URL must be answered with a code too, without being read.
    VXHttpDownloader::Url u;
    EXPECT_EQ(VXHttpDownloader::SplitUrl(nullptr, &u), VXHTTP_BAD_URL);
}

// A negative start leaves the Range line out, and a negative end leaves the range open
// ("bytes=0-"). The end is inclusive: block 3 starts at 3 * 1048576 = 3145728 and ends at 3145728
// + 1048575 = 4194303.
TEST(HttpRequest, RequestTextCarriesTheRangeAsAsked) {
    const std::string common = "Host:h\r\nAccept:*/*\r\nUser-Agent:Mozilla/4.0 ( compatible; MSIE 5.00; Windows 98 )\r\n"
                               "Connection:Keep-Alive\r\n";
    EXPECT_EQ(VXHttpDownloader::BuildRequest("h", "/dir/file.txt", -1, -1),
              "GET /dir/file.txt HTTP/1.1\r\n" + common + "\r\n");
    EXPECT_EQ(VXHttpDownloader::BuildRequest("h", "/p", 3145728, 3145728 + 1048575),
              "GET /p HTTP/1.1\r\n" + common + "Range: bytes=3145728-4194303\r\n\r\n");
    EXPECT_EQ(VXHttpDownloader::BuildRequest("h", "/p", 0, -1),
              "GET /p HTTP/1.1\r\n" + common + "Range: bytes=0-\r\n\r\n");
}

// ContentLength tells a missing header (-1) from one that is present but unusable (-2), such as
// "12a", a negative number or anything above 2147483647. The name is matched whole and without
// regard to case, so X-Content-Length does not count. StatusCode wants HTTP/1.x and exactly three
// digits, else -1; the reason phrase may be missing.
TEST(HttpRequest, ReplyHeadsAreReadStrictly) {
    struct Case {
        const char* head;
        int status;
        int64_t length;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 200, 12},
        {"HTTP/1.0 206 Partial\r\ncontent-length:7\r\n\r\n", 206, 7},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH :  0 \r\n\r\n", 200, 0},
        {"HTTP/1.1 416\r\nX-Content-Length: 5\r\n\r\n", 416, -1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n", 200, -2},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", 200, -2},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", 200, -2},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", 200, -2},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n", 200, 2147483647},
        {"HTTP/2 200 OK\r\n\r\n", -1, -1},
        {"ICY 200 OK\r\n\r\n", -1, -1},
        {"HTTP/1.1 20 OK\r\n\r\n", -1, -1},
        {"HTTP/1.1 2000 OK\r\n\r\n", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(VXHttpDownloader::StatusCode(c.head), c.status);
        EXPECT_EQ(VXHttpDownloader::ContentLength(c.head), c.length);
    }
}

// Each row is one request and its outcome. The two long_length rows differ by where the lie shows:
// at the last block 1010 bytes are announced, which still fits a block, so the failure comes when
// the body ends at 1000 (VXHTTP_BODY); at block 0 the announced 1048586 exceeds the 1048576 asked
// for and is refused from the head (VXHTTP_STATUS). A flipped byte passes, since this layer has no
// checksum to compare with.
TEST_F(HttpDownloader, RangeRepliesAreTakenOnlyWhenSound) {
    struct Case {
        const char* name;
        std::string faults;
        int32_t start;
        int32_t result;
        int32_t received;
        int flippedAt; // -1: the bytes equal the file's
    };
    const std::string p = "\"path\":\"/pack.vxp.txt\"";
    const Case cases[] = {
        {"clean block", "[]", int32_t(kMiB), 0, int32_t(kMiB), -1},
        {"short last block", "[]", int32_t(3 * kMiB), 0, 1000, -1},
        {"lower-case headers", "[{" + p + ",\"fault\":\"lower_headers\"}]", 0, 0, int32_t(kMiB), -1},
        {"no length: read to close", "[{" + p + ",\"fault\":\"no_length\"}]", 0, 0, int32_t(kMiB), -1},
        {"flipped byte passes here", "[{" + p + ",\"fault\":\"flip\",\"offset\":" + std::to_string(kMiB + 77) + "}]",
         int32_t(kMiB), 0, int32_t(kMiB), 77},
        {"dropped after 1000", "[{" + p + ",\"fault\":\"drop\",\"after\":1000}]", 0, VXHTTP_BODY, 0, -1},
        {"length longer than body", "[{" + p + ",\"fault\":\"long_length\",\"extra\":10}]", int32_t(3 * kMiB), VXHTTP_BODY, 0, -1},
        {"length longer than the block", "[{" + p + ",\"fault\":\"long_length\",\"extra\":10}]", 0, VXHTTP_STATUS, 0, -1},
        {"range ignored", "[{" + p + ",\"fault\":\"ignore_range\"}]", 0, VXHTTP_STATUS, 0, -1},
        {"503", "[{" + p + ",\"fault\":\"status\",\"code\":503}]", 0, VXHTTP_STATUS, 0, -1},
        {"404", "[{" + p + ",\"fault\":\"status\",\"code\":404}]", 0, VXHTTP_STATUS, 0, -1},
        {"301", "[{" + p + ",\"fault\":\"status\",\"code\":301}]", 0, VXHTTP_STATUS, 0, -1},
        {"416 injected", "[{" + p + ",\"fault\":\"status\",\"code\":416}]", 0, VXHTTP_NOT_SATISFIABLE, 0, -1},
        {"416 past the end", "[]", int32_t(4 * kMiB), VXHTTP_NOT_SATISFIABLE, 0, -1},
        {"over-long head", "[{" + p + ",\"fault\":\"long_head\",\"size\":9000}]", 0, VXHTTP_HEAD, 0, -1},
        {"not HTTP/1.x", "[{" + p + ",\"fault\":\"bad_status\"}]", 0, VXHTTP_HEAD, 0, -1},
    };
    // One buffer serves all rows and is not cleared between them, so only the first received bytes
    // may be compared.
    std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);
    // Taken before the first download; the same count after the loop shows that the failing rows
    // left no descriptor open.
    const int descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->SetFaults(c.faults);
        server_->ClearLog();
        VXHttpDownloader d;
        int32_t received = -5;
        std::u16string url = Url("/pack.vxp.txt");
        ASSERT_EQ(d.DownloadRange(url.c_str(), buffer.data(), uint32_t(buffer.size()), &received, c.start,
                                  int32_t(pack_->size())),
                  c.result);
        // One request even for a failing row: DownloadRange does not retry, that is left to its
        // caller.
        EXPECT_EQ(server_->LogLines().size(), 1u);
        // On failure the received count and the buffer are not checked, so those columns are
        // fillers in the failing rows.
        if (c.result != 0)
            continue;
        ASSERT_EQ(received, c.received);
        std::string got(reinterpret_cast<char*>(buffer.data()), size_t(received));
        std::string want = pack_->substr(size_t(c.start), size_t(received));
        if (c.flippedAt >= 0) {
            EXPECT_NE(got, want);
            // The fault's offset counts from the start of the file, this index from the start of
            // the block: kMiB + 77 in the file is byte 77 here. The server inverts the whole byte,
            // hence 0xFF.
            want[size_t(c.flippedAt)] = char(want[size_t(c.flippedAt)] ^ 0xFF);
        }
        EXPECT_TRUE(got == want);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors); // early ends closed their sockets
}

// The server sends 5000 bytes and then goes quiet, and the wait limit is reached on the fake
// clock: six pumps of 500 ms make 3000 ms.
TEST_F(HttpDownloader, AStalledBodyEndsAfterTheWaitLimitWithoutRealWaiting) {
    platform::FakeClock clock(1000);
    platform::ScopedClock guard(clock);
    g_clock = &clock;
    g_pumps = 0;
    g_bodyStarted = false;
    server_->SetFaults(R"([{"path":"/pack.vxp.txt","fault":"stall","after":5000,"seconds":3}])");
    VXHttpDownloader d;
    EXPECT_FALSE(d.DataWaiting(1)); // no connection
    // Set only after the check on the unconnected downloader, and before the download whose pumps
    // read it.
    g_downloader = &d;
    g_pumpsWithData = 0;
    d.onPump = AdvanceHalfSecond;
    d.onProgress = [](int32_t, int32_t) { g_bodyStarted = true; };
    std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);
    int32_t received = 0;
    std::u16string url = Url("/pack.vxp.txt");
    EXPECT_EQ(d.DownloadRange(url.c_str(), buffer.data(), uint32_t(buffer.size()), &received, 0, 100), VXHTTP_BODY);
    EXPECT_EQ(g_pumps, 6); // 3000 ms without data
    EXPECT_EQ(g_pumpsWithData, 0); // the stalled connection never showed bytes to the window's pump
    EXPECT_FALSE(d.DataWaiting(1)); // closed after the failure
    // Both globals point at locals of this test. The checks above are EXPECTs, which do not leave
    // the function, so these lines are reached even when one fails.
    g_downloader = nullptr;
    g_clock = nullptr;
}

// DownloadFile adds to an existing local file instead of replacing it: "old;" stays in front. The
// announced length and the progress count this transfer alone, 8 bytes for "[Main]" and 11 for
// "LastVer=0" with their line ends, 19 in all, without the 4 already on disk.
TEST_F(HttpDownloader, WholeFilesAreAppendedWithCallbacks) {
    static std::vector<std::pair<int32_t, int32_t>> progress;
    static int32_t announced;
    // Static locals keep their values if the test is repeated in one process, so they are reset by
    // hand.
    progress.clear();
    announced = -7;
    VXHttpDownloader d;
    d.onStart = [](int32_t length) { announced = length; };
    d.onProgress = [](int32_t done, int32_t total) { progress.emplace_back(done, total); };
    std::u16string local = Wide(local_.Path() + "versionlist.htm");
    vxtest::WriteFile(local_.Path() + "versionlist.htm", "old;");
    std::u16string url = Url("/versionlist.htm");
    ASSERT_EQ(d.DownloadFile(url.c_str(), local.c_str()), 0);
    EXPECT_EQ(vxtest::ReadFile(local_.Path() + "versionlist.htm"), "old;[Main]\r\nLastVer=0\r\n");
    EXPECT_EQ(announced, 19);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(19, 19));

    // Without a length the body runs to the close.
    server_->SetFaults(R"([{"path":"/versionlist.htm","fault":"no_length"}])");
    ASSERT_EQ(d.DownloadFile(url.c_str(), local.c_str()), 0);
    EXPECT_EQ(vxtest::ReadFile(local_.Path() + "versionlist.htm"), "old;[Main]\r\nLastVer=0\r\n[Main]\r\nLastVer=0\r\n");
    // onStart is still called when no length is known, with -1.
    EXPECT_EQ(announced, -1);

    // Missing folders are not created for the local file; the failure has its own code, apart from
    // the network ones.
    std::u16string noFolder = Wide(local_.Path() + "missing/folder/x.htm");
    EXPECT_EQ(d.DownloadFile(url.c_str(), noFolder.c_str()), VXHTTP_LOCAL_FILE);
    std::u16string missing = Url("/nothing.htm");
    EXPECT_EQ(d.DownloadFile(missing.c_str(), local.c_str()), VXHTTP_STATUS);
}

// The abort query turns true with the first progress call, so the download ends with part of the
// file written. That part stays on disk, which the two size checks show.
TEST_F(HttpDownloader, AbortAfterABlockAndBadSchemesSendNothing) {
    static bool blockSeen;
    blockSeen = false;
    VXHttpDownloader d;
    d.onProgress = [](int32_t, int32_t) { blockSeen = true; };
    d.isAborting = [] { return blockSeen ? 1 : 0; };
    std::u16string local = Wide(local_.Path() + "big");
    std::u16string url = Url("/pack.vxp.txt");
    EXPECT_EQ(d.DownloadFile(url.c_str(), local.c_str()), VXHTTP_ABORTED);
    EXPECT_GT(vxtest::ReadFile(local_.Path() + "big").size(), 0u);
    EXPECT_LT(vxtest::ReadFile(local_.Path() + "big").size(), pack_->size());

    // Drops the request of the aborted download, so an empty log below proves that the capital
    // scheme was refused before anything was sent.
    server_->ClearLog();
    std::u16string capital = Wide("HTTP://127.0.0.1:" + std::to_string(server_->Port()) + "/pack.vxp.txt");
    EXPECT_EQ(d.DownloadFile(capital.c_str(), local.c_str()), VXHTTP_BAD_URL);
    EXPECT_TRUE(server_->LogLines().empty());
}

// The logged line reads path, range start, status and bytes: the size is asked for with a range
// from 0, answered by 206, and the announced length is that of the whole file.
TEST_F(HttpDownloader, RemoteSizeComesFromTheAnnouncedLength) {
    VXHttpDownloader d;
    int32_t length = 0;
    std::u16string url = Url("/pack.vxp.txt");
    ASSERT_EQ(d.QueryRemoteSize(url.c_str(), &length), 0);
    EXPECT_EQ(length, int32_t(pack_->size()));
    EXPECT_EQ(server_->LogLines().at(0), "/pack.vxp.txt 0 206 " + std::to_string(pack_->size()));

    server_->SetFaults(R"([{"path":"/pack.vxp.txt","fault":"no_length"}])");
    ASSERT_EQ(d.QueryRemoteSize(url.c_str(), &length), 0);
    // An unknown size is no failure: the result is 0 and the length -1, which callers must check
    // before using it.
    EXPECT_EQ(length, -1);
}

// The port comes from a server that has just ended with the inner block, so it is a valid number
// on which nobody should be listening.
TEST_F(HttpDownloader, ARefusedConnectionGivesTwo) {
    int port;
    {
        vxtest::TempFolder other;
        vxtest::PatchServer s;
        ASSERT_TRUE(s.Start(other.Path()));
        port = s.Port();
    }
    VXHttpDownloader d;
    int32_t length = 0;
    std::u16string url = Wide("http://127.0.0.1:" + std::to_string(port) + "/x");
    EXPECT_EQ(d.QueryRemoteSize(url.c_str(), &length), VXHTTP_CONNECT);
}

// The time of a body runs from its first block to its last, and each progress call adds 100 ms
// after its block was counted. A body of n calls therefore gives (n - 1) * 100 ms.
TEST_F(HttpDownloader, RateCountsBodyTimeAcrossRequests) {
    platform::FakeClock clock(5000);
    platform::ScopedClock guard(clock);
    static platform::FakeClock* c;
    static uint64_t calls;
    c = &clock;
    calls = 0;
    VXHttpDownloader d;
    // Each block stands for 100 ms of transfer; the time counted runs up to the last block.
    d.onProgress = [](int32_t, int32_t) {
        ++calls;
        c->Advance(100);
    };
    std::u16string local = Wide(local_.Path() + "v");
    std::u16string small = Url("/versionlist.htm");
    ASSERT_EQ(d.DownloadFile(small.c_str(), local.c_str()), 0);
    // The small text is expected in a single block, so no time has passed between first and last,
    // and the rate is 0 instead of a division by zero.
    EXPECT_EQ(d.TimeCount(), 0u);
    EXPECT_EQ(d.Rate(), 0u);

    std::u16string big = Url("/pack.vxp.txt");
    ASSERT_EQ(d.DownloadFile(big.c_str(), local.c_str()), 0);
    uint64_t first = d.TimeCount();
    // Two bodies so far, each with one call that does not count: were the big file to come in 20
    // calls, calls would be 21 and the time 1900 ms.
    EXPECT_EQ(first, (calls - 2) * 100);
    ASSERT_EQ(d.DownloadFile(big.c_str(), local.c_str()), 0);
    EXPECT_EQ(d.TimeCount(), (calls - 3) * 100); // the second body's time adds to the first's
    EXPECT_GT(d.TimeCount(), first);
    EXPECT_GE(d.TimeCount(), 1024u);
    // The shift divides by 1024, so the rate is in bytes per 1024 ms, nearly a second: 3800 >> 10
    // is 3. Below 1024 ms the divisor would be 0.
    EXPECT_EQ(d.Rate(), d.ByteCount() / (d.TimeCount() >> 10));
}
