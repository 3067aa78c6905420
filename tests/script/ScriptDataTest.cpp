// The script data file's tree reader: the stored layout, the text scramble and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void Str(const std::string& s) {
        U32(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    void Text(const std::string& s) {
        U32(uint32_t(s.size()));
        if (s.empty()) return;
        std::string t = s;
        ScrambleScriptText(t.data(), uint32_t(t.size()));
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    }
};

// Root "Script" with "Map" holding "Town.txt", and "Main.txt" (empty) at the root; no version.
std::vector<uint8_t> SampleTree() {
    Bytes p;
    p.U32(0), p.Str("Script"), p.Str("Script");
    p.U32(1);
    p.U32(0), p.Str("Map"), p.Str("Script\\Map"), p.U32(0), p.U32(1);
    p.U32(0), p.Str("Town.txt"), p.Text("int g;");
    p.U32(1);
    p.U32(0), p.Str("Main.txt"), p.Text("");
    return p.b;
}

bool Load(std::vector<uint8_t> bytes, CScriptFolder& root) {
    CDataFile file;
    file.OpenMemory(std::move(bytes));
    return LoadScriptTree(&root, file);
}

}  // namespace

TEST(ScriptDataTest, ScrambleIsItsOwnInverseAndDependsOnPosition) {
    std::string text = "aaaa";
    ScrambleScriptText(text.data(), 4);
    EXPECT_NE(text[0], text[1]);
    EXPECT_EQ(uint8_t(text[0]), uint8_t('a' ^ uint8_t((2654435761u >> 24) ^ 0x5A)));
    ScrambleScriptText(text.data(), 4);
    EXPECT_EQ(text, "aaaa");
}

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
    EXPECT_STREQ(town->GetFullPath().text, "Script\\Map\\Town.txt");
    auto* main = static_cast<CScriptSource*>(root.firstSource);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->textLength, 0);
    EXPECT_STREQ(main->text.get(), "");
}

TEST(ScriptDataTest, EveryTruncationFailsWithoutCrash) {
    const std::vector<uint8_t> whole = SampleTree();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        CScriptFolder root(nullptr, "");
        EXPECT_FALSE(Load(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), root))
            << "cut at " << cut;
    }
}

TEST(ScriptDataTest, DamagedShapesFail) {
    {  // a forged text length, larger than anything present
        Bytes p;
        p.U32(0), p.Str("S"), p.Str("S"), p.U32(0), p.U32(1);
        p.U32(0), p.Str("a"), p.U32(0xFFFFFFFFu);
        CScriptFolder root(nullptr, "");
        EXPECT_FALSE(Load(p.b, root));
    }
    {  // 100,000 siblings load in a loop
        Bytes p;
        p.U32(0), p.Str("S"), p.Str("S"), p.U32(0), p.U32(1);
        for (int i = 0; i < 100000; ++i) p.U32(i + 1 < 100000 ? 1 : 0), p.Str("a"), p.U32(0);
        CScriptFolder root(nullptr, "");
        EXPECT_TRUE(Load(p.b, root));
    }
    {  // folders 1,000 deep are refused
        Bytes p;
        p.U32(0), p.Str("S"), p.Str("S");
        for (int i = 0; i < 1000; ++i) p.U32(1), p.U32(0), p.Str("d"), p.Str("d");
        for (int i = 0; i <= 1000; ++i) p.U32(0), p.U32(0);
        CScriptFolder root(nullptr, "");
        EXPECT_FALSE(Load(p.b, root));
    }
}
