/*
 * Checks text conversion between UTF-16 and UTF-8, the lookup of Windows-style paths on a
 * case-sensitive disk, and file replacement that takes effect only on commit. The tests that touch
 * the disk each work in a folder of their own from TempDir, which is removed with its contents
 * when the test ends.
 */
#include "platform/Files.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the Xs, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vx-files-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

std::string ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Utf, RoundTripsAndReplacesBadInput) {
    std::u16string text = u"a\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(platform::ToUtf8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::FromUtf8(platform::ToUtf8(text)), text);
    EXPECT_EQ(platform::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::FromUtf8("\xC3"), u"\uFFFD");
    // A bad sequence gives one replacement as a whole, not one per byte: the two bytes here and
    // the three below each become a single U+FFFD.
    EXPECT_EQ(platform::FromUtf8("\xC0\x80"), u"\uFFFD"); // overlong
    EXPECT_EQ(platform::FromUtf8("\xED\xA0\x80"), u"\uFFFD"); // encoded surrogate
}

TEST(Files, WindowsPathsResolveWithoutRegardToCase) {
    TempDir dir;
    ASSERT_TRUE(platform::MakeDirectories(dir.path + "/Resource/UI"));
    std::ofstream(dir.path + "/Resource/UI/00001.S02") << "page";
    std::u16string wide = platform::FromUtf8(dir.path) + u"\\resource\\ui\\00001.s02";
    EXPECT_EQ(platform::HostPath(wide), dir.path + "/Resource/UI/00001.S02");
    FILE* f = platform::OpenFile(wide, "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A missing last component keeps its own spelling behind the resolved folders.
    EXPECT_EQ(platform::HostPath(platform::FromUtf8(dir.path) + u"\\RESOURCE\\ui\\New.txt"),
              dir.path + "/Resource/UI/New.txt");
}

TEST(Files, AtomicFileReplacesOnlyOnCommit) {
    TempDir dir;
    std::string target = dir.path + "/config.s04";
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0755);
    {
        platform::AtomicFile file;
        ASSERT_TRUE(file.Open(target));
        file.Write("new, half", 9);
        // destroyed without Commit: the old file stays whole
    }
    EXPECT_EQ(ReadAll(target), "old");
    platform::AtomicFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The execute bits set on the old file must survive the commit; a newly created file would not
    // have them unless they were carried over.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(platform::AtomicFile().Open(dir.path + "/missing/folder/file"));
}
