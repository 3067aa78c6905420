// The writer's "scripts" section: the tree it writes as the player reads it, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/TextCodec.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/ScriptsSection.h"
#include "tools/pack/TempFolder.h"

namespace fs = std::filesystem;
using namespace kestu::pack;

namespace {

// "鍵" (key) in CP932.
const std::string kKey = "\x8C\xAE";

void WriteHostFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Reads "DATA\Script.dat" of `project` as the player does: the envelope under `key`, the
// version, the tree.
bool ReadTree(const fs::path& project, const char* key, CScriptFolder& root) {
    GetPathResolver().SetProjectFolder(project.string());
    CDataFile file;
    uint32_t version = 0;
    return file.Open("DATA\\Script.dat", false) && file.Unscramble(key) && file.Read32(version) &&
           version == kScriptDataVersion && LoadScriptTree(&root, file) && file.Remaining() == 0;
}

const CScriptSource* Source(const CSourceTreeFolder* folder, int index) {
    const CRecord* node = folder->firstSource;
    while (node != nullptr && index-- > 0) node = node->next;
    return static_cast<const CScriptSource*>(node);
}

std::string Text(const CScriptSource* source) {
    return std::string(source->text.get(), size_t(source->textLength));
}

}  // namespace

TEST(ScriptsSection, JsonTreeReadsBackWithTheScenarioKey) {
    TempFolder temp;
    WriteHostFile(temp.Path() / "src/Main.txt", "void Main() { /* 始まり */ }\n");
    WriteHostFile(temp.Path() / "d.json", R"({
        "scenario": { "scenarioKey": "鍵" },
        "scripts": {
            "folders": [
                { "name": "Map", "folders": [ { "name": "空" } ],
                  "sources": [ { "name": "Town.txt", "text": "int g; // 町" },
                               { "name": "Empty.txt", "text": "" } ] },
                { "name": "Lib" }
            ],
            "sources": [ { "name": "Main.txt", "file": "src/Main.txt" } ]
        }
    })");
    std::vector<std::string> errors;
    ASSERT_TRUE(PackDescription(temp.Path() / "d.json", temp.Path() / "game", errors))
        << Joined(errors);

    CScriptFolder root(nullptr, "");
    ASSERT_TRUE(ReadTree(temp.Path() / "game", kKey.c_str(), root));
    EXPECT_STREQ(root.name.text, "Script");
    EXPECT_STREQ(root.path.text, "Script");
    auto* map = static_cast<CScriptFolder*>(root.firstFolder);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->path.text, "Script\\Map");
    auto* blank = static_cast<CScriptFolder*>(map->firstFolder);
    ASSERT_NE(blank, nullptr);
    EXPECT_STREQ(blank->path.text, "Script\\Map\\\x8B\xF3");  // 空
    EXPECT_EQ(blank->firstSource, nullptr);
    auto* lib = static_cast<CScriptFolder*>(map->next);
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->path.text, "Script\\Lib");
    EXPECT_EQ(lib->next, nullptr);

    ASSERT_NE(Source(map, 0), nullptr);
    EXPECT_STREQ(Source(map, 0)->name.text, "Town.txt");
    EXPECT_EQ(Text(Source(map, 0)), "int g; // \x92\xAC");  // 町 in CP932
    ASSERT_NE(Source(map, 1), nullptr);
    EXPECT_EQ(Source(map, 1)->textLength, 0);
    EXPECT_STREQ(Source(map, 1)->text.get(), "");
    ASSERT_NE(Source(&root, 0), nullptr);
    EXPECT_STREQ(Source(&root, 0)->GetFullPath().text, "Script\\Main.txt");
    EXPECT_EQ(Text(Source(&root, 0)), "void Main() { /* \x8En\x82\xDC\x82\xE8 */ }\n");
    EXPECT_EQ(Source(&root, 1), nullptr);

    // Enveloped for real: another key does not open it.
    CScriptFolder other(nullptr, "");
    EXPECT_FALSE(ReadTree(temp.Path() / "game", "another key", other));
}

TEST(ScriptsSection, TreeFromCodeKeepsOrderAndBytes) {
    TempFolder temp;
    Project project;
    project.Get<ScenarioSection>().root->scenarioKey.Assign(kKey.c_str());
    auto& scripts = project.Get<ScriptsSection>();
    scripts.root.name = "Root";
    // A text holding every byte value, and many siblings: order and bytes survive.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    scripts.root.sources.push_back({"All.txt", all});
    for (int i = 0; i < 500; ++i)
        scripts.root.sources.push_back({std::string("S").append(std::to_string(i)), ""});
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(temp.Path() / "game", errors)) << Joined(errors);

    CScriptFolder root(nullptr, "");
    ASSERT_TRUE(ReadTree(temp.Path() / "game", kKey.c_str(), root));
    EXPECT_STREQ(root.path.text, "Root");
    EXPECT_EQ(Text(Source(&root, 0)), all);
    EXPECT_STREQ(Source(&root, 1)->name.text, "S0");
    EXPECT_STREQ(Source(&root, 500)->name.text, "S499");
    EXPECT_EQ(Source(&root, 501), nullptr);
}

// A Shift-JIS source as an authoring kit writes it: trail bytes 0x5C ("ソ" 83 5C, "表" 95 5C)
// that a byte-wise reader would take as '\', half-width katakana ("ｱｲ" B1 B2), CRLF line ends,
// and well-formed pairs no conversion maps (85 40 is unassigned, F0 40 a user-defined
// character), so no round trip through UTF-8 could store it unchanged.
const std::string kCp932Source =
    "// \x83\x5C\x95\x5C \xB1\xB2\r\n"
    "string s = \"\x83\x5C\"; // \x85\x40\xF0\x40\r\n";

TEST(ScriptsSection, Cp932SourcesAreStoredByteForByte) {
    std::string unused;
    ASSERT_FALSE(kestu::Cp932ToUtf8(kCp932Source, unused));  // the fixture is beyond a round trip
    TempFolder temp;
    WriteHostFile(temp.Path() / "sjis.txt", kCp932Source);
    WriteHostFile(temp.Path() / "utf8.txt", "// 町\n");
    // Per source: the default is UTF-8, a source's own field says otherwise.
    WriteHostFile(temp.Path() / "own.json", R"({
        "scenario": { "scenarioKey": "k" },
        "scripts": { "sources": [ { "name": "S.txt", "file": "sjis.txt", "encoding": "cp932" },
                                  { "name": "U.txt", "file": "utf8.txt" },
                                  { "name": "I.txt", "text": "町", "encoding": "utf-8" } ] }
    })");
    // The section's default reaches the sources of every folder; a source's own field and an
    // inline text keep to UTF-8.
    WriteHostFile(temp.Path() / "section.json", R"({
        "scenario": { "scenarioKey": "k" },
        "scripts": { "encoding": "cp932",
                     "folders": [ { "name": "Sub",
                                    "sources": [ { "name": "S.txt", "file": "sjis.txt" } ] } ],
                     "sources": [ { "name": "U.txt", "file": "utf8.txt", "encoding": "utf-8" },
                                  { "name": "I.txt", "text": "町" } ] }
    })");
    const std::string town = "// \x92\xAC\n";  // 町 in CP932
    {
        std::vector<std::string> errors;
        ASSERT_TRUE(PackDescription(temp.Path() / "own.json", temp.Path() / "own", errors))
            << Joined(errors);
        CScriptFolder root(nullptr, "");
        ASSERT_TRUE(ReadTree(temp.Path() / "own", "k", root));
        ASSERT_NE(Source(&root, 2), nullptr);
        EXPECT_EQ(Text(Source(&root, 0)), kCp932Source);
        EXPECT_EQ(Text(Source(&root, 1)), town);
        EXPECT_EQ(Text(Source(&root, 2)), "\x92\xAC");
    }
    {
        std::vector<std::string> errors;
        ASSERT_TRUE(PackDescription(temp.Path() / "section.json", temp.Path() / "section", errors))
            << Joined(errors);
        CScriptFolder root(nullptr, "");
        ASSERT_TRUE(ReadTree(temp.Path() / "section", "k", root));
        ASSERT_NE(root.firstFolder, nullptr);
        ASSERT_NE(Source(root.firstFolder, 0), nullptr);
        EXPECT_EQ(Text(Source(root.firstFolder, 0)), kCp932Source);
        ASSERT_NE(Source(&root, 1), nullptr);
        EXPECT_EQ(Text(Source(&root, 0)), town);
        EXPECT_EQ(Text(Source(&root, 1)), "\x92\xAC");
    }
}

// Each description has one fault in the encoding of a source, named by its JSON path, the file
// and, for a broken file, the line and column of the byte; nothing is written.
TEST(ScriptsSection, BadEncodingsNameThePathAndThePlace) {
    struct Case {
        std::string bytes;    // the file "f.txt"
        std::string scripts;  // the value of "scripts"
        std::string message;  // a part of the one message expected
    };
    const std::string cp932 =
        R"({"sources": [{"name": "a", "file": "f.txt", "encoding": "cp932"}]})";
    const std::string broken =
        "scripts.sources[0].file: is not well-formed Shift-JIS (CP932): f.txt, ";
    const Case cases[] = {
        // Well-formed CP932 but no UTF-8: refused without the field, as ever.
        {kCp932Source, R"({"sources": [{"name": "a", "file": "f.txt"}]})",
         "scripts.sources[0].file: is not UTF-8 text that Shift-JIS (CP932) can hold: f.txt"},
        {"ab\r\n\x83\x5C\n  \x83", cp932,
         broken + "line 3, column 3 (both from 1; the column counts bytes): the lead byte 0x83 "
                  "ends the file without its trail byte"},
        {"x\n\xB1\x95\x7F\n", cp932,
         broken + "line 2, column 2 (both from 1; the column counts bytes): the lead byte 0x95 is "
                  "followed by 0x7F, which is no trail byte"},
        // A lead byte before a line end: the pair is placed at its lead byte, on its own line.
        {"\x83\n", cp932,
         broken + "line 1, column 1 (both from 1; the column counts bytes): the lead byte 0x83 is "
                  "followed by 0x0A"},
        {"\x83\x5C\xE0\x3F", cp932,
         broken + "line 1, column 3 (both from 1; the column counts bytes): the lead byte 0xE0 is "
                  "followed by 0x3F"},
        {"\x83", cp932, broken + "line 1, column 1 "},
        {"a\x80", cp932,
         broken + "line 1, column 2 (both from 1; the column counts bytes): the byte 0x80 is "
                  "neither a character nor a lead byte"},
        {"\n\n\xA0", cp932,
         broken +
             "line 3, column 1 (both from 1; the column counts bytes): the byte 0xA0 is neither"},
        {"\xFD", cp932,
         broken +
             "line 1, column 1 (both from 1; the column counts bytes): the byte 0xFD is neither"},
        {"\xFF", cp932,
         broken +
             "line 1, column 1 (both from 1; the column counts bytes): the byte 0xFF is neither"},
        // The section's default is judged as a source's own field.
        {"\xFF", R"({"encoding": "cp932", "sources": [{"name": "a", "file": "f.txt"}]})",
         broken + "line 1, column 1"},
        {"", R"({"sources": [{"name": "a", "file": "f.txt", "encoding": "shift_jis"}]})",
         "scripts.sources[0].encoding: names no encoding the writer knows: \"shift_jis\""},
        // Sources relying on an unknown default are not judged by a guess: one fault only.
        {kCp932Source, R"({"encoding": "CP932", "sources": [{"name": "a", "file": "f.txt"}]})",
         "scripts.encoding: names no encoding the writer knows: \"CP932\""},
        {"", R"({"sources": [{"name": "a", "file": "f.txt", "encoding": 932}]})",
         "scripts.sources[0].encoding: must be a text"},
        {"", R"({"sources": [{"name": "a", "text": "", "encoding": "cp932"}]})",
         "scripts.sources[0].encoding: \"cp932\" is for a \"file\""},
        {"", R"({"folders": [{"name": "d", "encoding": "cp932"}]})",
         "scripts.folders[0].encoding: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempFolder temp;
        WriteHostFile(temp.Path() / "f.txt", c.bytes);
        WriteHostFile(temp.Path() / "d.json",
                      R"({"scenario": {"scenarioKey": "k"}, "scripts": )" + c.scripts + "}");
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_FALSE(fs::exists(temp.Path() / "out"));
    }
}

// Each description has one fault, named by its JSON path; nothing is written.
TEST(ScriptsSection, BadTreesNameThePathAndWriteNothing) {
    struct Case {
        std::string scripts;  // the value of "scripts"
        const char* message;  // a part of the one message expected
    };
    std::string deep = R"({"name": "d"})";
    for (int i = 0; i < kMaxScriptFolderDepth; ++i)
        deep = R"({"name": "d", "folders": [)" + deep + "]}";
    // One level less is still read by the player.
    std::string deepest = R"({"name": "d"})";
    for (int i = 1; i < kMaxScriptFolderDepth; ++i)
        deepest = R"({"name": "d", "folders": [)" + deepest + "]}";
    const Case cases[] = {
        {R"([])", "scripts: must be an object"},
        {R"({"name": ""})", "scripts.name: must not be empty"},
        {R"({"folders": [{"name": ""}]})", "scripts.folders[0].name: must not be empty"},
        {R"({"folders": [{}]})", "scripts.folders[0].name: missing"},
        {R"({"folders": [{"name": "a", "sources": [{"name": "", "text": ""}]}]})",
         "scripts.folders[0].sources[0].name: must not be empty"},
        {R"({"sources": [{"name": "a\u0000b", "text": ""}]})",
         "scripts.sources[0].name: must not hold a NUL"},
        {R"({"sources": [{"name": "a"}]})", "scripts.sources[0]: needs its text"},
        {R"({"sources": [{"name": "a", "text": "", "file": "x"}]})",
         "scripts.sources[0]: has both"},
        {R"({"sources": [{"name": "a", "text": "♫"}]})",
         "scripts.sources[0].text: holds a character"},
        {R"({"sources": [{"name": "a", "file": "missing.txt"}]})",
         "scripts.sources[0].file: cannot read"},
        {R"({"sources": [{"name": "a", "file": "bad.txt"}]})",
         "scripts.sources[0].file: is not UTF-8 text"},
        {R"({"sources": {}})", "scripts.sources: must be a list"},
        {R"({"folders": [{"name": "a", "files": []}]})", "scripts.folders[0].files: unknown field"},
        {R"({"folders": [)" + deep + "]}", "].folders: nests folders deeper than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempFolder temp;
        WriteHostFile(temp.Path() / "bad.txt", "\xFF\xFE");
        WriteHostFile(temp.Path() / "d.json",
                      R"({"scenario": {"scenarioKey": "k"}, "scripts": )" + c.scripts + "}");
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_FALSE(fs::exists(temp.Path() / "out"));
    }
    {
        TempFolder temp;
        WriteHostFile(
            temp.Path() / "d.json",
            R"({"scenario": {"scenarioKey": "k"}, "scripts": {"folders": [)" + deepest + "]}}");
        std::vector<std::string> errors;
        ASSERT_TRUE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors))
            << Joined(errors);
        CScriptFolder root(nullptr, "");
        EXPECT_TRUE(ReadTree(temp.Path() / "out", "k", root));
    }
}

TEST(ScriptsSection, ProjectLevelFaultsStopTheWrite) {
    {  // no scenario, so no key
        TempFolder temp;
        WriteHostFile(temp.Path() / "d.json", R"({"scripts": {}})");
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        EXPECT_NE(Joined(errors).find("needs a \"scenario\" section"), std::string::npos)
            << Joined(errors);
        EXPECT_FALSE(fs::exists(temp.Path() / "out"));
    }
    {  // the same file given as a plain file too
        TempFolder temp;
        WriteHostFile(temp.Path() / "d.json", R"({"scenario": {"scenarioKey": "k"},
            "files": [{"path": "data/script.DAT", "text": ""}], "scripts": {}})");
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        EXPECT_NE(Joined(errors).find("scripts: names the same file as files[0].path"),
                  std::string::npos)
            << Joined(errors);
    }
    {  // a tree made in code with an unnamed source
        TempFolder temp;
        Project project;
        project.Get<ScenarioSection>().root->scenarioKey.Assign("k");
        project.Get<ScriptsSection>().root.folders.push_back({"Map", {}, {{"", "int a;"}}});
        std::vector<std::string> errors;
        EXPECT_FALSE(project.Write(temp.Path() / "out", errors));
        EXPECT_NE(Joined(errors).find("a source in \"Script\\Map\": must not be empty"),
                  std::string::npos)
            << Joined(errors);
        EXPECT_FALSE(fs::exists(temp.Path() / "out"));
    }
}
