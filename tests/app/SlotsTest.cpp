// The save slots on the world's play harness with the project's scripts loaded as the player
// loads them: the bytes of a slot, a save and load round trip, the slot list, a failed save
// and a damaged slot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "platform/Music.h"
#include "platform/PathResolver.h"
#include "platform/Random.h"
#include "platform/ShutDown.h"
#include "platform/Trace.h"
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
#include "world/map/Map.h"
#include "world/map/MapRender.h"
#include "world/map/View.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"
#include "world/ui/MessageWindow.h"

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
             "}\n"});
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
    // Runs a menu on the scheduled keys and keeps every trace line; a run that hangs fails.
    std::vector<std::string> RunMenu(void (*menu)(int, int), const std::string& schedule) {
        std::vector<std::string> lines;
        SetTraceSink([&](const std::string& line) {
            lines.push_back(line);
            h.host.NoteTraceLine(line);
        });
        h.host.SetLimits(20000, 200000, 600000);
        h.host.SetLimitHandler([](const std::string& which) { throw std::runtime_error(which); });
        std::string error;
        EXPECT_TRUE(h.host.LoadSchedule(schedule, error)) << error;
        ended_ = 0;
        try {
            menu(2, 3);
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

}  // namespace
