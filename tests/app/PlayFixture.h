// Whole games for the main-loop tests: a project made by the project writer from a description
// (scenario, scripts, maps, pictures, sounds), run by the headless player as the authoring tool
// launches it, with the lines of its trace and the globalsave values it left in Global.ks.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/app/AppFixture.h"
#include "tools/pack/Check.h"
#include "tools/pack/TempFolder.h"

namespace apptest {

// The scenario id of every play project: the key of its scripts, pictures and saves.
constexpr const char* kPlayKey = "PLAYTEST01";

class PlayRun : public ::testing::Test {
public:  // rows of a table prepare the project through a PlayRun&
    kestu::pack::TempFolder temp_;
    fs::path game_ = temp_.Path() / "game";
    fs::path elsewhere_ = temp_.Path() / "elsewhere";
    // The project's description, as kestu2pack reads it; a test changes it before Write. It
    // starts as a scenario of start map "A.map" with a title and credit lines, one script
    // source "Main.ks" (empty), a 4 x 4 map "A.map" whose map function is "MapA", and the
    // pictures and tunes of the title and the game over.
    kestu::pack::Json project_;

    void SetUp() override;

    kestu::pack::Json& Scenario() { return project_["scenario"]; }
    void SetSource(const std::string& text);
    // A map of width x height cells of empty surfaces, with that map function.
    void AddMap(const std::string& file, const std::string& function, int width = 4,
                int height = 4);
    // A picture in "DATA" scrambled with the scenario key, of one colour.
    void SetPicture(const std::string& name, int width, int height, uint32_t colour);
    void RemovePicture(const std::string& name);
    // Writes the project into game_ (a fresh folder), expecting no fault in the description.
    void Write();
    // Runs the player on the project as a tool launch (no credits, no start-up wait) with the
    // schedule text and any further options.
    RunResult Run(const std::string& schedule, std::vector<std::string> options = {});

    // The int and double variables as Global.ks brings them back, read through the player's
    // own reader over the project's scripts: a globalsave variable the file holds has its
    // saved value, every other its initial one; a name the scripts do not have is left out.
    std::map<std::string, double> Saved(const std::vector<std::string>& names);
    std::string GlobalSaveBytes() const { return ReadFile(game_ / "Global.ks"); }
};

// A save slot, unscrambled: its header (texts in UTF-8) and the bytes after it.
struct Slot {
    bool read = false;  // the file was there, unscrambled and held a whole header
    std::string date, time, map, name;
    uint32_t level = 0;
    std::vector<uint8_t> rest;  // fields 7 to 18
};
// The slot file at `path`, unscrambled with the scenario key `key` (the program's bytes).
Slot ReadSlotFile(const std::filesystem::path& path, const std::string& key);

// Saved's reading for any game folder: the project in `game`, its scenario key `key` (the
// program's bytes).
std::map<std::string, double> SavedValues(const std::filesystem::path& game, const std::string& key,
                                          const std::vector<std::string>& names);

// ---- Reading a trace --------------------------------------------------------------------------

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0,
                size_t to = std::string::npos);
// The index of the first line from `from` on that begins with `prefix`; -1 when none does.
int Find(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0);
// The steady-clock time of the `index`-th "monotonic-ms" line that a player run with
// --end-times writes (0: the shutdown's start, 1: its end); -1 when there is none.
double ShutDownMs(const std::vector<std::string>& lines, int index);
// The lines that are neither presents nor sounds: what the player did, in order.
std::vector<std::string> Steps(const std::vector<std::string>& lines);
// The time of the present on that line (its "present <n> <ms> <hash>").
double PresentMsAt(const std::vector<std::string>& lines, int index);
// The index of the last present line before the line; -1 when there is none.
int LastPresentLine(const std::vector<std::string>& lines, int index);
// The time of the last present before the line.
double LastPresentMsBefore(const std::vector<std::string>& lines, int index);
// The hash of present n.
std::string PresentHash(const std::vector<std::string>& lines, int n);
// The hash the headless host gives a picture of one colour.
std::string FlatHash(uint32_t colour);
// A screenshot the player wrote: its pixels as 0xRRGGBB, row by row; empty when the file does
// not read.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // The pixel at (x, y); ~0 outside the picture.
    uint32_t At(int x, int y) const;
};
PngPicture ReadPng(const fs::path& file);
// A pixel of a screenshot the player wrote (0xRRGGBB); ~0 when the file does not read.
uint32_t PngPixel(const fs::path& file, int x, int y);

}  // namespace apptest
