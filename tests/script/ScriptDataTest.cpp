// The script data file: its stored layout and text scramble, damaged input, and the whole load
// of a file the project writer made (read, compile in tree order, check).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"
#include "tools/pack/FilesSection.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/ScriptsSection.h"
#include "tools/pack/TempFolder.h"

namespace {

// Byte buffer for building stored data by hand. Each method appends to b, so the order of the
// calls is the layout that the loader reads back.
struct Bytes {
    std::vector<uint8_t> b;
    // Low byte first whatever the machine's own order, since it shifts rather than copies memory:
    // 203 becomes CB 00 00 00.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    // The length word leaves out the terminator, which is written all the same: "Map" takes 8
    // bytes, 03 00 00 00, three letters and 00.
    void Str(const std::string& s) {
        U32(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    // Like Str, but the characters are scrambled while the length and the final NUL stay plain.
    // "int g;" takes 4 + 6 + 1 = 11 bytes.
    void Text(const std::string& s) {
        U32(uint32_t(s.size()));
        // An empty text is its zero length alone, with no terminator after it.
        if (s.empty()) return;
        // The scramble works in place, so it gets a copy and the caller's string stays readable.
        std::string t = s;
        ScrambleScriptText(t.data(), uint32_t(t.size()));
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    }
};

// Root "Script" with "Map" holding "Town.txt", and "Main.txt" (empty) at the root; no version.
std::vector<uint8_t> SampleTree() {
    // A folder or source starts with a word saying whether a sibling follows it. A folder then has
    // its name, its path, a word for "subfolders follow" with those folders, and a word for
    // "sources follow" with those sources. A source has a name and a text but no path of its own.
    Bytes p;
    p.U32(0), p.Str("Script"), p.Str("Script");
    p.U32(1);
    p.U32(0), p.Str("Map"), p.Str("Script\\Map"), p.U32(0), p.U32(1);
    p.U32(0), p.Str("Town.txt"), p.Text("int g;");
    p.U32(1);
    p.U32(0), p.Str("Main.txt"), p.Text("");
    return p.b;
}

// Feeds bare tree bytes to the loader, with neither envelope nor version word. The file object
// dies on return, so whatever the tests then read from root has to be held by the tree itself.
bool Load(std::vector<uint8_t> bytes, CScriptFolder& root) {
    CDataFile file;
    file.OpenMemory(std::move(bytes));
    return LoadScriptTree(&root, file);
}

}  // namespace

// Scrambling XORs each byte with a value made from its position, so a second pass over the same
// bytes restores them.
TEST(ScriptDataTest, ScrambleIsItsOwnInverseAndDependsOnPosition) {
    std::string text = "aaaa";
    ScrambleScriptText(text.data(), 4);
    // Equal letters at neighbouring positions must come out different: 'a' (0x61) becomes 0xA5 at
    // index 0 and 0x07 at index 1.
    EXPECT_NE(text[0], text[1]);
    // The position counts from 1, so index 0 uses the multiplier itself. Its top byte is 0x9E,
    // 0x9E ^ 0x5A is 0xC4, and 0x61 ^ 0xC4 gives 0xA5.
    EXPECT_EQ(uint8_t(text[0]), uint8_t('a' ^ uint8_t((2654435761u >> 24) ^ 0x5A)));
    ScrambleScriptText(text.data(), 4);
    EXPECT_EQ(text, "aaaa");
}

// The root is made without a name and takes its name and path from the data.
TEST(ScriptDataTest, TreeLoadsNamesPathsAndTexts) {
    CScriptFolder root(nullptr, "");
    ASSERT_TRUE(Load(SampleTree(), root));
    EXPECT_STREQ(root.name.text, "Script");
    auto* map = static_cast<CScriptFolder*>(root.firstFolder);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->path.text, "Script\\Map");
    auto* town = static_cast<CScriptSource*>(map->firstSource);
    ASSERT_NE(town, nullptr);
    EXPECT_STREQ(town->text.get(), "int g;");
    // The stored source holds only "Town.txt"; the full path is put together from that name and
    // the folder's place in the tree.
    EXPECT_STREQ(town->GetFullPath().text, "Script\\Map\\Town.txt");
    auto* main = static_cast<CScriptSource*>(root.firstSource);
    ASSERT_NE(main, nullptr);
    // A zero length must still give a readable empty string rather than a null text, so code that
    // scans up to the NUL needs no special case.
    EXPECT_EQ(main->textLength, 0);
    EXPECT_STREQ(main->text.get(), "");
}

// Each proper prefix must be refused, from no bytes at all up to one byte short. The last cut
// falls inside the zero length word of Main.txt, because an empty text has no terminator.
TEST(ScriptDataTest, EveryTruncationFailsWithoutCrash) {
    const std::vector<uint8_t> whole = SampleTree();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // A fresh root for each cut, so nothing a failed load has already attached can affect the
        // next one.
        CScriptFolder root(nullptr, "");
        EXPECT_FALSE(Load(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), root))
            << "cut at " << cut;
    }
}

TEST(ScriptDataTest, DamagedShapesFail) {
    {  // a forged text length, larger than anything present
        Bytes p;
        p.U32(0), p.Str("S"), p.Str("S"), p.U32(0), p.U32(1);
        // No text follows this length. Adding 1 for the terminator in 32 bits would wrap it to 0,
        // so a bounds check done after such a sum would let it pass.
        p.U32(0), p.Str("a"), p.U32(0xFFFFFFFFu);
        CScriptFolder root(nullptr, "");
        EXPECT_FALSE(Load(p.b, root));
    }
    {  // 100,000 siblings load in a loop
        Bytes p;
        p.U32(0), p.Str("S"), p.Str("S"), p.U32(0), p.U32(1);
        // The leading word is 1 for the first 99,999 sources and 0 for the last. Recursing once
        // per sibling would take a stack frame for each, which is why the list has to be read in a
        // loop.
        for (int i = 0; i < 100000; ++i) p.U32(i + 1 < 100000 ? 1 : 0), p.Str("a"), p.U32(0);
        CScriptFolder root(nullptr, "");
        EXPECT_TRUE(Load(p.b, root));
    }
    {  // folders 1,000 deep are refused
        Bytes p;
        p.U32(0), p.Str("S"), p.Str("S");
        // Each round says "a subfolder follows" to the folder before it and then opens that
        // subfolder, which has no sibling of its own.
        for (int i = 0; i < 1000; ++i) p.U32(1), p.U32(0), p.Str("d"), p.Str("d");
        // The innermost folder needs two zero words and each one around it needs one more. These
        // pairs give more than that, so the refusal comes from the depth and not from data running
        // out.
        for (int i = 0; i <= 1000; ++i) p.U32(0), p.U32(0);
        CScriptFolder root(nullptr, "");
        EXPECT_FALSE(Load(p.b, root));
    }
}

namespace {

namespace fs = std::filesystem;
using kestu::pack::FilesSection;
using kestu::pack::Project;
using kestu::pack::ScenarioSection;
using kestu::pack::ScriptsSection;
using Tree = ScriptsSection::Folder;

// WriteScripts stores this as the scenario key and WritePayload seals with it by default; the
// tests pass the same key when they load.
const char kKey[] = "test key";

// Root "Script" with "Map" holding "Town.txt", and "Main.txt" at the root.
Tree TownAndMain(const std::string& town, const std::string& main) {
    // A Tree lists its name, its subfolders and then its sources as pairs of name and text. Paths
    // are not given here: the writer works them out and stores them.
    return Tree{"Script", {Tree{"Map", {}, {{"Town.txt", town}}}}, {{"Main.txt", main}}};
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

void WriteHostFile(const fs::path& file, std::string_view bytes) {
    // The stream does not create missing folders, so they have to exist before it opens the file.
    fs::create_directories(file.parent_path());
    // Binary mode keeps "\n" as one byte on every platform. The stream is a temporary, so the file
    // is flushed and closed when the statement ends.
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A module test over a project folder of its own, on the headless host whose box lines it
// keeps; variables and frames are torn down as the runtime tests do.
class ScriptDataFileTest : public ModuleTest {
protected:
    // Members are destroyed in reverse order: the scope that installs the host goes before the
    // host, and the folder on disk goes last.
    kestu::pack::TempFolder temp;
    kestu::HeadlessHost host;
    std::unique_ptr<kestu::ScopedHost> scopedHost;

    // One level below the temporary folder, so that a test can put a file next to the project and
    // check that it stays out of reach.
    fs::path Game() const { return temp.Path() / "game"; }

    void SetUp() override {
        // Comes before the base set-up, because a later reset would wipe any script memory taken
        // there.
        g_scriptMemory.Reset();
        ModuleTest::SetUp();
        // The sink drops each line as it arrives. The host still keeps them all, and the tests
        // read them back through BoxLines().
        host.SetBoxSink([](const std::string&) {});
        scopedHost = std::make_unique<kestu::ScopedHost>(host);
        fs::create_directories(Game());
        GetPathResolver().SetProjectFolder(Game().string());
    }
    void TearDown() override {
        // Frames and variables have their storage in script memory, so they are given up before
        // the final Reset empties it. The host stays installed until everything else is gone.
        DeleteCallFrames();
        module->FreeVariables();
        ModuleTest::TearDown();
        g_scriptMemory.Reset();
        scopedHost.reset();
    }

    // Writes the project: the scenario key kKey and the scripts' tree.
    void WriteScripts(const Tree& tree) {
        // Goes through the real project writer, so the tests that use this check writer and loader
        // against each other. A failed ASSERT leaves only this helper; the calling test carries
        // on.
        Project project;
        project.Get<ScenarioSection>().root->scenarioKey.Assign(kKey);
        project.Get<ScriptsSection>().root = tree;
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(Game(), errors)) << Joined(errors);
    }
    // Writes "DATA\Script.dat" with any payload; enveloped unless `key` is null.
    void WritePayload(const std::vector<uint8_t>& payload, const char* key = kKey) {
        // Skips the scripts section and stores the bytes as they are, which lets a test write
        // wrong versions, cut trees and forged lengths that the scripts section is not asked to
        // produce.
        Project project;
        auto& files = project.Get<FilesSection>();
        if (key != nullptr)
            files.AddEnveloped("DATA/Script.dat", key, payload);
        else
            files.Add("DATA/Script.dat", payload);
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(Game(), errors)) << Joined(errors);
    }
    // The unscrambled payload of the written file.
    std::vector<uint8_t> Payload() {
        CDataFile file;
        std::vector<uint8_t> bytes;
        // The size and the bytes are taken after unscrambling, so they cover the payload without
        // its envelope.
        EXPECT_TRUE(file.Open("DATA\\Script.dat", false) && file.Unscramble(kKey));
        bytes.resize(file.GetSize());
        // data() of an empty vector may be null, so an empty payload is not read at all.
        if (!bytes.empty()) {
            EXPECT_TRUE(file.Read(bytes.data(), uint32_t(bytes.size())));
        }
        return bytes;
    }
    // Walks the sibling list from the first source. It gives null for a null folder or an index
    // past the end, so a test can also use it to show that the list stops.
    CScriptSource* SourceAt(CSourceTreeFolder* folder, int index) {
        CRecord* node = folder != nullptr ? folder->firstSource : nullptr;
        while (node != nullptr && index-- > 0) node = node->next;
        return static_cast<CScriptSource*>(node);
    }
    int32_t GlobalInt(const char* name) {
        auto* v = module->FindVariable(CString(name));
        EXPECT_NE(v, nullptr) << name;
        // Reads the global's cell straight from script memory, past the access check. If the name
        // is not found, the EXPECT above has already failed, and -1 merely lets the test run on
        // without a null pointer.
        return v != nullptr ? g_scriptMemory.LoadUnchecked<int32_t>(v->CellAddress()) : -1;
    }
};

}  // namespace

// The same checks as on the hand-made tree, now through the writer, the envelope and the version
// word, with parent links added.
TEST_F(ScriptDataFileTest, WrittenTreeReadsBackWithNamesPathsAndTexts) {
    WriteScripts(Tree{"Script",
                      {Tree{"Map", {}, {{"Town.txt", "int g;\n"}, {"Blank.txt", ""}}}},
                      {{"Main.txt", "void main() {}"}}});
    ASSERT_TRUE(ReadScriptData(*module, kKey));
    EXPECT_TRUE(host.BoxLines().empty()) << Joined(host.BoxLines());
    CScriptFolder* root = module->root;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name.text, "Script");
    EXPECT_STREQ(root->path.text, "Script");
    auto* map = static_cast<CScriptFolder*>(root->firstFolder);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->parent, root);
    EXPECT_STREQ(map->path.text, "Script\\Map");
    ASSERT_NE(SourceAt(map, 0), nullptr);
    EXPECT_STREQ(SourceAt(map, 0)->GetFullPath().text, "Script\\Map\\Town.txt");
    EXPECT_STREQ(SourceAt(map, 0)->text.get(), "int g;\n");
    ASSERT_NE(SourceAt(map, 1), nullptr);
    EXPECT_STREQ(SourceAt(map, 1)->name.text, "Blank.txt");
    EXPECT_EQ(SourceAt(map, 1)->textLength, 0);
    // Asserted on its own because EXPECT_STREQ would also accept a comparison with null as a mere
    // mismatch; here the empty text must exist.
    ASSERT_NE(SourceAt(map, 1)->text, nullptr);
    EXPECT_STREQ(SourceAt(map, 1)->text.get(), "");
    ASSERT_NE(SourceAt(root, 0), nullptr);
    EXPECT_EQ(SourceAt(root, 0)->parent, root);
    EXPECT_STREQ(SourceAt(root, 0)->text.get(), "void main() {}");
    // Asking for one source past the last must give null, which shows that the list ends there.
    EXPECT_EQ(SourceAt(root, 1), nullptr);
}

// The stored layout, with every scrambled byte computed from the formula here rather than by
// the code under test.
TEST_F(ScriptDataFileTest, PayloadIsTheStoredLayoutByteForByte) {
    const std::string town = "int t;", main = "void main() { t = 1; }";
    WriteScripts(TownAndMain(town, main));
    // Writes the length, the scrambled characters and a plain NUL. Both texts used here are
    // non-empty, so the short form of an empty text does not arise.
    auto scrambled = [](Bytes& out, const std::string& text) {
        out.U32(uint32_t(text.size()));
        for (uint32_t i = 0; i < text.size(); ++i)
            out.b.push_back(uint8_t(text[i]) ^ uint8_t(((i + 1) * 2654435761u) >> 24) ^ 0x5A);
        out.b.push_back(0);
    };
    Bytes e;
    // The version word stands once, before the root folder: 203 is 0xCB.
    e.b = {0xCB, 0x00, 0x00, 0x00};  // version 203
    e.U32(0), e.Str("Script"), e.Str("Script"), e.U32(1);
    e.U32(0), e.Str("Map"), e.Str("Script\\Map"), e.U32(0), e.U32(1);
    e.U32(0), e.Str("Town.txt"), scrambled(e, town);
    e.U32(1);
    e.U32(0), e.Str("Main.txt"), scrambled(e, main);
    EXPECT_EQ(Payload(), e.b);
}

// Town.txt (in a subfolder) is compiled before Main.txt (at the root): Main's second
// definition of g is the one refused, naming Town's full path.
TEST_F(ScriptDataFileTest, CompilesDepthFirstAndNamesTheEarlierSourceOfAClash) {
    WriteScripts(TownAndMain("int g;\n", "int h;\nint g;\n"));
    // A source that fails to compile does not fail the load: the result is true and the error is
    // found in the log.
    ASSERT_TRUE(LoadScriptData(*module, kKey, &log));
    const std::vector<CompileRecord> records = Records();
    ASSERT_EQ(records.size(), 1u) << log.bytes;
    EXPECT_EQ(records[0].code, "Error1007");
    EXPECT_EQ(records[0].file, "Script\\Main.txt");
    // The line counts from 1 within the source: "int g;" is the second line of Main.txt.
    EXPECT_EQ(records[0].line, 2);
    EXPECT_NE(records[0].text.find("'g'"), std::string::npos) << records[0].text;
    EXPECT_NE(records[0].text.find("\"Script\\Map\\Town.txt\""), std::string::npos)
        << records[0].text;
    // The globals stand in order of definition, Town's g and then Main's h. The refused second g
    // adds no entry.
    ASSERT_NE(module->globals.head, nullptr);
    EXPECT_STREQ(module->globals.head->name.text, "g");
    ASSERT_NE(module->globals.head->next, nullptr);
    EXPECT_STREQ(module->globals.head->next->name.text, "h");
    EXPECT_EQ(module->globals.head->next->next, nullptr);
}

// Each row: what is on disk, and the message box it gives (none for success). Never a crash,
// and a failed load leaves no tree to compile.
TEST_F(ScriptDataFileTest, LoadFailuresAtFileLevel) {
    auto withVersion = [](uint32_t version, std::vector<uint8_t> tree) {
        Bytes p;
        p.U32(version);
        p.b.insert(p.b.end(), tree.begin(), tree.end());
        return p.b;
    };
    // One source whose stored length is `length` followed by `rest`.
    auto oneSource = [&](uint32_t length, const std::string& rest) {
        Bytes p;
        p.U32(0), p.Str("S"), p.Str("S"), p.U32(0), p.U32(1);
        p.U32(0), p.Str("a.txt"), p.U32(length);
        p.b.insert(p.b.end(), rest.begin(), rest.end());
        return withVersion(kScriptDataVersion, p.b);
    };
    const char* kCannotOpen = "\\\"Script.dat\\\": スクリプトを読み込めません。";
    const char* kNotScriptData =
        "\\\"Script.dat\\\": Kestu II スクリプトデータファイルではありません。";
    const char* kWrongVersion =
        "\\\"Script.dat\\\": スクリプトデータファイルのバージョンが違います。";
    std::string unscrambled = "ok!";
    // After this call the string holds the scrambled form of "ok!", in spite of its name, and the
    // loader's own pass turns it back.
    ScrambleScriptText(unscrambled.data(), 3);
    // The box line escapes the quotes of the text.
    struct Row {
        const char* what;
        std::function<void()> write;
        const char* message;  // null: loads
    };
    // The rows walk the checks from outside in: file, envelope, version, tree. Versions 202 and
    // 204 show that only the exact number passes. In the row claiming 10 characters, the explicit
    // count of 4 keeps the NUL in the string, so 4 bytes are present. With 3 characters and
    // nothing after them, the terminator is what is missing.
    const std::vector<Row> rows = {
        {"missing file", [] {}, kCannotOpen},
        {"another project's key", [&] { WritePayload(withVersion(203, SampleTree()), "other"); },
         kNotScriptData},
        {"no envelope", [&] { WritePayload(withVersion(203, SampleTree()), nullptr); },
         kNotScriptData},
        {"version 202", [&] { WritePayload(withVersion(202, SampleTree())); }, kWrongVersion},
        {"version 204", [&] { WritePayload(withVersion(204, SampleTree())); }, kWrongVersion},
        {"no version word",
         [&] {
             // Half of the four-byte version word.
             WritePayload({0xCB, 0x00});
         },
         kNotScriptData},
        {"nothing after the version", [&] { WritePayload(withVersion(203, {})); }, kNotScriptData},
        {"tree cut short",
         [&] {
             std::vector<uint8_t> tree = SampleTree();
             // The tree ends with the four-byte zero length of Main.txt, so this leaves one byte
             // of it.
             tree.resize(tree.size() - 3);
             WritePayload(withVersion(203, tree));
         },
         kNotScriptData},
        {"n = 0xFFFFFFFF", [&] { WritePayload(oneSource(0xFFFFFFFFu, "abc")); }, kNotScriptData},
        {"n larger than the rest", [&] { WritePayload(oneSource(10, std::string("abc\0", 4))); },
         kNotScriptData},
        {"text without its NUL", [&] { WritePayload(oneSource(3, unscrambled)); }, kNotScriptData},
        {"a text's last byte not NUL: forced",
         [&] { WritePayload(oneSource(3, unscrambled + "x")); }, nullptr},
        {"the sample tree", [&] { WritePayload(withVersion(203, SampleTree())); }, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows share one project folder, so the file of the row before is removed; otherwise
        // "missing file" could find one.
        fs::remove_all(Game() / "DATA");
        row.write();
        // The host's list grows over all the rows, so the count taken here marks where this row's
        // lines begin.
        const size_t boxes = host.BoxLines().size();
        const bool loaded = ReadScriptData(*module, kKey);
        EXPECT_EQ(loaded, row.message == nullptr);
        const std::vector<std::string> lines(host.BoxLines().begin() + long(boxes),
                                             host.BoxLines().end());
        if (row.message == nullptr) {
            EXPECT_TRUE(lines.empty()) << Joined(lines);
            ASSERT_NE(module->root, nullptr);
            CScriptFolder* root = module->root;
            EXPECT_TRUE(root->firstSource != nullptr || root->firstFolder != nullptr);
        } else {
            // One failure gives one box: a second message on the way out would fail here.
            ASSERT_EQ(lines.size(), 1u) << Joined(lines);
            EXPECT_NE(lines[0].find(row.message), std::string::npos) << lines[0];
        }
        // This extra check is tied to the word "forced" in the row's name, so keep the word when
        // renaming the row. The stored last byte 'x' is replaced by a NUL, and the text ends after
        // "ok!".
        if (std::string(row.what).find("forced") != std::string::npos) {
            ASSERT_NE(SourceAt(module->root, 0), nullptr);
            EXPECT_STREQ(SourceAt(module->root, 0)->text.get(), "ok!");
        }
    }
}

// Sources made without a text are read from their files, found through the path resolver
// from the current folder along their folder names; no folder is changed on the way and none
// outside the project is reached.
TEST_F(ScriptDataFileTest, SourcesWithoutTextAreReadThroughTheResolver) {
    WriteHostFile(Game() / "Top.txt", "int q;\n");
    // The names on disk differ in case from those given to the tree below ("Map", "plain.TXT"), so
    // the lookup has to ignore case.
    WriteHostFile(Game() / "map" / "Plain.txt", "int p;\n");
    WriteHostFile(Game() / "map" / "Empty.txt", "");
    WriteHostFile(temp.Path() / "Outside.txt", "int o;\n");
    CScriptFolder* map = module->root->AddFolder("Map");
    CScriptSource* plain = map->AddSource("plain.TXT");
    map->AddSource("Empty.txt");
    // The file does exist one level above the project, so Error0001 for it comes from the limit on
    // paths and not from a missing file.
    module->root->AddFolder("..")->AddSource("Outside.txt");
    module->root->AddSource("Top.txt");
    module->root->AddSource("Missing.txt");
    const std::string before = GetPathResolver().GetCurrentFolder();

    // Sources that cannot be read are logged, and the call still returns true.
    ASSERT_TRUE(CompileScriptTree(*module, &log));
    EXPECT_EQ(GetPathResolver().GetCurrentFolder(), before);
    std::vector<std::string> seen;
    for (const CompileRecord& r : Records())
        seen.push_back(r.file + " " + (r.code.empty() ? r.text : r.code));
    // Folders come before the root's own sources, each in the order they were added, and names
    // appear as given to the tree, not as spelled on disk.
    EXPECT_EQ(seen, (std::vector<std::string>{"S\\Map\\plain.TXT .\n", "S\\Map\\Empty.txt .\n",
                                              "S\\..\\Outside.txt Error0001", "S\\Top.txt .\n",
                                              "S\\Missing.txt Error0001"}));
    EXPECT_NE(module->FindVariable(CString("p")), nullptr);
    EXPECT_NE(module->FindVariable(CString("q")), nullptr);
    EXPECT_EQ(module->FindVariable(CString("o")), nullptr);
    // A plain file's text stays as read.
    ASSERT_NE(plain->text, nullptr);
    EXPECT_STREQ(plain->text.get(), "int p;\n");
}

// A global array's size is known only from its own check on: code checked before it (a
// static function) folds sizeof to one element, code checked after it to the whole array.
TEST_F(ScriptDataFileTest, SizeofOfAGlobalArrayFollowsTheCheckOrder) {
    // Both functions use the same expression on the same array and differ only in being static,
    // which decides whether they are checked before or after g.
    WriteScripts(Tree{"Script",
                      {},
                      {{"Main.txt",
                        "int g[10];\nint inStatic;\nint inGlobal;\n"
                        "static void StaticSize() { int n = sizeof(g); inStatic = n; }\n"
                        "void GlobalSize() { int n = sizeof(g); inGlobal = n; }\n"}}});
    ASSERT_TRUE(LoadScriptData(*module, kKey, &log));
    EXPECT_EQ(Codes(), "");
    module->InitVariables();
    CScriptSource* main = SourceAt(module->root, 0);
    ASSERT_NE(main, nullptr);
    // A static function is looked up together with its source; the global one is found by name
    // alone.
    CScriptFunction* inStatic = Function("StaticSize", main);
    CScriptFunction* inGlobal = Function("GlobalSize");
    ASSERT_NE(inStatic, nullptr);
    ASSERT_NE(inGlobal, nullptr);
    RunInNewFrame(inStatic);
    RunInNewFrame(inGlobal);
    // One int element is 4 bytes; the whole array is 10 * 4 = 40.
    EXPECT_EQ(GlobalInt("inStatic"), 4);
    EXPECT_EQ(GlobalInt("inGlobal"), 40);
}

// A leading comment never closed stops only its own source, whose text then stays as loaded; an
// empty source and one of blanks and comments compile to nothing.
TEST_F(ScriptDataFileTest, UnclosedCommentKeepsItsTextAndStopsOnlyItsSource) {
    WriteScripts(Tree{"Script",
                      {},
                      {{"Open.txt", "  /* never closed\nint a;"},
                       {"Empty.txt", ""},
                       {"Blank.txt", "  // nothing\n/* here */\n"},
                       {"Main.txt", "int b;\n"}}});
    ASSERT_TRUE(LoadScriptData(*module, kKey, &log));
    const std::vector<CompileRecord> records = Records();
    // Exactly one record shows both that the error is given once and that the two sources with
    // nothing to compile add none.
    ASSERT_EQ(records.size(), 1u) << log.bytes;
    EXPECT_EQ(records[0].code, "Error1058");
    EXPECT_EQ(records[0].file, "Script\\Open.txt");
    EXPECT_STREQ(SourceAt(module->root, 0)->text.get(), "  /* never closed\nint a;");
    // Nothing after the unclosed comment is compiled, while a later source still defines its
    // global.
    EXPECT_EQ(module->FindVariable(CString("a")), nullptr);
    EXPECT_NE(module->FindVariable(CString("b")), nullptr);
}
