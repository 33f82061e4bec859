/*
 * Builds packs with the packing tool's own writer, unpacks them with CPackCompress and compares
 * the files, modes, counters and error codes that result. A test first writes p.vxp into a
 * temporary folder, then reads the index, and only then extracts, since extraction works from that
 * index. The start argument of ExtractAll goes in as the first file to unpack and comes back as
 * the point reached, which is what the restart and abort tests rely on. Further tests cover the
 * trailer, the name rules, the block list and the checkpoint file beside the pack.
 */
#include "core/VXByteReader.h"
#include "platform/Clock.h"
#include "updater/CPackCompress.h"
#include "updater/VXUnpackCheckpoint.h"
#include "updater/VXUpdateLog.h"

#include "tools/vxpack/PackWriter.h"

#include "UpdaterTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Repeats exactly for a given seed, since the generator is plain 32-bit arithmetic that wraps. The
// compressible form uses just the letters a to d, so deflate has something to gain; the other form
// takes the top byte of the state, which deflate can hardly shrink.
std::string Pattern(size_t size, uint32_t seed, bool compressible) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = compressible ? char('a' + (x >> 16) % 4) : char(x >> 24);
    }
    return bytes;
}

class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.File("out"));
        fs::create_directories(dir.File("src"));
        logFolder = dir.Wide();
        // The log goes into the test's own folder, so a test can read debug.txt there; TearDown
        // resets the setting before the fixture's members are destroyed.
        SetUpdaterLogFolder(logFolder.c_str());
        out = dir.Wide("out") + u"/";
    }
    void TearDown() override { SetUpdaterLogFolder(nullptr); }

    // Reads the index of a pack in the temporary folder.
    int Read(CPackCompress& pack, const std::string& name = "p.vxp") {
        std::u16string path = dir.Wide(name);
        pack.SetPackPath(path.c_str());
        return pack.ReadIndex();
    }
    // Everything under the temporary folder except the pack files and the log.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
            std::string rel = fs::relative(e.path(), dir.path).string();
            // Calling rfind with position 0 tests for a prefix. Leaving out the inputs, the pack
            // files and the log means that a stray file, even one outside out, shows up in the
            // result.
            if (rel != "out" && rel != "src" && rel.rfind("src/", 0) != 0 && rel.rfind("p.", 0) != 0 &&
                rel != "debug.txt")
                names.push_back(rel);
        }
        // Directory iteration has no defined order, and callers compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    vxtest::TempDir dir;
    std::u16string logFolder;
    std::u16string out;
};

// Gives the permission bits as three octal digits, so mode 0600 reads as "600". A path that cannot
// be examined gives "missing", which makes a failed comparison readable.
std::string ModeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%03o", unsigned(st.st_mode & 0777));
    return text;
}

} // namespace

TEST_F(PackTest, RoundTripFromTheBuilder) {
    // The sizes cover an empty file, files smaller than one 4096-byte chunk and files of many
    // chunks: 300000 bytes make 74 chunks, the last one partly filled.
    std::map<std::string, std::string> files = {
        {"readme.txt", "hello\n"},
        {"empty.bin", ""},
        {"VEXClient.exe", Pattern(5000, 1, false)},
        {"resource/ui/00001.s02", Pattern(300000, 2, true)},
        {"resource/ui/deep/x.dat", Pattern(2500, 3, false)},
        {"resource/maps/m.s08", Pattern(70000, 4, true)},
    };
    for (const auto& [name, bytes] : files) {
        fs::create_directories(fs::path(dir.File("src/" + name)).parent_path());
        vxtest::WriteAll(dir.File("src/" + name), bytes);
    }
    // An empty folder has no file to bring it along, so it comes out only if the pack records
    // folders themselves.
    fs::create_directories(dir.File("src/resource/sound"));
    // A file being replaced keeps its mode.
    fs::create_directories(dir.File("out/resource/maps"));
    vxtest::WriteAll(dir.File("out/resource/maps/m.s08"), "old");
    ::chmod(dir.File("out/resource/maps/m.s08").c_str(), 0600);

    // Level 0 and level 6 take turns over the same output folder. The second pass therefore
    // replaces the files of the first, and the mode checks then hold for replaced files as well as
    // for new ones.
    for (int level : {0, 6}) {
        vxpack::Options options;
        options.chunkSize = 4096; // many chunks a file
        options.level = level;
        // The reader is given nothing but the pack's path, so it has to cope with this key without
        // being told it.
        options.scramble = 0x13579BDF;
        vxpack::Summary summary;
        std::string error;
        ASSERT_TRUE(vxpack::BuildPack(dir.File("src"), dir.File("p"), options, &summary, &error)) << error;
        CPackCompress pack;
        ASSERT_EQ(Read(pack), 1) << int(pack.GetLastError());
        EXPECT_EQ(pack.FileCount(), 6u);
        uint32_t start = 0;
        ASSERT_EQ(pack.ExtractAll(out.c_str(), &start), 1) << int(pack.GetLastError());
        EXPECT_EQ(start, 6u);
        for (const auto& [name, bytes] : files) {
            // The pack keeps the name with .exe, while the file on disk loses it and gets mode 755
            // instead of 644.
            std::string target = name == "VEXClient.exe" ? "VEXClient" : name;
            EXPECT_EQ(vxtest::ReadAll(dir.File("out/" + target)), bytes) << name << " level " << level;
        }
        EXPECT_FALSE(fs::exists(dir.File("out/VEXClient.exe")));
        EXPECT_TRUE(fs::is_directory(dir.File("out/resource/sound")));
        EXPECT_EQ(ModeOf(dir.File("out/VEXClient")), "755");
        EXPECT_EQ(ModeOf(dir.File("out/readme.txt")), "644");
        EXPECT_EQ(ModeOf(dir.File("out/resource/maps/m.s08")), "600");
        EXPECT_GT(pack.UnpackedBytes(), 0u);
    }
    // Nothing but the unpacked files: no temporary left behind.
    size_t count = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.File("out")))
        count += e.is_regular_file();
    EXPECT_EQ(count, files.size());
}

TEST_F(PackTest, RecordOrderAndFolders) {
    // Directory a holding x, close, root file y: y is written first, then folder a and x.
    vxpack::PackBuilder b;
    ASSERT_TRUE(b.Open(dir.File("p.vxp")));
    uint64_t x = b.AddFileData("xx");
    uint64_t y = b.AddFileData("yy");
    b.Directory(u"a");
    b.File(u"x", x, 2);
    b.CloseDirectory();
    b.File(u"y", y, 2);
    ASSERT_TRUE(b.Finish(u"title"));
    CPackCompress pack;
    ASSERT_EQ(Read(pack), 1);
    EXPECT_EQ(pack.FileCount(), 2u);
    EXPECT_EQ(pack.GetIndex().rootFiles.GetCount(), 1u);
    EXPECT_TRUE(pack.GetIndex().title == u"title");
    // A static needs no capture, so the callback can stay a captureless lambda. It outlives the
    // test body, hence the clear below.
    static std::vector<uint64_t> progress;
    progress.clear();
    pack.onProgress = [](uint32_t done, uint32_t start, uint32_t total, uint64_t bytes) {
        progress.push_back(done * 1000 + total * 100 + bytes);
    };
    // The answer is yes from the first time it is asked. ExtractAll still finishes y, returns 0
    // with start at 1 and never creates folder a. The error stays kPackOk, because an abort does
    // not count as a failure.
    pack.isAborting = [] { return 1; };
    uint32_t start = 0;
    EXPECT_EQ(pack.ExtractAll(out.c_str(), &start), 0);
    EXPECT_EQ(start, 1u); // the file just written counts
    EXPECT_EQ(pack.GetLastError(), kPackOk);
    EXPECT_EQ(vxtest::ReadAll(dir.File("out/y")), "yy");
    EXPECT_FALSE(fs::exists(dir.File("out/a")));
    pack.isAborting = nullptr;
    // The same object goes on from start 1, left by the aborted call, so only x remains to be
    // written.
    EXPECT_EQ(pack.ExtractAll(out.c_str(), &start), 1);
    EXPECT_EQ(vxtest::ReadAll(dir.File("out/a/x")), "xx");
    // An entry is done * 1000 + total * 100 + bytes. The aborted run gives 1202: one of two files
    // done, 2 bytes. The resumed run reports 1202 again, then 2204, with both files done and 4
    // bytes.
    EXPECT_EQ(progress, (std::vector<uint64_t>{1202, 1202, 2204}));
}

TEST_F(PackTest, RestartAtTheCheckpointLeavesEarlierFilesAlone) {
    for (int i = 1; i <= 5; ++i)
        vxtest::WriteAll(dir.File("src/f" + std::to_string(i)), "new" + std::to_string(i));
    std::string error;
    ASSERT_TRUE(vxpack::BuildPack(dir.File("src"), dir.File("p"), {}, nullptr, &error)) << error;
    // The old contents act as markers: had extraction begun at file 0, they would now read new1
    // and new2.
    vxtest::WriteAll(dir.File("out/f1"), "old1");
    vxtest::WriteAll(dir.File("out/f2"), "old2");
    CPackCompress pack;
    ASSERT_EQ(Read(pack), 1);
    uint32_t start = 2; // resume at the third file
    // The target folder must work without its closing separator too; the other tests pass it with
    // one.
    std::u16string noSeparator = out.substr(0, out.size() - 1);
    EXPECT_EQ(pack.ExtractAll(noSeparator.c_str(), &start), 1);
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(vxtest::ReadAll(dir.File("out/f1")), "old1");
    EXPECT_EQ(vxtest::ReadAll(dir.File("out/f2")), "old2");
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(vxtest::ReadAll(dir.File("out/f" + std::to_string(i))), "new" + std::to_string(i));
}

namespace {

// One damaged pack and where it must be caught. A case names at most one error: if the index is
// refused nothing is extracted, so extractError matters only when readError is kPackOk.
struct Malformed {
    const char* what;
    // Builds p.vxp in the folder; may patch the bytes afterwards.
    std::function<void(vxpack::PackBuilder&)> records;
    // Runs on the finished file, so it can damage the trailer and the compressed index, which do
    // not exist yet while records are being added. Null leaves the file as built.
    std::function<void(std::string&)> patch;
    bool endRecord;
    PackError readError;    // expected from ReadIndex (kPackOk: the index reads)
    PackError extractError; // expected from ExtractAll when the index read
};

// Little-endian, as in the pack. Neither this nor LoadU32 checks bounds: four bytes must exist
// from the given position on.
void PatchU32(std::string& bytes, size_t at, uint32_t v) { VXStoreLE32(reinterpret_cast<uint8_t*>(&bytes[at]), v); }

uint32_t LoadU32(const std::string& bytes, size_t at) { return VXLoadLE32(reinterpret_cast<const uint8_t*>(&bytes[at])); }

} // namespace

TEST_F(PackTest, MalformedPacksWriteNothing) {
    // The inner lambda keeps its own copy of the name because it runs later, from the case table.
    auto oneFile = [](const std::u16string& name) {
        return [name](vxpack::PackBuilder& b) { b.File(name, b.AddFileData("data"), 4); };
    };
    // Writes a chunk area by hand: the number of chunks, then the stored and the plain length of a
    // chunk, scrambled like real ones, followed by the tail as raw data. So {1, 64, 64} with
    // "short" promises 64 bytes and supplies five. The words are copied into a vector because the
    // storage of an initializer list does not outlive this call.
    auto area = [](std::initializer_list<uint32_t> words, std::string tail = "") {
        return [words = std::vector<uint32_t>(words), tail](vxpack::PackBuilder& b) {
            VXByteWriter area;
            for (uint32_t w : words)
                area.U32(b.Scramble(w));
            std::string bytes(area.Bytes().begin(), area.Bytes().end());
            b.File(u"target", b.AddRaw(bytes + tail), 1);
        };
    };
    std::string deflated;
    {
        // compressBound gives the largest size possible; compress2 then sets n to the real one,
        // and the string must shrink to it before its middle byte is flipped and its length goes
        // into the chunk header.
        uLongf n = compressBound(1000);
        std::string plain(1000, 'q');
        deflated.resize(n);
        compress2(reinterpret_cast<Bytef*>(deflated.data()), &n, reinterpret_cast<const Bytef*>(plain.data()), 1000, 6);
        deflated.resize(n);
        deflated[n / 2] ^= 0x55; // corrupt the stream
    }
    // The patches count back from the end of the file. The trailer is the last 24 bytes: the
    // stored index length at 24 from the end, the inflated length at 20, the magic in the last
    // four. Both lengths are XORed with kPackLengthMask, so writing the mask itself means a length
    // of zero. The byte at 30 from the end lies in front of the trailer, in the compressed index.
    std::vector<Malformed> cases = {
        {"bad magic", oneFile(u"a"), [](std::string& s) { s.back() ^= 1; }, true, kPackBadMagic, kPackOk},
        {"index length past the file", oneFile(u"a"),
         [](std::string& s) { PatchU32(s, s.size() - 24, uint32_t(s.size()) ^ kPackLengthMask); }, true,
         kPackBadIndexLength, kPackOk},
        {"zero index length", oneFile(u"a"), [](std::string& s) { PatchU32(s, s.size() - 24, kPackLengthMask); },
         true, kPackBadIndexLength, kPackOk},
        {"huge inflated length", oneFile(u"a"),
         [](std::string& s) { PatchU32(s, s.size() - 20, 0x7FFFFFFFu ^ kPackLengthMask); }, true,
         kPackBadIndexLength, kPackOk},
        {"inflated length one short", oneFile(u"a"),
         [](std::string& s) {
             // Decodes the real length, lowers it by one and encodes it again: the value is still
             // plausible, and the mismatch appears only once the index is inflated.
             uint32_t u = LoadU32(s, s.size() - 20) ^ kPackLengthMask;
             PatchU32(s, s.size() - 20, (u - 1) ^ kPackLengthMask);
         },
         true, kPackBadIndexData, kPackOk},
        {"index not zlib", oneFile(u"a"), [](std::string& s) { s[s.size() - 30] ^= 0x5A; }, true, kPackBadIndexData,
         kPackOk},
        {"no end record", oneFile(u"a"), nullptr, false, kPackNoEndRecord, kPackOk},
        {"truncated file record", [](vxpack::PackBuilder& b) { b.RawRecord(std::string("\x80\x05x\0", 4)); },
         nullptr, false, kPackBadRecord, kPackOk},
        {"data offset past the data", [](vxpack::PackBuilder& b) { b.File(u"a", 1 << 20, 1); }, nullptr, true,
         kPackBadOffset, kPackOk},
        {"parent component", oneFile(u"..\\evil"), nullptr, true, kPackUnsafeName, kPackOk},
        {"parent through slash", oneFile(u"a/../../evil"), nullptr, true, kPackUnsafeName, kPackOk},
        {"absolute", oneFile(u"/tmp/evil"), nullptr, true, kPackUnsafeName, kPackOk},
        {"rooted backslash", oneFile(u"\\evil"), nullptr, true, kPackUnsafeName, kPackOk},
        {"drive letter", oneFile(u"C:\\evil"), nullptr, true, kPackUnsafeName, kPackOk},
        {"empty component", oneFile(u"a\\\\b"), nullptr, true, kPackUnsafeName, kPackOk},
        {"dot", oneFile(u"."), nullptr, true, kPackUnsafeName, kPackOk},
        {"parent with a trailing blank", oneFile(u".. \\evil"), nullptr, true, kPackUnsafeName, kPackOk},
        {"empty name", oneFile(u""), nullptr, true, kPackUnsafeName, kPackOk},
        {"trailing separator", oneFile(u"a\\"), nullptr, true, kPackUnsafeName, kPackOk},
        {"unsafe folder",
         [](vxpack::PackBuilder& b) {
             b.File(u"fine", b.AddFileData("x"), 1); // even a safe file before it is not written
             b.Directory(u"..");
         },
         nullptr, true, kPackUnsafeName, kPackOk},
        {"huge chunk", area({1, 100u << 20, 100u << 20}), nullptr, true, kPackOk, kPackBadChunk},
        {"chunk past the data", area({1, 64, 64}, "short"), nullptr, true, kPackOk, kPackBadChunk},
        {"huge chunk count", area({0x7FFFFFFF, 1, 1}, "x"), nullptr, true, kPackOk, kPackBadChunk},
        {"stored longer than plain", area({1, 4, 2}, "abcd"), nullptr, true, kPackOk, kPackBadChunk},
        {"negative length", area({1, 0xFFFFFFFF, 4}, "abcd"), nullptr, true, kPackOk, kPackBadChunk},
        {"inflate error", area({1, 0, 1000}), nullptr, true, kPackOk, kPackInflateFailed},
        {"inflate error", area({1, uint32_t(deflated.size()), 1000}, deflated), nullptr, true, kPackOk,
         kPackInflateFailed},
        {"inflates short", area({1, 3, 1000}, "\x78\x9c\x03"), nullptr, true, kPackOk, kPackInflateFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, holding one earlier file under the very name the chunk
        // cases unpack to. A writer that opened its target before checking the chunks would
        // destroy that content.
        fs::remove_all(dir.File("out"));
        fs::create_directories(dir.File("out"));
        vxtest::WriteAll(dir.File("out/target"), "previous");
        vxpack::PackBuilder b;
        ASSERT_TRUE(b.Open(dir.File("p.vxp")));
        c.records(b);
        ASSERT_TRUE(b.Finish(u"", c.endRecord));
        if (c.patch) {
            std::string bytes = vxtest::ReadAll(dir.File("p.vxp"));
            c.patch(bytes);
            vxtest::WriteAll(dir.File("p.vxp"), bytes);
        }
        CPackCompress pack;
        int read = Read(pack);
        EXPECT_EQ(pack.GetLastError(), c.readError);
        // After a refused index the pack must report no files, even where some records were good
        // before the bad one was met.
        if (c.readError != kPackOk) {
            EXPECT_EQ(read, 0);
            EXPECT_EQ(pack.FileCount(), 0u);
        } else {
            ASSERT_EQ(read, 1);
            uint32_t start = 0;
            EXPECT_EQ(pack.ExtractAll(out.c_str(), &start), 0);
            EXPECT_EQ(pack.GetLastError(), c.extractError);
            // The file that failed is not counted, so a restart would try it again.
            EXPECT_EQ(start, 0u);
        }
        EXPECT_EQ(vxtest::ReadAll(dir.File("out/target")), "previous");
        // An exact list also catches a temporary file left behind by an extraction that broke off
        // halfway.
        EXPECT_EQ(Written(), (std::vector<std::string>{"out/target"}));
    }
    EXPECT_FALSE(fs::exists("/tmp/evil"));
}

TEST_F(PackTest, FailuresAreReportedAndStopTheRun) {
    vxpack::PackBuilder b;
    ASSERT_TRUE(b.Open(dir.File("p.vxp")));
    b.File(u"first", b.AddFileData("1"), 1);
    b.File(u"blocked", b.AddFileData("2"), 1);
    b.File(u"third", b.AddFileData("3"), 1);
    ASSERT_TRUE(b.Finish());
    // A regular file cannot replace a folder, which makes the second of three files fail. The run
    // stops there with start at 1, the count of files finished, and the third is not attempted.
    fs::create_directories(dir.File("out/blocked")); // a folder where the file should go
    CPackCompress pack;
    ASSERT_EQ(Read(pack), 1);
    uint32_t start = 0;
    EXPECT_EQ(pack.ExtractAll(out.c_str(), &start), 0);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(pack.GetLastError(), kPackWriteFailed);
    EXPECT_FALSE(fs::exists(dir.File("out/third")));
    // The error code alone does not say which file failed; the log has to name it.
    EXPECT_NE(vxtest::ReadAll(dir.File("debug.txt")).find("blocked"), std::string::npos);
    // A missing pack, or no path.
    std::u16string missing = dir.Wide("missing.vxp");
    // The same object is used again, so a later ReadIndex must replace the error left by the
    // failed extraction.
    pack.SetPackPath(missing.c_str());
    EXPECT_EQ(pack.ReadIndex(), 0);
    EXPECT_EQ(pack.GetLastError(), kPackCannotOpen);
    pack.SetPackPath(nullptr);
    EXPECT_EQ(pack.ReadIndex(), 0);
    EXPECT_EQ(pack.GetLastError(), kPackNoPath);
}

TEST_F(PackTest, ExtractEntryWritesOneFile) {
    vxpack::PackBuilder b(0x2468ACE0);
    ASSERT_TRUE(b.Open(dir.File("p.vxp")));
    std::string bytes = Pattern(10000, 9, true);
    // 10000 bytes in pieces of 3000 give four chunks, the last of 1000 bytes. The returned offset
    // is what Extract takes to find the data, without going through a name.
    uint64_t at = b.AddFileData(bytes, 3000);
    b.File(u"one", at, uint32_t(bytes.size()));
    ASSERT_TRUE(b.Finish());
    CPackCompress pack;
    ASSERT_EQ(Read(pack), 1);
    std::u16string target = dir.Wide("out/single");
    EXPECT_EQ(pack.Extract(target.c_str(), int32_t(at)), VX_OK);
    EXPECT_EQ(vxtest::ReadAll(dir.File("out/single")), bytes);
    // An offset of 1 GiB is far beyond this small pack and must be turned down, as must a null
    // target.
    EXPECT_NE(pack.ExtractEntry(target.c_str(), 1 << 30), VX_OK);
    EXPECT_EQ(pack.ExtractEntry(nullptr, 0), VX_E_BAD_ARG);
}

// DecodePackTrailer takes the file size as an argument, so the limit can be tested without a file
// of that size. The six words written here make up the 24-byte trailer, with 100 for both index
// lengths.
TEST(PackFormat, TrailerOfTwoGibibytesIsRefused) {
    VXByteWriter tail;
    tail.U32(100 ^ kPackLengthMask);
    tail.U32(100 ^ kPackLengthMask);
    for (int i = 0; i < 3; ++i)
        tail.U32(0);
    tail.U32(kPackMagic);
    PackTrailer trailer;
    const uint8_t* t = tail.Bytes().data();
    EXPECT_EQ(DecodePackTrailer(t, 0x80000000ull, &trailer), kPackTooLarge);
    // One byte less is accepted. The index sits directly before the trailer, so it begins at
    // 2147483647 - 24 - 100 = 2147483523.
    EXPECT_EQ(DecodePackTrailer(t, 0x7FFFFFFFull, &trailer), kPackOk);
    EXPECT_EQ(trailer.indexOffset, 0x7FFFFFFFull - 24 - 100);
    // An index of 100 bytes and a trailer of 24 need 124 bytes, more than the 100 the file is said
    // to have.
    EXPECT_EQ(DecodePackTrailer(t, 100, &trailer), kPackBadIndexLength);
}

// Both slashes split a name into components. A component must not be empty or end in a dot or a
// blank, which already rules out "." and ".."; a colon is refused anywhere. Dots and blanks at the
// front are fine, so "..a" passes, while "a\.. \b" fails on its middle part.
TEST(PackFormat, NamesThatCouldLeaveTheInstallationAreRefused) {
    struct Case {
        const char16_t* name;
        bool safe;
    } cases[] = {
        {u"readme.txt", true},
        {u"resource\\ui\\00001.s02", true},
        {u"resource/ui", true},
        {u".hidden", true},
        {u"..a", true},
        {u"a b", true},
        {u" lead", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"...", false},
        {u".. ", false},
        {u". ", false},
        {u"..\\t", false},
        {u"a\\.. \\b", false},
        {u"a/... /b", false},
        {u"name.", false},
        {u"name ", false},
        {u"dir.\\file", false},
        {u"dir \\file", false},
        {u"dir\\file.", false},
        {u"a\\\\b", false},
        {u"\\a", false},
        {u"a/", false},
        {u"C:a", false},
        {u"a:b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(IsSafePackName(VXString(c.name)), c.safe);
    }
    // A NUL inside a stored name.
    EXPECT_FALSE(IsSafePackName(VXString(std::u16string_view(u"a\0b", 3))));
}

// The two program names are matched without regard to case and come back in their own spelling
// without .exe, so "vexclient.EXE" gives "VEXClient". A name without the extension counts as a
// program too. Other names pass through unchanged, including one that merely contains .exe.
TEST(PackFormat, ProgramNames) {
    struct Case {
        const VXChar* pack;
        const VXChar* host;
        bool program;
    } cases[] = {
        {u"VEXClient.exe", u"VEXClient", true},   {u"vexclient.EXE", u"VEXClient", true},
        {u"VEXUpdater.exe", u"VEXUpdater", true}, {u"VEXClient", u"VEXClient", true},
        {u"VEXClient.exe.bak", u"VEXClient.exe.bak", false}, {u"readme.txt", u"readme.txt", false},
    };
    for (const auto& c : cases) {
        bool program = false;
        EXPECT_TRUE(CPackCompress::HostProgramName(VXString(c.pack), &program) == c.host);
        EXPECT_EQ(program, c.program);
    }
}

TEST_F(PackTest, BlockListFromTheToolReadsBack) {
    // Random bytes together with --store keep the pack from shrinking below 3 MiB, so the list
    // needs several blocks with a partly filled last one.
    vxtest::WriteAll(dir.File("src/a"), Pattern((3 << 20) + 17, 5, false));
    std::string command = std::string(VX_BINARY_DIR) + "/tools/vxpack/vxpack --store " + dir.File("src") + " " +
                          dir.File("p") + " > " + dir.File("summary.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::u16string list = dir.Wide("p.vxs");
    int32_t figure = 0;
    std::vector<uint32_t> crcs;
    ASSERT_TRUE(ReadBlockList(list.c_str(), &figure, &crcs));
    int64_t packSize = int64_t(fs::file_size(dir.File("p.vxp")));
    EXPECT_EQ(figure, packSize);
    // One CRC for each started block of 1 MiB, by division rounded up: a size of 3 MiB and 17
    // bytes gives 4.
    EXPECT_EQ(crcs.size(), size_t((packSize + (1 << 20) - 1) >> 20));
    char expected[64];
    // The CRC in the summary is that of the block list file, whereas the size is that of the pack.
    // Only the start of the summary is compared, so the tool may print more after these two lines.
    std::snprintf(expected, sizeof expected, "crc=%08X\nZipSize=%lld\n", FileCrc32(list.c_str()), (long long)packSize);
    EXPECT_EQ(vxtest::ReadAll(dir.File("summary.txt")).rfind(expected, 0), 0u);
    const std::string bytes = vxtest::ReadAll(dir.File("p.vxs"));
    // The block count is the second 32-bit word of the list, at byte 4; the CRCs follow the 8-byte
    // head. Each call patches a copy, so the good bytes remain the base for all the cases.
    auto withCount = [&bytes](uint32_t count) {
        std::string b = bytes;
        PatchU32(b, 4, count);
        return b;
    };
    const std::pair<const char*, std::string> bad[] = {
        {"trailing bytes", bytes + "x"},
        {"last CRC cut short", bytes.substr(0, bytes.size() - 1)},
        {"head only", bytes.substr(0, 8)},
        {"no head", bytes.substr(0, 7)},
        {"no blocks", withCount(0)},
        {"negative count", withCount(0xFFFFFFFFu)},
        {"more blocks than a pack can have", withCount(uint32_t(kPackMaxBlocks) + 1)},
    };
    for (const auto& [what, file] : bad) {
        SCOPED_TRACE(what);
        vxtest::WriteAll(dir.File("p.vxs"), file);
        // Starts with a leftover value, so the empty check below proves that a failed read clears
        // the list instead of merely not filling it.
        crcs.assign(1, 7);
        EXPECT_FALSE(ReadBlockList(list.c_str(), &figure, &crcs));
        EXPECT_TRUE(crcs.empty());
    }
}

// A checkpoint ties the number of files already unpacked to the CRC of the pack they came from.
// Saving must keep the unrelated key in the section and add the CRC line and the count line for
// this pack.
TEST_F(PackTest, CheckpointTable) {
    std::u16string path = dir.Wide("record.ini");
    vxtest::WriteAll(dir.File("record.ini"), "[main]\r\nother=1\r\n");
    {
        VXUnpackCheckpoint checkpoint(path.c_str());
        EXPECT_TRUE(checkpoint.Save(u"00.02.00.05", u"1A2B3C4D", 3));
    }
    EXPECT_EQ(vxtest::ReadAll(dir.File("record.ini")),
              "[main]\r\nother=1\r\ncrc_00.02.00.05=1A2B3C4D\r\n00.02.00.05=3\r\n");
    struct Case {
        const VXChar* crc;
        uint32_t files;
        uint32_t expected;
    } cases[] = {
        {u"1A2B3C4D", 5, 3}, {u"1A2B3C4D", 3, 3}, {u"1A2B3C4D", 2, 0}, {u"FFFFFFFF", 5, 0}, {u"1a2b3c4d", 5, 0},
    };
    VXUnpackCheckpoint checkpoint(path.c_str());
    // The saved count of 3 is used if the CRC matches exactly, letter case included, and the pack
    // has at least 3 files. With 3 files it returns 3, so nothing is left to do; with 2 the count
    // cannot belong to this pack and unpacking begins at 0.
    for (const auto& c : cases)
        EXPECT_EQ(checkpoint.StartIndex(u"00.02.00.05", c.crc, c.files), c.expected);
    // A pack that has no entry starts from the beginning.
    EXPECT_EQ(checkpoint.StartIndex(u"00.02.00.06", u"1A2B3C4D", 5), 0u);
    // A count written by an older updater, without the CRC, starts over.
    vxtest::WriteAll(dir.File("record.ini"), "[main]\r\n00.02.00.05=3\r\n");
    // Loading again must drop the values held from before; a CRC remembered from the first file
    // would make the bare count look valid.
    checkpoint.Load(path.c_str());
    EXPECT_EQ(checkpoint.StartIndex(u"00.02.00.05", u"1A2B3C4D", 5), 0u);
}

namespace {

// A clock that moves 600 ms on every reading.
class SteppingClock : public platform::FakeClock {
public:
    // The step comes before the reading, so two readings in a row always differ by 600 ms.
    uint32_t TickCount() override {
        Advance(600);
        return FakeClock::TickCount();
    }
};

} // namespace

TEST_F(PackTest, RateCountsStoredBytesPerSecondOfUnpacking) {
    vxpack::PackBuilder b;
    ASSERT_TRUE(b.Open(dir.File("p.vxp")));
    // Three chunks of 1000 bytes at level 0, so the stored size equals the plain size and the byte
    // count comes to exactly 3000.
    b.File(u"f", b.AddFileData(Pattern(3000, 7, false), 1000, 0), 3000);
    ASSERT_TRUE(b.Finish());
    SteppingClock clock;
    platform::ScopedClock scoped(clock);
    CPackCompress pack;
    ASSERT_EQ(Read(pack), 1);
    // With no time measured yet the rate is 0, not a division by zero.
    EXPECT_EQ(pack.Rate(), 0u);
    uint32_t start = 0;
    ASSERT_EQ(pack.ExtractAll(out.c_str(), &start), 1);
    EXPECT_EQ(pack.UnpackedBytes(), 3000u);
    EXPECT_EQ(pack.UnpackMilliseconds(), 1800u); // one reading before the file, one after each chunk
    // 1800 ms hold one whole unit of 1024 ms, and the remainder is dropped: 3000 / 1 = 3000.
    // Dividing by the exact time would give about 1667.
    EXPECT_EQ(pack.Rate(), 3000u);               // 3000 bytes over one 1024 ms unit
}
