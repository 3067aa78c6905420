// The save slots on the world's play harness with the project's scripts loaded as the player
// loads them: the bytes of a slot, a save and load round trip, the slot list, a failed save
// and a damaged slot.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/GameFlow.h"
#include "app/MainLoop.h"
#include "app/ProjectLoading.h"
#include "app/SaveSlots.h"
#include "app/SystemMenus.h"
#include "app/builtins/BitmapBuiltins.h"
#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "platform/MainWindow.h"
#include "platform/Music.h"
#include "platform/PathResolver.h"
#include "platform/Random.h"
#include "platform/ShutDown.h"
#include "platform/Trace.h"
#include "platform/host/TextCodec.h"
#include "scenario/GroupData.h"
#include "scenario/ItemData.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/SavedVariables.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"
#include "tests/world/PlayHarness.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/ScriptsSection.h"
#include "tools/pack/TempFolder.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Map.h"
#include "world/model/Party.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"
#include "world/window/MessageWindow.h"

namespace {

namespace fs = std::filesystem;
using namespace worldtest;
using Bytes = std::vector<uint8_t>;

constexpr const char* kKey = "SLOTSTEST01";

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void PutWord(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutText(Bytes& out, const std::string& text) {
    PutWord(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

class Slots : public ::testing::Test {
protected:
    PlayHarness h;
    kestu::pack::TempFolder temp_;

    void SetUp() override {
        kestu::pack::Project project;
        project.Get<kestu::pack::ScenarioSection>().root->scenarioKey = CString(kKey);
        project.Get<kestu::pack::ScriptsSection>().root.sources.push_back(
            {"Main.ks",
             "int g_plain = 1;\nlocalsave int g_slot = 7;\nvoid Play()\n{\n    g_slot = 42;\n"
             "}\nvoid Picture()\n{\n    InitBitmap(1, 8, 8);\n}\n"});
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(temp_.Path() / "game", errors));
        GetPathResolver().SetProjectFolder(Folder().string() + "/");
        h.Scenario().scenarioKey = CString(kKey);
        h.Scenario().startMap = CString("Start.map");
        h.Scenario().saveSlotCount.value = 4;
        g_scriptMemory.Reset();
        ASSERT_TRUE(LoadScriptModule());
        g_firstReset = true;
        ResetGameState();
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        DeleteCallFrames();
        if (g_script != nullptr) {
            g_script->FreeVariables();
            delete g_script;
            g_script = nullptr;
        }
        g_currentSource = nullptr;
        g_compilingScript = nullptr;
        DeleteScriptObjects();
        FreeSystemFunctions();
        g_scriptMemory.Reset();
    }
    fs::path Folder() const { return temp_.Path() / "game"; }
    fs::path Slot(int i) const { return Folder() / SaveSlotName(i); }
    int Int(const char* name) const {
        return g_scriptMemory.LoadUnchecked<int32_t>(
            g_script->FindVariable(CString(name))->CellAddress());
    }
    // The slot's bytes behind the scramble.
    Bytes Payload(int i) {
        GetPathResolver().EnterProjectFolder();
        CDataFile file;
        EXPECT_TRUE(file.Open(SaveSlotName(i).c_str(), false));
        EXPECT_TRUE(file.Unscramble(kKey));
        Bytes bytes(file.GetSize() - file.GetPosition());
        if (!bytes.empty()) {
            EXPECT_TRUE(file.Read(bytes.data(), uint32_t(bytes.size())));
        }
        file.Close();
        return bytes;
    }
    // The localsave section as the scripts write it.
    Bytes VariableSection() {
        GetPathResolver().EnterProjectFolder();
        {
            CDataFile file;
            EXPECT_TRUE(file.Open("Vars.bin", true));
            g_script->SaveVariables(file, SC_LOCALSAVE);
            EXPECT_TRUE(file.Close());
        }
        Bytes bytes = ReadBytes(Folder() / "Vars.bin");
        fs::remove(Folder() / "Vars.bin");
        return bytes;
    }
    // Loads slot i; the handler it ends with: 'L' load, 'I' back to the title, 0 returned.
    char Load(int i) {
        try {
            LoadSaveSlot(i);
        } catch (const CLoadHandler&) {
            return 'L';
        } catch (const CInitHandler&) {
            return 'I';
        }
        return 0;
    }
    std::string LastBox() const {
        return h.host.BoxLines().empty() ? "" : h.host.BoxLines().back();
    }
    // The texts the slot list pushes, one trace line each.
    std::vector<std::string> ListLines() {
        std::vector<std::string> lines;
        SetTraceSink([&](const std::string& line) { lines.push_back(line); });
        CMessageWindow window;
        window.Init(0, 0, 15, 20, 3);
        ListSaveSlots(window);
        SetTraceSink(nullptr);
        return lines;
    }
    // Runs a menu at (x, y) on the scheduled keys and keeps every trace line; a run that hangs
    // fails.
    std::vector<std::string> RunMenu(void (*menu)(int, int), const std::string& schedule,
                                     const std::function<void(const std::string&)>& watch = {},
                                     int x = 2, int y = 3) {
        std::vector<std::string> lines;
        SetTraceSink([&](const std::string& line) {
            lines.push_back(line);
            if (watch) watch(line);
            h.host.NoteTraceLine(line);
        });
        h.host.SetLimits(20000, 200000, 600000);
        h.host.SetLimitHandler([](const std::string& which) { throw std::runtime_error(which); });
        std::string error;
        EXPECT_TRUE(h.host.LoadSchedule(schedule, error)) << error;
        ended_ = 0;
        try {
            menu(x, y);
        } catch (const CInitHandler&) {
            ended_ = 'I';
        } catch (const CLoadHandler&) {
            ended_ = 'L';
        } catch (const CShutDownHandler&) {
            ended_ = 'S';
        }
        SetTraceSink(nullptr);
        return lines;
    }
    char ended_ = 0;  // how the last menu run ended: 0 returned, else the handler's letter
    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Slots, WithoutAnOperatedCharacterTheSlotHoldsTheseBytes) {
    h.UseFlatMap(4, 4);
    g_currentMap->name = CString("Field");
    g_nextMapName = CString("Next.map");
    g_renderDir = 2;
    g_fixRenderDir = true;
    g_lightMode = 1;
    g_backColor = 0x00123456;
    ASSERT_TRUE(SaveSlotFile(0));
    Bytes expected;
    PutWord(expected, 0xCB);
    PutText(expected, "01/02/03");
    PutText(expected, "04:05:06");
    PutText(expected, "Field");
    PutText(expected, "-");
    PutWord(expected, 0);
    PutText(expected, "Next.map");
    PutWord(expected, 2);
    expected.push_back(1);
    PutWord(expected, 1);
    PutWord(expected, 0x00123456);
    // No boxes, groups, registered characters or parties; no operated character, no hotkeys.
    for (int i = 0; i < 4 + 1 + 20; ++i) PutWord(expected, 0);
    const Bytes variables = VariableSection();
    expected.insert(expected.end(), variables.begin(), variables.end());
    EXPECT_EQ(Payload(0), expected);
}

TEST_F(Slots, ASaveLoadedAndSavedAgainIsTheSameFile) {
    h.UseFlatMap(6, 6);
    CChara* hero = h.Spawn(kWalker, 2, 3, 1, 3);
    ASSERT_TRUE(hero != nullptr);
    ASSERT_TRUE(RegisterChara(1, hero));
    h.Operate(hero);
    hero->messageName = CString("Hero");
    g_nextMapName = CString("Next.map");
    g_renderDir = 3;
    g_backColor = 0x00ABCDEF;
    ASSERT_TRUE(g_script->RunFunction(CString("Play")));
    ASSERT_TRUE(SaveSlotFile(1));
    const Bytes first = ReadBytes(Slot(1));

    g_nextMapName = CString("Other.map");
    EXPECT_EQ(Load(1), 'L');
    EXPECT_EQ(std::string(g_nextMapName.text), "Next.map");
    EXPECT_EQ(g_renderDir, 3);
    EXPECT_EQ(g_backColor, 0x00ABCDEFu);
    EXPECT_EQ(Int("g_slot"), 42);
    ASSERT_TRUE(g_currentChara != nullptr);
    EXPECT_EQ(g_transitX, 2);
    EXPECT_EQ(g_transitY, 3);
    EXPECT_EQ(g_transitDir, 1);
    EXPECT_EQ(g_currentChara->level, 3);
    // The map stays current through the reset, so the header names it again.
    ASSERT_TRUE(SaveSlotFile(2));
    EXPECT_EQ(ReadBytes(Slot(2)), first);
}

TEST_F(Slots, TheListShowsEachSlotsHeaderAndNoDataForAnEmptyOne) {
    h.UseFlatMap(4, 4);
    g_currentMap->name = CString("Field");
    ASSERT_TRUE(SaveSlotFile(0));
    const std::vector<std::string> lines = ListLines();
    auto has = [&](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("< 0>: ")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("01/02/03 04:05:06")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("Field")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("< 3>: NO DATA")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(has("< 4>")) << ::testing::PrintToString(lines);
}

TEST_F(Slots, TheSlotCountIsKeptToFourDigits) {
    for (int32_t count : {-1, 0, 100000}) {
        h.Scenario().saveSlotCount.value = count;
        EXPECT_EQ(SaveSlotCount(), count < 0 ? 0 : count > 9999 ? 9999 : count);
    }
    h.Scenario().saveSlotCount.value = -1;
    EXPECT_EQ(ListLines().size(), 1u);  // the cancel entry alone
    // Both menus show the header and the cancel entry, which takes the decide key.
    for (int32_t count : {-1, 0}) {
        h.Scenario().saveSlotCount.value = count;
        for (void (*menu)(int, int) : {RunLoadMenu, RunSaveMenu}) {
            const auto lines = RunMenu(menu, "on \"window select\" up Z\n+2 tap Z\n");
            EXPECT_EQ(ended_, 0) << count;
            EXPECT_TRUE(Has(lines, "window select \"")) << count;
            int options = 0;
            for (const std::string& line : lines) options += line.rfind("option ", 0) == 0;
            EXPECT_EQ(options, 1) << count << ::testing::PrintToString(lines);
        }
    }
}

TEST_F(Slots, AFailedSaveKeepsTheOldSlotAndLeavesNoTemporaryFile) {
    h.UseFlatMap(4, 4);
    ASSERT_TRUE(SaveSlotFile(0));
    const Bytes old = ReadBytes(Slot(0));
    g_nextMapName = CString("Changed.map");
    using Step = AtomicWriter::Step;
    for (Step step : {Step::Create, Step::Write, Step::Flush, Step::Rename}) {
        AtomicWriter::FailNext(step, SaveSlotName(0));
        EXPECT_FALSE(SaveSlotFile(0)) << int(step);
        EXPECT_EQ(ReadBytes(Slot(0)), old) << int(step);
        for (const auto& entry : fs::directory_iterator(Folder()))
            EXPECT_EQ(entry.path().filename().string().find(".kestu-write"), std::string::npos)
                << entry.path();
    }
}

TEST_F(Slots, ADamagedSlotGivesItsMessageBeforeAnyChange) {
    h.UseFlatMap(4, 4);
    ASSERT_TRUE(SaveSlotFile(0));
    const Bytes whole = ReadBytes(Slot(0));
    // Random bytes: refused before the reset.
    Bytes noise(whole.size());
    SeedRandom(33);
    for (uint8_t& b : noise) b = uint8_t(RandomInt(256));
    WriteBytes(Slot(0), noise);
    g_nextMapName = CString("Kept.map");
    EXPECT_EQ(Load(0), 0);
    EXPECT_NE(LastBox().find("Local0000.ks"), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("データファイルが壊れています。"), std::string::npos) << LastBox();
    EXPECT_EQ(std::string(g_nextMapName.text), "Kept.map");
    // An empty slot: the cannot-open message.
    EXPECT_EQ(Load(3), 0);
    EXPECT_NE(LastBox().find("Local0003.ks"), std::string::npos) << LastBox();
}

TEST_F(Slots, ASlotCutInItsStateTakesTheRoadBackToTheTitle) {
    h.UseFlatMap(4, 4);
    ASSERT_TRUE(SaveSlotFile(0));
    Bytes payload = Payload(0);
    const Bytes variables = VariableSection();
    // Every cut inside fields 7 to 17, scrambled again as a whole file.
    const size_t header = 4 + 13 + 13 + (4 + g_currentMap->name.length + 1) + 6 + 4;
    for (size_t cut = header; cut < payload.size() - variables.size(); cut += 3) {
        Bytes part(payload.begin(), payload.begin() + long(cut));
        GetPathResolver().EnterProjectFolder();
        CDataFile file;
        ASSERT_TRUE(file.Open(SaveSlotName(1).c_str(), true));
        ASSERT_TRUE(file.Write(part.data(), uint32_t(part.size())));
        ASSERT_TRUE(file.Scramble(kKey));
        ASSERT_TRUE(file.Close());
        const size_t boxes = h.host.BoxLines().size();
        EXPECT_EQ(Load(1), 'I') << cut;
        EXPECT_EQ(h.host.BoxLines().size(), boxes + 1) << cut;
        EXPECT_NE(LastBox().find("データファイルが壊れています。"), std::string::npos) << cut;
    }
}

// A window that has opened takes its answer two pumps after its trace line.
std::string Answer(const char* window, const char* key) {
    return std::string("on \"window ") + window + "\" up Z\n+2 tap " + key + "\n";
}

TEST_F(Slots, TheSaveMenuSavesAnEmptySlotAtOnceAndSaysSo) {
    h.UseFlatMap(4, 4);
    g_saveSlotCursor = 2;
    const auto lines = RunMenu(RunSaveMenu, Answer("select", "Z") + Answer("message", "Z"));
    EXPECT_TRUE(fs::exists(Slot(2)));
    EXPECT_TRUE(Has(lines, "完了しました。")) << ::testing::PrintToString(lines);
    EXPECT_EQ(g_saveSlotCursor, 2);
}

TEST_F(Slots, AFailedSaveInTheMenuIsNeverReportedAsDone) {
    h.UseFlatMap(4, 4);
    ASSERT_TRUE(SaveSlotFile(0));
    const Bytes old = ReadBytes(Slot(0));
    g_nextMapName = CString("Changed.map");
    g_saveSlotCursor = 0;
    AtomicWriter::FailNext(AtomicWriter::Step::Rename, SaveSlotName(0));
    // The list, the question, the box, the list again: cancelled.
    const auto lines = RunMenu(RunSaveMenu, Answer("select", "Z") + Answer("select", "Z") +
                                                "answer ok\n" + Answer("select", "X"));
    EXPECT_FALSE(Has(lines, "完了しました。")) << ::testing::PrintToString(lines);
    EXPECT_NE(LastBox().find(R"(\"Local0000.ks\"\nファイルを開けません。)"), std::string::npos)
        << LastBox();
    EXPECT_EQ(ReadBytes(Slot(0)), old);
}

TEST_F(Slots, TheLoadMenuRefusesAnEmptySlot) {
    g_saveSlotCursor = 3;
    const auto lines = RunMenu(
        RunLoadMenu, Answer("select", "Z") + Answer("message", "Z") + Answer("select", "X"));
    EXPECT_TRUE(Has(lines, "ファイルがありません。")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "Local0003.ks")) << ::testing::PrintToString(lines);
}

TEST_F(Slots, TheSystemMenuGoesBackToTheTitleOrQuitsAndKeepsItsCursor) {
    g_systemMenuCursor = 0;
    RunMenu(RunSystemMenu, "on \"window select\" up Z\n+2 tap DOWN\n+3 tap DOWN\n+3 tap Z\n");
    EXPECT_EQ(ended_, 'I');
    EXPECT_EQ(g_systemMenuCursor, 2);
    RunMenu(RunSystemMenu, Answer("select", "X"));
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(g_systemMenuCursor, 2);
    RunMenu(RunSystemMenu, "on \"window select\" up Z\n+2 tap DOWN\n+3 tap Z\n");
    EXPECT_EQ(ended_, 'S');
    EXPECT_EQ(g_systemMenuCursor, 3);
    EXPECT_EQ(g_currentMusic.length, 0);
}

// The menus open their sub-windows one and two cells beside the position they were given,
// whatever it is: nothing overflows (the test build stops at any signed overflow).
TEST_F(Slots, TheMenusOpenTheirWindowsBesideAnyPosition) {
    h.UseFlatMap(4, 4);
    ASSERT_TRUE(SaveSlotFile(0));  // a slot with data: the save asks, its done window is two in
    for (const int v : {INT_MIN, -1, 0, INT_MAX}) {
        SCOPED_TRACE(v);
        g_saveSlotCursor = 0;
        auto lines = RunMenu(RunSaveMenu,
                             Answer("select", "Z") + Answer("select", "Z") + Answer("message", "Z"),
                             {}, v, v);
        EXPECT_EQ(ended_, 0);
        EXPECT_TRUE(Has(lines, "window select \"データ0\"")) << ::testing::PrintToString(lines);
        EXPECT_TRUE(Has(lines, "完了しました。"));
        // The options and their first setting; then the load with its question on slot 0.
        g_systemMenuCursor = 0;
        g_optionMenuCursor = 0;
        lines = RunMenu(RunSystemMenu,
                        Answer("select", "Z") + Answer("select", "Z") + Answer("select", "X") +
                            Answer("select", "X") +
                            "on \"window select\" up Z\n+2 tap DOWN\n+3 tap Z\n" +
                            Answer("select", "Z") + Answer("select", "X") + Answer("select", "X") +
                            Answer("select", "X"),
                        {}, v, v);
        EXPECT_EQ(ended_, 0);
        EXPECT_TRUE(Has(lines, "window select \"キャラクター")) << ::testing::PrintToString(lines);
        EXPECT_TRUE(Has(lines, "window select \"データ0\""));
    }
}

TEST_F(Slots, TheLoadMenuLoadsAChosenSlot) {
    h.UseFlatMap(4, 4);
    g_nextMapName = CString("Saved.map");
    ASSERT_TRUE(SaveSlotFile(1));
    g_nextMapName = CString("Other.map");
    g_saveSlotCursor = 1;
    RunMenu(RunLoadMenu, Answer("select", "Z") + Answer("select", "Z"));
    EXPECT_EQ(ended_, 'L');
    EXPECT_EQ(std::string(g_nextMapName.text), "Saved.map");
}

// The load's question stays on the screen while a slot that changed since it was listed shows
// its box, and goes when the list comes back; a slot that loads leaves it there for the fade.
TEST_F(Slots, TheLoadQuestionStaysUpForTheBoxOfASlotThatChangedAndForALoad) {
    h.UseFlatMap(4, 4);
    // A skin of no key colour: every piece of a window shows.
    g_frameSkin.Create(128, 96);
    std::fill(g_frameSkin.pixels, g_frameSkin.pixels + 128 * 96, 0x406080u);
    g_frameSkin.colorKey = 0xFF00FF;
    // The menu runs at (2, 3): the question's frame, (3, 4) to (19, 10) in cells, passes the
    // list's right edge (cell 18) by one column of cells, over the map alone.
    const auto strip = [] {
        std::vector<uint32_t> pixels;
        for (int y = 4 * 16; y < 11 * 16; ++y)
            for (int x = 19 * 16; x < 20 * 16; ++x) pixels.push_back(g_screen->pixels[y * 640 + x]);
        return pixels;
    };
    struct Row {
        const char* name;
        std::function<void()> change;  // done to slot 0 once its question is up
        const char* box;               // the message of the box; null for none
        char ended;
    };
    const Row rows[] = {
        {"removed", [this] { fs::remove(Slot(0)); }, "ファイルを開けません。", 0},
        {"scrambled with another key",
         [this] {
             Bytes bytes = ReadBytes(Slot(0));
             for (uint8_t& b : bytes) b ^= 0x5A;
             WriteBytes(Slot(0), bytes);
         },
         "データファイルが壊れています。", 0},
        {"left as it was", [] {}, nullptr, 'L'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(SaveSlotFile(0));
        g_saveSlotCursor = 0;
        std::vector<std::string> events;
        std::vector<uint32_t> before, atBox, after;
        h.host.SetBoxSink([&](const std::string& line) {
            if (line.rfind("box ", 0) != 0) return;  // the sounds come this way too
            events.push_back(line);
            atBox = strip();
        });
        int selects = 0;
        const auto watch = [&](const std::string& line) {
            if (line.rfind("window select", 0) != 0) return;
            events.push_back(line);
            ++selects;
            if (selects == 1) before = strip();
            if (selects == 2) row.change();
            if (selects == 3) after = strip();
        };
        const std::string answer = row.box != nullptr ? "answer ok\n" : "";
        RunMenu(RunLoadMenu,
                Answer("select", "Z") + Answer("select", "Z") + answer + Answer("select", "X"),
                watch);
        h.host.SetBoxSink(nullptr);
        EXPECT_EQ(ended_, row.ended);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[1].rfind("window select \"データ0\"", 0), 0u) << events[1];
        if (row.box == nullptr) {
            // Loaded: no box, and the question still on the screen.
            EXPECT_EQ(events.size(), 2u) << ::testing::PrintToString(events);
            EXPECT_NE(strip(), before);
            continue;
        }
        // The question's box, over the question; then the list again without it.
        ASSERT_EQ(events.size(), 4u) << ::testing::PrintToString(events);
        EXPECT_NE(events[2].find(row.box), std::string::npos) << events[2];
        EXPECT_NE(events[2].find("Local0000.ks"), std::string::npos) << events[2];
        EXPECT_NE(atBox, before);
        EXPECT_EQ(events[3].rfind("window select", 0), 0u) << events[3];
        EXPECT_EQ(after, before);
    }
    g_frameSkin.Free();
}

std::string Sjis(const char* utf8) {
    std::string out;
    EXPECT_TRUE(kestu::Utf8ToCp932(utf8, out)) << utf8;
    return out;
}

// The texts of the lines of a window, newest first, each with its indent.
std::vector<std::pair<std::string, int32_t>> WindowLines(const CMessageWindow& window) {
    std::vector<std::pair<std::string, int32_t>> lines;
    for (const CTextLine* line = window.lines; line != nullptr; line = line->Older())
        lines.emplace_back(line->Text(), line->indent);
    return lines;
}

TEST_F(Slots, TheListShowsTheHeroAtItsLevelUnderTheMapIndentedFour) {
    h.UseFlatMap(4, 4);
    g_currentMap->name = CString("Field");
    h.Scenario().terms[9] = CString(Sjis("レベル").c_str());
    CChara* hero = h.Spawn(kWalker, 1, 1, 3, 1);
    ASSERT_TRUE(hero != nullptr);
    ASSERT_TRUE(RegisterChara(1, hero));
    h.Operate(hero);
    hero->messageName = CString(Sjis("勇者").c_str());
    ASSERT_TRUE(SaveSlotFile(0));
    g_currentChara = nullptr;
    ASSERT_TRUE(SaveSlotFile(1));

    const auto pushed = ListLines();
    const auto at = [&](const std::string& text) {
        for (size_t i = 0; i < pushed.size(); ++i)
            if (pushed[i].find(text) != std::string::npos) return int(i);
        return -1;
    };
    // Slot 0 names its hero and level; slot 1, saved without one, has no level line.
    const int hero0 = at("\"勇者 レベル1\"");
    ASSERT_GE(hero0, 0) << ::testing::PrintToString(pushed);
    EXPECT_LT(at("< 0>: "), hero0);
    EXPECT_LT(hero0, at("< 1>: "));
    for (int i = at("< 1>: "); i < at("< 2>: "); ++i)
        EXPECT_EQ(pushed[size_t(i)].find("レベル"), std::string::npos) << pushed[size_t(i)];

    CMessageWindow window;
    window.Init(0, 0, 15, 20, 3);
    ListSaveSlots(window);
    int32_t mapIndent = -1, levelIndent = -1, dateIndent = -1;
    for (const auto& [text, indent] : WindowLines(window)) {
        if (text == "Field" && mapIndent < 0) mapIndent = indent;
        if (text == Sjis("勇者 レベル1")) levelIndent = indent;
        if (text.find("01/02/03 04:05:06") != std::string::npos) dateIndent = indent;
    }
    EXPECT_EQ(mapIndent, 4) << ::testing::PrintToString(WindowLines(window));
    EXPECT_EQ(levelIndent, 4);
    EXPECT_GE(dateIndent, 0);
    EXPECT_NE(dateIndent, 4);
}

TEST_F(Slots, ALoadRestoresTheWorldAsSavedAndNothingTheSlotDoesNotHold) {
    MakeFightScenario(h.Scenario());  // groups 1 and 2 hostile to each other, 3 friendly to 1
    auto* herb = new CItemData;
    herb->id = 5;
    herb->name.Assign("herb");
    h.Scenario().itemList = herb;
    // Ground of height 3: the operated character stands at z 3, its figure is 2 high.
    h.UseFlatMap(6, 6, 3);
    CChara* a = h.Spawn(kWalker, 2, 4, 1, 2);
    CChara* b = h.Spawn(kWalker, 3, 1, 2, 1);
    CChara* c = h.Spawn(kFighter, 5, 5, 0, 4);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    ASSERT_TRUE(RegisterChara(1, a));
    ASSERT_TRUE(RegisterChara(2, b));
    ASSERT_TRUE(RegisterChara(3, c));
    h.Operate(a);
    ASSERT_EQ(a->z, 3);
    auto* party = new CParty("band");
    ASSERT_TRUE(AddParty(7, party));
    c->SetParty(party, true);
    a->SetParty(party, true);
    ASSERT_EQ(SetGroupRelation(1, 2, CGroupRelationNode::kFriendly, 0), 1);
    ASSERT_TRUE(InitItemBox(4, "chest", 20));
    FindItemBox(4)->AddItem(herb, 2);
    g_commonHotkeys[6].SetItem(herb);
    g_fixRenderDir = true;
    g_lightMode = 2;
    ASSERT_TRUE(SaveSlotFile(0));
    const Bytes saved = ReadBytes(Slot(0));

    // Not in a slot: the map and its edits, characters nobody registered, the menus' cursors,
    // script bitmaps; the load leaves them as they are or as the reset made them.
    // Another map of the same name (the header holds the name alone) with a stranger on it.
    const CString mapName = g_currentMap->name;
    h.UseFlatMap(5, 5, 1);
    g_currentMap->name = mapName;
    ASSERT_TRUE(h.Spawn(kWalker, 0, 0) != nullptr);
    ASSERT_TRUE(h.Spawn(kFighter, 1, 0) != nullptr);
    g_saveSlotCursor = 3;
    g_systemMenuCursor = 2;
    ASSERT_TRUE(g_script->RunFunction(CString("Picture")));  // a script bitmap
    ASSERT_TRUE(ScriptBitmap(1, false)->HasSize(8, 8));
    ASSERT_TRUE(SaveSlotFile(1));
    EXPECT_EQ(ReadBytes(Slot(1)), saved);
    // And what the load replaces.
    SetGroupRelation(1, 2, CGroupRelationNode::kHostile, 0);
    g_commonHotkeys[6].Clear();
    g_fixRenderDir = false;
    g_lightMode = 0;

    EXPECT_EQ(Load(0), 'L');
    EXPECT_TRUE(g_fixRenderDir);
    EXPECT_EQ(g_lightMode, 2);
    EXPECT_EQ(g_mapCharas, nullptr);
    EXPECT_EQ(g_currentMap->width, 0);
    EXPECT_EQ(g_saveSlotCursor, 3);
    EXPECT_EQ(g_systemMenuCursor, 2);
    EXPECT_TRUE(ScriptBitmap(1, false)->HasSize(8, 8));
    // The registered characters, each its own record.
    CChara* la = GetRegisteredChara(1);
    CChara* lb = GetRegisteredChara(2);
    CChara* lc = GetRegisteredChara(3);
    ASSERT_TRUE(la != nullptr && lb != nullptr && lc != nullptr);
    EXPECT_EQ(GetRegisteredChara(4), nullptr);
    EXPECT_EQ(la->level, 2);
    EXPECT_EQ(lc->level, 4);
    EXPECT_EQ(lb->x, 3);
    EXPECT_EQ(lb->dir, 2);
    // The operated one and the transit place from its cell, z and facing.
    EXPECT_EQ(g_currentChara, la);
    EXPECT_EQ(g_transitX, 2);
    EXPECT_EQ(g_transitY, 4);
    EXPECT_EQ(g_transitH, 3);
    EXPECT_EQ(g_transitDir, 1);
    // The party with its members in their order, linked to the loaded characters.
    CParty* lp = FindParty(7);
    ASSERT_TRUE(lp != nullptr);
    EXPECT_EQ(std::string(lp->name.text), "band");
    std::vector<CChara*> members;
    for (CCharaList* m = lp->members; m != nullptr; m = m->Next()) members.push_back(m->Chara());
    EXPECT_EQ(members, (std::vector<CChara*>{lc, la}));
    EXPECT_EQ(la->party, lp);
    EXPECT_EQ(lb->party, nullptr);
    // The groups as saved, not as the scenario has them.
    EXPECT_EQ(FindGroup(1)->RelationTo(FindGroup(2)), CGroupRelationNode::kFriendly);
    EXPECT_EQ(FindGroup(2)->RelationTo(FindGroup(1)), CGroupRelationNode::kHostile);
    // The box and the common hotkeys.
    ASSERT_TRUE(FindItemBox(4) != nullptr);
    EXPECT_EQ(FindItemBox(4)->CountItem(herb), 2);
    EXPECT_EQ(FindItemBox(4)->capacity, 20);
    EXPECT_EQ(g_commonHotkeys[6].kind, CHotkeySlot::kItem);
    EXPECT_EQ(g_commonHotkeys[6].record, herb);
    EXPECT_EQ(g_commonHotkeys[5].kind, CHotkeySlot::kEmpty);
}

TEST_F(Slots, BothSlotMenusOpenOnTheSlotChosenLastInEither) {
    h.UseFlatMap(4, 4);
    g_saveSlotCursor = 0;
    // The save menu: two down to the empty slot 2, saved at once.
    RunMenu(RunSaveMenu, "on \"window select\" up Z\n+2 tap DOWN\n+3 tap DOWN\n+3 tap Z\n" +
                             Answer("message", "Z"));
    ASSERT_TRUE(fs::exists(Slot(2)));
    EXPECT_EQ(g_saveSlotCursor, 2);
    // The load menu opens on it: Z asks about "データ2"; both cancelled. Then one up to the
    // empty slot 1, refused.
    auto lines = RunMenu(RunLoadMenu, Answer("select", "Z") + Answer("select", "X") +
                                          "on \"window select\" up Z\n+2 tap UP\n+3 tap Z\n" +
                                          Answer("message", "Z") + Answer("select", "X"));
    EXPECT_TRUE(Has(lines, "\"データ2\"")) << ::testing::PrintToString(lines);
    EXPECT_EQ(g_saveSlotCursor, 1);
    // The save menu opens on slot 1: saved at once.
    RunMenu(RunSaveMenu, Answer("select", "Z") + Answer("message", "Z"));
    EXPECT_TRUE(fs::exists(Slot(1)));
}

TEST_F(Slots, TheDoneWindowSitsOneCellInForAnEmptySlotAndTwoOverAnAskedOne) {
    h.UseFlatMap(4, 4);
    // A frame skin whose every pixel names its place, none the key.
    g_frameSkin.Create(128, 96);
    for (int sy = 0; sy < 96; ++sy)
        for (int sx = 0; sx < 128; ++sx)
            g_frameSkin.pixels[sy * 128 + sx] = uint32_t(sx) << 16 | uint32_t(sy) << 8 | 0x40;
    g_frameSkin.colorKey = 0xFF00FF;
    const auto skin = [](int sx, int sy) { return uint32_t(sx) << 16 | uint32_t(sy) << 8 | 0x40; };
    // The menu runs at (2, 3); the done window is 15 x 5 cells inside its frame.
    for (const bool asked : {false, true}) {
        const int k = asked ? 2 : 1;
        uint32_t topLeft = 0, bottomRight = 0;
        bool seen = false;
        const auto watch = [&](const std::string& line) {
            // The loop traces once the frame is on the screen.
            if (!seen && line.rfind("window message", 0) == 0) {
                seen = true;
                const int x = 16 * (2 + k), y = 16 * (3 + k);
                topLeft = g_screen->pixels[y * 640 + x];
                bottomRight = g_screen->pixels[(y + 16 * 7 - 1) * 640 + x + 16 * 17 - 1];
            }
        };
        g_saveSlotCursor = 0;
        const std::string schedule = Answer("select", "Z") +
                                     (asked ? Answer("select", "Z") : std::string()) +
                                     Answer("message", "Z");
        const auto lines = RunMenu(RunSaveMenu, schedule, watch);
        ASSERT_TRUE(seen) << asked << ::testing::PrintToString(lines);
        EXPECT_TRUE(Has(lines, "完了しました。")) << asked;
        // The frame's corner pieces at the window's first and last pixels.
        EXPECT_EQ(topLeft, skin(32, 0)) << asked;
        EXPECT_EQ(bottomRight, skin(79, 47)) << asked;
    }
    g_frameSkin.Free();
}

TEST_F(Slots, ALowerCaseSlotFileIsListedLoadedAndOverwrittenInPlace) {
    h.UseFlatMap(4, 4);
    g_nextMapName = CString("Lower.map");
    ASSERT_TRUE(SaveSlotFile(0));
    fs::rename(Slot(0), Folder() / "local0000.ks");
    EXPECT_TRUE(Has(ListLines(), "01/02/03 04:05:06"));
    g_nextMapName = CString("Other.map");
    EXPECT_EQ(Load(0), 'L');
    EXPECT_EQ(std::string(g_nextMapName.text), "Lower.map");
    g_nextMapName = CString("Again.map");
    ASSERT_TRUE(SaveSlotFile(0));
    std::vector<std::string> slots;
    for (const auto& entry : fs::directory_iterator(Folder())) {
        const std::string name = entry.path().filename().string();
        if (name.find("0000") != std::string::npos) slots.push_back(name);
    }
    EXPECT_EQ(slots, std::vector<std::string>{"local0000.ks"});
    EXPECT_EQ(Load(0), 'L');
    EXPECT_EQ(std::string(g_nextMapName.text), "Again.map");
}

TEST_F(Slots, AFolderInTheSlotsPlaceIsNoDataAndCannotBeSavedOver) {
    h.UseFlatMap(4, 4);
    fs::create_directory(Slot(1));
    EXPECT_TRUE(Has(ListLines(), "< 1>: NO DATA"));
    EXPECT_FALSE(SaveSlotFile(1));
    g_saveSlotCursor = 1;
    const auto lines =
        RunMenu(RunSaveMenu, Answer("select", "Z") + "answer ok\n" + Answer("select", "X"));
    EXPECT_FALSE(Has(lines, "完了しました。"));
    EXPECT_NE(LastBox().find(R"(\"Local0001.ks\"\nファイルを開けません。)"), std::string::npos)
        << LastBox();
    EXPECT_TRUE(fs::is_directory(Slot(1)));
}

TEST_F(Slots, AReadOnlyFolderCannotTakeASaveAndKeepsTheOldSlot) {
    h.UseFlatMap(4, 4);
    ASSERT_TRUE(SaveSlotFile(0));
    const Bytes old = ReadBytes(Slot(0));
    g_nextMapName = CString("Changed.map");
    fs::permissions(temp_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    fs::permissions(Folder(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The save menu in a child that runs as an unprivileged user: its answer is its status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        g_saveSlotCursor = 0;
        const auto lines = RunMenu(RunSaveMenu, Answer("select", "Z") + Answer("select", "Z") +
                                                    "answer ok\n" + Answer("select", "X"));
        const bool refused =
            !Has(lines, "完了しました。") &&
            LastBox().find(R"(\"Local0000.ks\"\nファイルを開けません。)") != std::string::npos;
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot run as an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(Slot(0)), old);
}

TEST_F(Slots, ATemporaryFileLeftByAKillIsNoSlotAndTheNextSaveReplacesIt) {
    h.UseFlatMap(4, 4);
    const fs::path leftover = Folder() / ".Local0002.ks.kestu-write";
    WriteBytes(leftover, Bytes(37, 0xAB));
    auto lines = ListLines();
    EXPECT_TRUE(Has(lines, "< 2>: NO DATA")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(Has(lines, "01/02/03")) << ::testing::PrintToString(lines);
    ASSERT_TRUE(SaveSlotFile(2));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(Has(ListLines(), "01/02/03 04:05:06"));
    EXPECT_EQ(Load(2), 'L');
}

TEST_F(Slots, AnotherKeyAForgedLengthOrADamagedRecordGiveTheDamagedMessage) {
    h.UseFlatMap(6, 6);
    CChara* hero = h.Spawn(kWalker, 2, 3, 1, 3);
    ASSERT_TRUE(hero != nullptr);
    ASSERT_TRUE(RegisterChara(1, hero));
    h.Operate(hero);
    hero->messageName = CString("Hero");
    ASSERT_TRUE(SaveSlotFile(0));
    const Bytes payload = Payload(0);
    // The record's message name: the last "Hero" of the payload (the header's comes first).
    const std::string text(payload.begin(), payload.end());
    const size_t name = text.rfind("Hero");
    ASSERT_TRUE(name != std::string::npos && name > text.find("Hero"));
    // Behind the version, date, time, map name, "Hero" and the level.
    const size_t nextMap = 4 + 13 + 13 + (4 + g_currentMap->name.length + 1) + 9 + 4;
    struct Row {
        const char* what;
        size_t word;      // the u32 made 0xFFFFFFF0, or npos for none
        const char* key;  // the key the file is scrambled with
        char ends;        // 0 refused before the reset, 'I' after it
    };
    const Row rows[] = {
        {"another key", std::string::npos, "SLOTSTEST02", 0},
        {"forged header string", 4 + 13 + 13, kKey, 'I'},
        {"forged next map string", nextMap, kKey, 'I'},
        {"damaged character record", name - 4, kKey, 'I'},
    };
    for (const Row& row : rows) {
        Bytes bytes = payload;
        if (row.word != std::string::npos)
            for (size_t i = 0; i < 4; ++i) bytes[row.word + i] = i == 0 ? 0xF0 : 0xFF;
        GetPathResolver().EnterProjectFolder();
        {
            CDataFile file;
            ASSERT_TRUE(file.Open(SaveSlotName(1).c_str(), true));
            ASSERT_TRUE(file.Write(bytes.data(), uint32_t(bytes.size())));
            ASSERT_TRUE(file.Scramble(row.key));
            ASSERT_TRUE(file.Close());
        }
        g_nextMapName = CString("Kept.map");
        const size_t boxes = h.host.BoxLines().size();
        EXPECT_EQ(Load(1), row.ends) << row.what;
        EXPECT_EQ(h.host.BoxLines().size(), boxes + 1) << row.what;
        EXPECT_NE(LastBox().find(R"(\"Local0001.ks\"\nデータファイルが壊れています。)"),
                  std::string::npos)
            << row.what << LastBox();
        if (row.ends == 0) {
            EXPECT_EQ(std::string(g_nextMapName.text), "Kept.map") << row.what;
        }
        // The list reads what it can and shows no level it did not read.
        const auto lines = ListLines();
        EXPECT_TRUE(Has(lines, row.ends == 0 ? "< 1>: NO DATA" : "< 1>: ")) << row.what;
    }
}

// The global save is written before every slot save and load, also a load that then fails.
TEST_F(Slots, TheGlobalSaveIsWrittenBeforeASlotSaveOrLoad) {
    h.UseFlatMap(4, 4);
    const fs::path global = Folder() / "Global.ks";
    fs::remove(global);
    EXPECT_EQ(Load(3), 0);  // an empty slot
    EXPECT_TRUE(fs::exists(global));
    fs::remove(global);
    g_saveSlotCursor = 2;
    RunMenu(RunSaveMenu, Answer("select", "Z") + Answer("message", "Z"));
    EXPECT_TRUE(fs::exists(Slot(2)));
    EXPECT_TRUE(fs::exists(global));
}

// An operated id that names no registered character: a slot without an operated character.
TEST_F(Slots, AnOperatedIdOfNobodyLoadsWithNoOperatedCharacter) {
    h.UseFlatMap(6, 6);
    CChara* hero = h.Spawn(kWalker, 2, 3, 1, 3);
    ASSERT_TRUE(hero != nullptr);
    ASSERT_TRUE(RegisterChara(1, hero));
    h.Operate(hero);
    ASSERT_TRUE(SaveSlotFile(0));
    Bytes payload = Payload(0);
    // The id stands before the ten hotkey slots and the variable section.
    const size_t id = payload.size() - VariableSection().size() - 10 * 8 - 4;
    ASSERT_EQ(payload[id], 1);
    payload[id] = 99;
    GetPathResolver().EnterProjectFolder();
    {
        CDataFile file;
        ASSERT_TRUE(file.Open(SaveSlotName(0).c_str(), true));
        ASSERT_TRUE(file.Write(payload.data(), uint32_t(payload.size())));
        ASSERT_TRUE(file.Scramble(kKey));
        ASSERT_TRUE(file.Close());
    }
    g_transitX = g_transitY = g_transitH = g_transitDir = 5;
    EXPECT_EQ(Load(0), 'L');
    EXPECT_EQ(g_currentChara, nullptr);
    EXPECT_TRUE(GetRegisteredChara(1) != nullptr);
    EXPECT_EQ(g_transitX, 0);
    EXPECT_EQ(g_transitY, 0);
    EXPECT_EQ(g_transitH, 0);
    EXPECT_EQ(g_transitDir, 0);
}

// The list opens a slot as the load does: one that does not unscramble is no data there, and
// the menu refuses it and stays.
TEST_F(Slots, TheLoadMenuListsADamagedSlotAsNoDataAndStays) {
    h.UseFlatMap(4, 4);
    ASSERT_TRUE(SaveSlotFile(0));
    Bytes noise = ReadBytes(Slot(0));
    for (size_t i = 8; i < noise.size(); i += 7) noise[i] ^= 0x5A;
    WriteBytes(Slot(0), noise);
    g_saveSlotCursor = 0;
    g_nextMapName = CString("Kept.map");
    // The list, the refusal, the list again: cancelled.
    const auto lines = RunMenu(
        RunLoadMenu, Answer("select", "Z") + Answer("message", "Z") + Answer("select", "X"));
    EXPECT_EQ(ended_, 0);
    EXPECT_TRUE(Has(lines, "< 0>: NO DATA")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "ファイルがありません。")) << ::testing::PrintToString(lines);
    int lists = 0;
    for (const std::string& line : lines) lists += line.rfind("window select", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lists, 2) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::string(g_nextMapName.text), "Kept.map");
    EXPECT_EQ(ReadBytes(Slot(0)), noise);
}

}  // namespace
