// "Config.dat": defaults, the round trip, short and foreign files, values outside their tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "app/Config.h"
#include "platform/DisplayMode.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/app/AppFixture.h"
#include "tools/pack/TempFolder.h"

namespace {

class ConfigFile : public ::testing::Test {
protected:
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    kestu::pack::TempFolder temp_;

    void SetUp() override {
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
        SetFullscreen(false);
        g_scrollMargin = kDefaultScrollMargin;
        g_gameSpeed = kDefaultGameSpeed;
        g_showFPS = 1;
        g_showBlood = 1;
        SetDefaultActionBindings();
    }
    void TearDown() override { SetFullscreen(false); }

    // A file of `size` bytes: version, then words 1, 2, 3, ... (so every field is recognisable).
    void WriteWords(uint32_t version, size_t size, std::vector<std::pair<int, uint32_t>> set = {}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i + 4 <= size; i += 4) {
            uint32_t word = i == 0 ? version : static_cast<uint32_t>(i / 4);
            for (auto& [at, value] : set) {
                if (static_cast<size_t>(at) == i) word = value;
            }
            std::memcpy(&bytes[i], &word, 4);
        }
        std::ofstream(temp_.Path() / "Config.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    }
};

TEST_F(ConfigFile, MissingFileGivesDefaultBindingsInAWindow) {
    g_actionKeys[6] = 0x99;
    LoadConfig();
    EXPECT_EQ(g_actionKeys[6], 0x5A);  // Z
    EXPECT_EQ(g_actionButtons[6], -1);
    EXPECT_EQ(g_gameSpeed, kDefaultGameSpeed);
    EXPECT_FALSE(IsFullscreen());
}

TEST_F(ConfigFile, SavedFileReadsBackTheSame) {
    g_scrollMargin = 5;
    g_gameSpeed = 2;
    g_showFPS = 0;
    g_showBlood = 0;
    SetFullscreen(true);
    g_actionKeys[35] = 0x42;
    g_actionButtons[0] = 43;
    SaveConfig();
    EXPECT_EQ(apptest::ReadFile(temp_.Path() / "Config.dat").size(), kConfigFileSize);
    SetUp();
    LoadConfig();
    EXPECT_EQ(g_scrollMargin, 5);
    EXPECT_EQ(g_gameSpeed, 2);
    EXPECT_EQ(g_showFPS, 0);
    EXPECT_EQ(g_showBlood, 0);
    EXPECT_TRUE(IsFullscreen());
    EXPECT_EQ(g_actionKeys[35], 0x42);
    EXPECT_EQ(g_actionButtons[0], 43);
}

// Sizes around the whole file: a field read only when held whole, the display only when the
// full-screen word was there.
TEST_F(ConfigFile, ShortAndLongFilesOfTheVersion) {
    struct Case {
        size_t size;
        int32_t margin, speed;
        bool fullscreen;  // word 4 (offset 16) holds 4: non-zero
        int32_t lastButton;
    };
    const Case cases[] = {
        {0, kDefaultScrollMargin, kDefaultGameSpeed, false, -1},  // not even the version
        {12, 1, 2, false, -1},                                    // margin and speed only
        {100, 1, 2, true, -1},
        {311, 1, 2, true, -1},  // the last flag is not held whole
        {312, 1, 2, true, 77},  // word 77 is the last flag
        {313, 1, 2, true, 77},  // a stray byte behind is no harm
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        SetUp();
        WriteWords(kConfigVersion, c.size);
        LoadConfig();
        EXPECT_EQ(g_scrollMargin, c.margin);
        EXPECT_EQ(g_gameSpeed, c.speed);
        EXPECT_EQ(IsFullscreen(), c.fullscreen);
        EXPECT_EQ(g_actionButtons[35], c.lastButton);
    }
}

TEST_F(ConfigFile, OtherVersionIsIgnoredWhole) {
    WriteWords(202, kConfigFileSize);
    g_actionKeys[0] = 0x99;
    LoadConfig();
    EXPECT_EQ(g_scrollMargin, kDefaultScrollMargin);
    EXPECT_EQ(g_actionKeys[0], 0x25);
    EXPECT_FALSE(IsFullscreen());
}

// Both index tables: a stored value outside them becomes the default, the others stay as read.
TEST_F(ConfigFile, ValuesOutsideTheirTablesBecomeDefaults) {
    WriteWords(kConfigVersion, kConfigFileSize, {{4, 0xFFFFFFFFu}, {8, 7}, {12, 5}});
    LoadConfig();
    EXPECT_EQ(g_scrollMargin, kDefaultScrollMargin);
    EXPECT_EQ(g_gameSpeed, kDefaultGameSpeed);
    EXPECT_EQ(g_showFPS, 5);
    ResetFPS();
    EXPECT_EQ(g_frameRate, 30);
}

TEST_F(ConfigFile, ReadOnlyFolderSavesSilently) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    chmod(temp_.Path().c_str(), 0555);
    SaveConfig();
    chmod(temp_.Path().c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(temp_.Path() / "Config.dat"));
    EXPECT_TRUE(host_.BoxLines().empty());
}

}  // namespace
