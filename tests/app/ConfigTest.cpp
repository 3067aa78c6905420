// "Config.dat": defaults, the round trip, short and foreign files, values outside their tables,
// key tables that would lock the menus.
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

// A stored key table whose menu actions (4 item up, 5 item down, 6 command, 7 cancel) lack four
// different keys the keyboard can press: those four take their defaults, the other keys and
// every pad flag stay as stored; any other table is read as it is.
TEST_F(ConfigFile, KeyTablesThatLockTheMenusTakeTheDefaultMenuKeys) {
    using Keys = std::vector<int32_t>;
    const Keys defaults(std::begin(kDefaultActionKeys), std::end(kDefaultActionKeys));
    auto with = [&](std::initializer_list<std::pair<int, int32_t>> set) {
        Keys keys = defaults;
        for (auto [action, key] : set) keys[static_cast<size_t>(action)] = key;
        return keys;
    };
    struct Case {
        const char* name;
        Keys keys;
        bool mended;
    };
    const Case cases[] = {
        {"every key Z", Keys(ACTION_COUNT, 'Z'), true},
        {"every key 0", Keys(ACTION_COUNT, 0), true},
        {"every key Escape", Keys(ACTION_COUNT, 0x1B), true},
        {"decide and cancel 0", with({{6, 0}, {7, 0}}), true},
        {"decide the left mouse button", with({{6, 0x01}}), true},
        {"cancel a side mouse button", with({{7, 0x05}}), true},
        {"decide and cancel one key", with({{7, 'Z'}}), true},
        {"up a code no key reports", with({{4, 0x5B}}), true},
        {"down a code past 255", with({{5, 0x126}}), true},
        {"two other actions share a key, one shares Z", with({{8, 'A'}, {9, 'A'}, {0, 'Z'}}),
         false},
        {"the menu keys swapped", with({{4, 0x28}, {5, 0x26}, {6, 'X'}, {7, 'Z'}}), false},
        {"the menu keys at the table's edges", with({{4, 0xA2}, {5, 0x87}, {6, 0xE2}, {7, 0x08}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<std::pair<int, uint32_t>> words;
        for (int action = 0; action < ACTION_COUNT; ++action) {
            words.emplace_back(24 + 4 * action, static_cast<uint32_t>(c.keys[action]));
            words.emplace_back(168 + 4 * action, static_cast<uint32_t>(action));
        }
        WriteWords(kConfigVersion, kConfigFileSize, words);
        LoadConfig();
        for (int action = 0; action < ACTION_COUNT; ++action) {
            const bool menu = action >= 4 && action <= 7;
            EXPECT_EQ(g_actionKeys[action],
                      c.mended && menu ? kDefaultActionKeys[action] : c.keys[action])
                << "action " << action;
            EXPECT_EQ(g_actionButtons[action], action);
        }
    }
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
