// The global save: missing, damaged and misfit files, the backup, atomic replacement, cut files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/GlobalSave.h"
#include "app/ProjectLoading.h"
#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/SavedVariables.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "tests/app/AppFixture.h"
#include "tools/pack/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char kKey[] = "TESTGAME01";
const char kScriptText[] =
    "globalsave int g_clear = 3;\n"
    "globalsave string g_name = \"init\";\n"
    "int g_plain = 1;\n"
    "void Progress() { g_clear = 42; g_name = \"Hero\"; g_plain = 2; }\n";

Bytes ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class GlobalSaveTest : public ::testing::Test {
protected:
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    kestu::pack::TempFolder temp_;
    CScenarioData scenario_;

    void SetUp() override {
        host_.SetBoxSink([](const std::string&) {});
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
        scenario_.scenarioKey = CString(kKey);
        g_scenarioData = &scenario_;
        g_scriptMemory.Reset();
        BuildScript("Main.txt");
        LoadGlobalSave();  // no file yet: also forgets any refusal of an earlier test
    }
    void TearDown() override {
        DropScript();
        g_scenarioData = nullptr;
        g_scriptMemory.Reset();
    }

    // A module with "Script\<source>" holding kScriptText, compiled and with fresh variables.
    void BuildScript(const char* source) {
        SetObjectRegistry(&g_scriptObjects);
        g_script = new CScript;
        g_script->root = new CScriptFolder(nullptr, "Script");
        CScriptSource* s = g_script->root->AddSource(source);
        s->SetText(kScriptText, int32_t(sizeof kScriptText - 1));
        CompileScriptTree(*g_script, nullptr);
        g_script->InitVariables();
    }
    void DropScript() {
        DeleteCallFrames();
        g_script->FreeVariables();
        delete g_script;
        g_script = nullptr;
        g_currentSource = nullptr;
        g_compilingScript = nullptr;
        DeleteScriptObjects();
    }
    // The reset of the game state as far as the variables go.
    void Reset() {
        g_script->FreeVariables();
        g_script->InitVariables();
        LoadGlobalSave();
    }

    int Clear() const { return Int("g_clear"); }
    int Plain() const { return Int("g_plain"); }
    int Int(const char* name) const {
        return g_scriptMemory.LoadUnchecked<int32_t>(
            g_script->FindVariable(CString(name))->CellAddress());
    }
    fs::path SaveFile() const { return temp_.Path() / "Global.ks"; }
    fs::path Backup() const { return temp_.Path() / "Global.ks.bak"; }

    size_t Boxes() const { return host_.BoxLines().size(); }
    std::string LastBox() const { return host_.BoxLines().empty() ? "" : host_.BoxLines().back(); }
    // The box texts as the headless host prints them, quotes and line feeds escaped.
    void ExpectDamagedBox() const {
        EXPECT_NE(LastBox().find(R"(\"Global.ks\"\nデータファイルが壊れています。)"),
                  std::string::npos)
            << LastBox();
    }
    void ExpectCannotOpenBox(const char* name) const {
        const std::string text = std::string(R"(\")") + name + R"(\"\nファイルを開けません。)";
        EXPECT_NE(LastBox().find(text), std::string::npos) << LastBox();
    }
    // The progress of a game, written to the global save.
    Bytes SaveProgress() {
        EXPECT_TRUE(g_script->RunFunction(CString("Progress")));
        SaveGlobalSave();
        return ReadBytes(SaveFile());
    }
};

TEST_F(GlobalSaveTest, MissingFileChangesNothingAndASaveLoadsBack) {
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(Clear(), 3);
    const Bytes file = SaveProgress();
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_FALSE(fs::exists(Backup()));

    // The version word, then the globalsave section, under the scenario key.
    Bytes payload;
    ASSERT_TRUE(CDataFile::UnscrambleBytes(file.data(), file.size(), kKey, payload));
    ASSERT_GE(payload.size(), 4u);
    EXPECT_EQ(payload[0] | payload[1] << 8 | payload[2] << 16 | payload[3] << 24, 203);
    const std::string text(payload.begin(), payload.end());
    EXPECT_NE(text.find("CSCRIPT_GLOBALSCOPE"), std::string::npos);
    EXPECT_NE(text.find("Hero"), std::string::npos);

    Reset();
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(Clear(), 42);
    EXPECT_EQ(Plain(), 1);  // not saved: back to its initial value
}

// A file that is no envelope of the key, or that no longer fits the scripts, gives the message
// and fresh variables; the next save keeps it byte for byte as the backup, replacing an older
// one, and writes a new file that loads. Later saves leave the backup alone.
TEST_F(GlobalSaveTest, RefusedFileIsKeptAsTheBackup) {
    struct Case {
        const char* what;
        bool misfit;  // else damaged bytes
    };
    for (const Case c : {Case{"damaged", false}, Case{"misfit", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove(SaveFile());
        WriteBytes(Backup(), {'o', 'l', 'd'});
        Bytes old;
        if (c.misfit) {
            old = SaveProgress();
            DropScript();
            BuildScript("Renamed.txt");  // a game update renamed the source
        } else {
            old = {1, 2, 3, 4, 5, 6, 7, 8};
            WriteBytes(SaveFile(), old);
        }
        const size_t before = Boxes();
        Reset();
        ASSERT_EQ(Boxes(), before + 1);
        ExpectDamagedBox();
        EXPECT_EQ(Clear(), 3);
        EXPECT_EQ(ReadBytes(SaveFile()), old);  // a load never writes

        SaveProgress();
        EXPECT_EQ(Boxes(), before + 1);
        EXPECT_EQ(ReadBytes(Backup()), old);
        Reset();
        EXPECT_EQ(Boxes(), before + 1);
        EXPECT_EQ(Clear(), 42);

        fs::remove(Backup());
        SaveGlobalSave();
        EXPECT_FALSE(fs::exists(Backup()));
        if (c.misfit) {
            DropScript();
            BuildScript("Main.txt");
            LoadGlobalSave();  // the renamed scripts' file does not fit these: refused again
            fs::remove(SaveFile());
            LoadGlobalSave();
        }
    }
}

// A misfit found after some values were read: every variable starts again from its initial
// value, not only those read before the misfit.
TEST_F(GlobalSaveTest, MisfitRestartsEveryVariable) {
    SaveProgress();
    const Bytes stored = ReadBytes(SaveFile());
    Bytes payload;
    ASSERT_TRUE(CDataFile::UnscrambleBytes(stored.data(), stored.size(), kKey, payload));
    // Spoil the marker: the globals behind it are never read, those before are.
    const std::string text(payload.begin(), payload.end());
    const size_t marker = text.find("CSCRIPT_GLOBALSCOPE");
    ASSERT_NE(marker, std::string::npos);
    payload[marker] = 'X';
    WriteBytes(SaveFile(),
               CDataFile::ScrambleBytes(payload.data(), uint32_t(payload.size()), kKey));
    EXPECT_TRUE(g_script->RunFunction(CString("Progress")));
    EXPECT_EQ(Plain(), 2);
    Reset();
    ExpectDamagedBox();
    EXPECT_EQ(Clear(), 3);
    EXPECT_EQ(Plain(), 1);
}

TEST_F(GlobalSaveTest, FailedWriteKeepsTheOldFile) {
    const Bytes old = SaveProgress();
    for (AtomicWriter::Step step : {AtomicWriter::Step::Create, AtomicWriter::Step::Write,
                                    AtomicWriter::Step::Flush, AtomicWriter::Step::Rename}) {
        SCOPED_TRACE(int(step));
        const size_t before = Boxes();
        EXPECT_TRUE(g_script->RunFunction(CString("Progress")));
        AtomicWriter::FailNext(step);
        SaveGlobalSave();
        ASSERT_EQ(Boxes(), before + 1);
        ExpectCannotOpenBox("Global.ks");
        EXPECT_EQ(ReadBytes(SaveFile()), old);
        EXPECT_EQ(apptest::Snapshot(temp_.Path()).size(), 1u);  // no temporary left behind
    }
    AtomicWriter::FailNext(AtomicWriter::Step::None);
}

// Without its backup the refused file is not replaced.
TEST_F(GlobalSaveTest, FailedBackupKeepsTheRefusedFile) {
    const Bytes old = {9, 9, 9};
    WriteBytes(SaveFile(), old);
    Reset();
    ExpectDamagedBox();
    AtomicWriter::FailNext(AtomicWriter::Step::Rename);
    SaveGlobalSave();
    ExpectCannotOpenBox("Global.ks.bak");
    EXPECT_EQ(ReadBytes(SaveFile()), old);
    EXPECT_FALSE(fs::exists(Backup()));
    SaveGlobalSave();  // the next save tries again
    EXPECT_EQ(ReadBytes(Backup()), old);
    Reset();
    EXPECT_EQ(Clear(), 3);
    EXPECT_NE(ReadBytes(SaveFile()), old);
}

// A file cut anywhere fails the envelope: the damaged-file path, and nothing on disk changes.
TEST_F(GlobalSaveTest, CutAtEveryByteTakesTheDamagedPath) {
    const Bytes full = SaveProgress();
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        WriteBytes(SaveFile(), Bytes(full.begin(), full.begin() + long(cut)));
        const auto files = apptest::Snapshot(temp_.Path());
        const size_t before = Boxes();
        Reset();
        ASSERT_EQ(Boxes(), before + 1);
        ExpectDamagedBox();
        EXPECT_EQ(Clear(), 3);
        EXPECT_EQ(apptest::Snapshot(temp_.Path()), files);
    }
}

}  // namespace
