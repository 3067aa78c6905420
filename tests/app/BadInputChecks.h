// What the bad-input runs of whole games share: the boxes a run showed, whether a save file a
// run left is whole, a save slot whose game is damaged inside a whole envelope, the player run as
// an unprivileged user on a folder it cannot write, and the seeded points of a run.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "tests/app/PlayFixture.h"

namespace apptest {

// The "box" lines of the run's trace, in order.
inline std::vector<std::string> Boxes(const RunResult& r) {
    std::vector<std::string> boxes;
    for (const std::string& line : r.TraceLines())
        if (line.rfind("box ", 0) == 0) boxes.push_back(line);
    return boxes;
}

// `count` bytes of a generator seeded with `seed`.
inline std::string RandomBytes(unsigned seed, size_t count) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = char(random() & 0xFF);
    return bytes;
}

// The file unscrambles with the scenario key `key` (the program's bytes) and begins with the
// version word every save file is written with.
inline bool WholeSaveFile(const fs::path& file, const std::string& key) {
    const std::string bytes = ReadFile(file);
    CDataFile data;
    data.OpenMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    uint32_t version = 0;
    return data.Unscramble(key.c_str()) && data.Read32(version) && version == 203;
}

// What a run that ended at any moment may leave in the game folder is whole: Global.ks and
// slot 0 unscramble, slot 0's header reads, Config.dat has its size. A file that is not there
// is whole too.
inline void ExpectWholeFilesLeft(const fs::path& game, const std::string& key) {
    for (const char* file : {"Global.ks", "Local0000.ks"}) {
        if (fs::exists(game / file)) {
            EXPECT_TRUE(WholeSaveFile(game / file, key)) << file;
        }
    }
    if (fs::exists(game / "Local0000.ks")) {
        EXPECT_TRUE(ReadSlotFile(game / "Local0000.ks", key).read);
    }
    if (fs::exists(game / "Config.dat")) {
        EXPECT_EQ(fs::file_size(game / "Config.dat"), 312u);
    }
}

// Rewrites the slot file with its envelope and header whole but its game (the bytes after the
// header) random: the slot lists with its header and fails only when loaded.
inline void DamageSlotGame(const fs::path& file, const std::string& key, unsigned seed) {
    const Slot slot = ReadSlotFile(file, key);
    ASSERT_TRUE(slot.read) << file;
    const std::string bytes = ReadFile(file);
    CDataFile data;
    data.OpenMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(data.Unscramble(key.c_str()));
    std::vector<uint8_t> payload(data.Remaining());
    ASSERT_TRUE(data.Read(payload.data(), uint32_t(payload.size())));
    std::mt19937 random(seed);
    for (size_t i = payload.size() - slot.rest.size(); i < payload.size(); ++i)
        payload[i] = uint8_t(random() & 0xFF);
    const std::vector<uint8_t> damaged =
        CDataFile::ScrambleBytes(payload.data(), uint32_t(payload.size()), key.c_str());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
}

// The game's gate to a field whose map is missing: after trace line `from` the box that
// names it, the failed map, the title.
inline void ExpectGateWithoutItsMap(const std::vector<std::string>& lines, int from,
                                    const std::string& story) {
    const int box = Find(lines, "box ", size_t(from));
    ASSERT_GT(box, from) << story;
    EXPECT_NE(lines[size_t(box)].find("\\\"Field.map\\\"\\nファイルを開けません。"),
              std::string::npos)
        << lines[size_t(box)];
    EXPECT_GT(Find(lines, "map \"Field.map\" failed", size_t(box)), box) << story;
    EXPECT_GT(Find(lines, "phase title", size_t(box)), box) << story;
}

// The title's load menu listed slot 0 as empty; chosen, it said there is no file and the menu
// came back. Nothing was loaded.
inline void ExpectSlotRefusedAsNoData(const RunResult& r, const std::string& story) {
    const std::vector<std::string> lines = r.TraceLines();
    const int menu = Find(lines, "window select \"ロード\"");
    ASSERT_GE(menu, 0) << story;
    EXPECT_GT(Find(lines, "option #FFFFFF \"< 0>: NO DATA\""), 0);
    const int message =
        Find(lines, "push #FFFFFF \"\\\"Local0000.ks\\\"\\nファイルがありません。\"");
    EXPECT_GT(message, menu) << story;
    EXPECT_GT(Find(lines, "window select \"ロード\"", size_t(message)), message);
    EXPECT_EQ(Find(lines, "flow CLoadHandler"), -1);
    EXPECT_EQ(Find(lines, "mapfunc "), -1);
}

// Slot 0 chosen in the load menu ("データ0") gave the damaged-file message, then the title;
// no map function ran after it.
inline void ExpectDamagedSlotBackToTheTitle(const RunResult& r, const std::string& story) {
    const std::vector<std::string> lines = r.TraceLines();
    const int chosen = Find(lines, "window select \"データ0\"");
    ASSERT_GE(chosen, 0) << story;
    int message = -1;
    for (size_t i = size_t(chosen); i < lines.size() && message < 0; ++i)
        if (lines[i].find("Local0000.ks\\\"\\nデータファイルが壊れています。") != std::string::npos)
            message = int(i);
    EXPECT_GT(message, chosen) << story;
    EXPECT_GT(Find(lines, "phase title", size_t(chosen)), message);
    EXPECT_EQ(Find(lines, "mapfunc ", size_t(chosen)), -1);
}

// Scripts that no longer fit the global save at the start: its one damaged-file box, and the
// file as it was (`saved`) kept as "Global.ks.bak" beside the game.
inline void ExpectGlobalSaveRefusedAndKept(const RunResult& r, const fs::path& game,
                                           const std::string& saved, const std::string& story) {
    const std::vector<std::string> boxes = Boxes(r);
    ASSERT_EQ(boxes.size(), 1u) << story;
    EXPECT_NE(boxes[0].find("\\\"Global.ks\\\"\\nデータファイルが壊れています。"),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(ReadFile(game / "Global.ks.bak"), saved);
}

// `count` presents in 1..presents, from a generator seeded with `seed`.
inline std::vector<int> SeededPresents(unsigned seed, int count, int presents) {
    std::mt19937 random(seed);
    std::vector<int> points;
    for (int i = 0; i < count; ++i) points.push_back(1 + int(random() % unsigned(presents)));
    return points;
}

// The player as a user who cannot write the game folder. Run as root the tests would write
// anywhere, so the player then runs as nobody through setpriv; `Prefix` is empty when there is
// no setpriv to do so (the test skips). While it lives the game folder is not writable; the
// folders on the way and those the player must write in (`writable`) are opened to anyone.
class ReadOnlyPlay {
public:
    ReadOnlyPlay(const fs::path& game, const std::vector<fs::path>& reachable,
                 const std::vector<fs::path>& writable)
        : game_(game) {
        if (geteuid() == 0) {
            if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups -- true") != 0)
                return;
            prefix_ = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        } else {
            prefix_ = std::vector<std::string>{};
        }
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        for (const fs::path& folder : reachable) fs::permissions(folder, open);
        for (const fs::path& folder : writable) fs::permissions(folder, fs::perms::all);
        fs::permissions(game_,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    ~ReadOnlyPlay() {
        if (prefix_) fs::permissions(game_, fs::perms::owner_write, fs::perm_options::add);
    }
    ReadOnlyPlay(const ReadOnlyPlay&) = delete;
    ReadOnlyPlay& operator=(const ReadOnlyPlay&) = delete;

    // The command that runs the player as that user; nothing when none can (skip the test).
    const std::optional<std::vector<std::string>>& Prefix() const { return prefix_; }

    // Every box is one of the failed writes of Global.ks or of slot 0; how many of each.
    struct FailedWrites {
        int global = 0, slot = 0;
    };
    static FailedWrites Count(const RunResult& r) {
        FailedWrites writes;
        for (const std::string& box : Boxes(r)) {
            if (box.find("\\\"Global.ks\\\"\\nファイルを開けません。") != std::string::npos)
                ++writes.global;
            else if (box.find("\\\"Local0000.ks\\\"\\nファイルを開けません。") != std::string::npos)
                ++writes.slot;
            else
                ADD_FAILURE() << box;
        }
        return writes;
    }

private:
    fs::path game_;
    std::optional<std::vector<std::string>> prefix_;
};

}  // namespace apptest
