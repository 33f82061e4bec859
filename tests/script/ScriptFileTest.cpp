/*
 * Writes script files to disk, loads them with LoadScript, runs their events through CallScript
 * and reads the effects from the fake host's globals. Plain and enciphered copies of one script
 * must pass the same CheckLoaded probe. The other tests cover a failed load, a line over the
 * length limit and a reload from inside a running event.
 */
#include "script/VXSEDEL.h"

#include "FakeScriptHost.h"
#include "core/EncTextFile.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The second event uses lower-case tags to show that case does not matter. Every line needs its
// \r\n, since the Enciphered test splits the text there.
const char kScript[] =
    "// client script\r\n"
    "[EVENT]\r\n"
    "1,100,x\r\n"
    "[START]\r\n"
    "#1 = $1 + 1\r\n"
    "[END]\r\n"
    "\r\n"
    "[event]\r\n"
    "3,12\r\n"
    "[start]\r\n"
    "#2 = 'ok'\r\n"
    "[end]\r\n";

class ScriptFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder named after the test keeps tests from overwriting each other's script file.
        folder = std::string(VX_BINARY_DIR) + "/script_file_test/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        platform::MakeDirectories(folder + "/script");
        path = folder + "/script/VEXClient.s13";
        engine.SetHost(&host);
    }

    std::u16string Path() const { return std::u16string(path.begin(), path.end()); }

    void WritePlain(const std::string& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // Event 1,100 declares one parameter, so 41 gives #1 = 42 and a call without arguments is
    // refused.
    void CheckLoaded() {
        VXMsgParam arg;
        arg.SetInteger(41);
        EXPECT_EQ(engine.CallScript(1, 100, 1, &arg), VX_OK);
        int32_t v = 0;
        EXPECT_TRUE(host.globals[1].GetInteger(&v));
        EXPECT_EQ(v, 42);
        EXPECT_EQ(engine.CallScript(3, 12, 0, nullptr), VX_OK);
        EXPECT_EQ(std::u16string(host.globals[2].GetText()), u"ok");
        EXPECT_EQ(engine.CallScript(1, 100, 0, nullptr), VX_E_BAD_ARG);
    }

    std::string folder, path;
    // Declared before engine, so it is destroyed after the engine that was given its address.
    FakeScriptHost host;
    VXSEDEL engine;
};

TEST_F(ScriptFile, PlainText) {
    WritePlain(kScript);
    ASSERT_EQ(engine.LoadScript(Path().c_str()), VX_OK);
    CheckLoaded();
    // Comment and blank lines count too: all 12 lines of kScript.
    EXPECT_EQ(engine.GetLineCounter(), 12u);
}

TEST_F(ScriptFile, Enciphered) {
    EncTextFile text;
    std::string all(kScript);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        std::u16string line(all.begin() + start, all.begin() + end);
        ASSERT_EQ(text.AppendLine(line.c_str()), VX_OK);
        start = end + 2;
    }
    ASSERT_EQ(text.Write(Path().c_str()), VX_OK);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[4] = {};
    ASSERT_EQ(std::fread(magic, 1, 4, f), 4u);
    std::fclose(f);
    // Plain text would start with two slashes here, so this mark shows that Write stored another
    // form.
    EXPECT_EQ(magic[0] | (magic[1] << 8), 0x1010);
    ASSERT_EQ(engine.LoadScript(Path().c_str()), VX_OK);
    CheckLoaded();
}

TEST_F(ScriptFile, MissingFileKeepsTheLoadedScript) {
    EXPECT_EQ(engine.LoadScript(nullptr), VX_E_FILE);
    EXPECT_EQ(engine.LoadScript(u""), VX_E_FILE);
    WritePlain(kScript);
    ASSERT_EQ(engine.LoadScript(Path().c_str()), VX_OK);
    std::u16string missing = Path() + u".missing";
    EXPECT_EQ(engine.LoadScript(missing.c_str()), VX_E_FILE);
    CheckLoaded();
}

TEST_F(ScriptFile, LongPlainLineStopsTheLoad) {
    // A plain line over 8192 characters stops the load there; lines exactly at the limit load.
    std::string fits = "#3 = 7" + std::string(8192 - 6, ' ');
    // "#4 = 7" is 6 characters, so the padding brings the line to 8193, one over the limit.
    std::string tooLong = "#4 = 7" + std::string(8193 - 6, ' ');
    WritePlain("[EVENT]\n1,1\n[START]\n" + fits + "\n#5 = 1\n" + tooLong + "\n#6 = 1\n[END]\n"
               "[EVENT]\n1,2\n[START]\n[END]\n");
    // A load cut short still returns VX_OK. Event 1,1 keeps the lines read before the cut and runs
    // without its [END]; event 1,2 is never reached.
    ASSERT_EQ(engine.LoadScript(Path().c_str()), VX_OK);
    EXPECT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    int32_t v = 0;
    EXPECT_TRUE(host.globals[3].GetInteger(&v));
    EXPECT_TRUE(host.globals[5].GetInteger(&v));
    EXPECT_EQ(host.globals[4].GetType(), VX_PARAM_NONE);
    EXPECT_EQ(host.globals[6].GetType(), VX_PARAM_NONE);
    EXPECT_EQ(engine.CallScript(1, 2, 0, nullptr), VX_E_NOT_FOUND);
}

TEST_F(ScriptFile, ReloadDuringARunningEvent) {
    // A function that reloads the script while an event of the old one runs.
    static VXSEDEL* s_engine;
    // Static because the lambda below captures nothing.
    static std::u16string s_path;
    s_engine = &engine;
    s_path = Path();
    engine.AddFunction(u"Reload", [](int32_t, VXMsgParam*) -> uint32_t {
        s_engine->LoadScript(s_path.c_str());
        return 0;
    });
    WritePlain("[EVENT]\n1,1\n[START]\nCALL Reload\n#7 = 1\nWHILE #7 < 3\n[START]\n#7 = #7 + 1\n[END]\n[END]\n");
    ASSERT_EQ(engine.LoadScript(Path().c_str()), VX_OK);
    EXPECT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    int32_t v = 0;
    EXPECT_TRUE(host.globals[7].GetInteger(&v));
    // The old event must run on after the reload: #7 starts at 1 and the loop raises it to 2, then
    // 3, where #7 < 3 fails.
    EXPECT_EQ(v, 3);
}

} // namespace
