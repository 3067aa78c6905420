// The loaders: the map-file envelope and the system pictures, whose refusals change nothing;
// the whole built-in table as the script compiler sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/Config.h"
#include "app/Hooks.h"
#include "app/ProjectLoading.h"
#include "app/builtins/BuiltinTable.h"
#include "platform/DataFile.h"
#include "platform/FrameStep.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFunction.h"
#include "tests/app/AppFixture.h"
#include "tests/app/BuiltinFixture.h"
#include "tools/pack/TempFolder.h"
#include "world/rules/UseLog.h"
#include "world/ui/SystemResources.h"

namespace {

std::vector<std::string> g_calls;

class Loaders : public ::testing::Test {
protected:
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    kestu::pack::TempFolder temp_;
    AppHooks saved_ = g_appHooks;

    void SetUp() override {
        apptest::fs::create_directories(temp_.Path() / "MAP");
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
        g_calls.clear();
        g_appHooks.clearParticles = [] { g_calls.push_back("particles"); };
        g_appHooks.clearMapCharas = [] { g_calls.push_back("map charas"); };
        g_appHooks.deleteCurrentMap = [] { g_calls.push_back("delete map"); };
        g_appHooks.loadMap = [](CDataFile& file) {
            g_calls.push_back("load map " + std::to_string(file.Remaining()));
            return true;
        };
    }
    void TearDown() override {
        g_appHooks = saved_;
        ClearUseRecords();
    }

    void WriteMap(const std::string& name, const char* key, const std::string& text) {
        std::vector<uint8_t> payload;
        const uint32_t length = static_cast<uint32_t>(text.size());
        payload.insert(payload.end(), reinterpret_cast<const uint8_t*>(&length),
                       reinterpret_cast<const uint8_t*>(&length) + 4);
        payload.insert(payload.end(), text.begin(), text.end());
        payload.push_back(0);
        payload.insert(payload.end(), {1, 2, 3, 4, 5, 6, 7, 8});  // the map body
        const auto image =
            CDataFile::ScrambleBytes(payload.data(), static_cast<uint32_t>(payload.size()), key);
        std::ofstream(temp_.Path() / "MAP" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
    std::string LastBox() const { return host_.BoxLines().empty() ? "" : host_.BoxLines().back(); }
};

TEST_F(Loaders, MapFileRefusalsChangeNothing) {
    WriteMap("Other.map", "NotTheMapEnvelopeKey", "x");
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"Missing.map", "\\\"Missing.map\\\"\\nファイルを開けません。"},
        {"Other.map", "\\\"Other.map\\\"\\nKestu II マップファイルではありません。"},
    };
    AddItemUseRecord(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LoadMapFile(c.name));
        EXPECT_NE(LastBox().find(c.reason), std::string::npos) << LastBox();
        EXPECT_TRUE(g_calls.empty());
        EXPECT_NE(g_useRecords, nullptr);
    }
}

TEST_F(Loaders, MapFileClearsTheWorldThenReadsTheBody) {
    WriteMap("Village.map", kMapFileKey, "dropped");
    g_gameSpeed = 2;
    SetFrameRate(60);
    AddItemUseRecord(nullptr, nullptr);
    EXPECT_TRUE(LoadMapFile("village.MAP"));  // names match without letter case
    EXPECT_EQ(g_useRecords, nullptr);
    const std::vector<std::string> want = {"particles", "map charas", "delete map", "load map 8"};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(g_frameRate, 45);  // from the game speed, whatever the script set
    g_gameSpeed = kDefaultGameSpeed;
}

TEST_F(Loaders, NewerMapVersionAnswersFalseAfterItsReader) {
    WriteMap("Village.map", kMapFileKey, "dropped");
    g_appHooks.loadMap = [](CDataFile&) { return false; };
    EXPECT_FALSE(LoadMapFile("Village.map"));
}

TEST_F(Loaders, MissingOrDamagedSystemPicturesAreSilent) {
    apptest::fs::create_directories(temp_.Path() / "Data");
    std::ofstream(temp_.Path() / "Data" / "_Item.bmp") << "BM not a picture";
    CScenarioData data;
    data.scenarioKey = CString("KEY");
    g_scenarioData = &data;
    EXPECT_TRUE(LoadSystemResources());
    g_scenarioData = nullptr;
    EXPECT_TRUE(host_.BoxLines().empty());
    EXPECT_EQ(g_compassBitmap.width, 1);
    EXPECT_EQ(g_itemBitmap.width, 1);
    EXPECT_EQ(g_faceBitmap.height, 1);
}

// A source that calls every built-in with arguments of its declared types and takes every
// result into a variable of its type compiles and checks without a single message.
using GeneratedSource = BuiltinTest;

TEST_F(GeneratedSource, EveryBuiltinCalledWithItsDeclaredTypesCompilesSilently) {
    struct Kind {
        TypeCode type;
        const char* declaration;
        const char* variable;
    };
    const Kind kinds[] = {
        {TYPE_INT, "int", "vInt"},
        {TYPE_FLOAT, "float", "vFloat"},
        {TYPE_DOUBLE, "double", "vDouble"},
        {TYPE_STRING, "string", "vString"},
        {TYPE_VOID_PTR, "void*", "vVoidPtr"},
        {TYPE_INT_PTR, "int*", "vIntPtr"},
        {TYPE_DOUBLE_PTR, "double*", "vDoublePtr"},
        {TYPE_STRING_PTR, "string*", "vStringPtr"},
    };
    auto variable = [&](TypeCode type) -> const char* {
        for (const Kind& k : kinds) {
            if (k.type == type) return k.variable;
        }
        ADD_FAILURE() << "a type the table does not use: " << type;
        return "vInt";
    };
    std::string text;
    for (const Kind& k : kinds) text += std::string(k.declaration) + " " + k.variable + ";\n";
    text += "void CallEveryBuiltin()\n{\n";
    const BuiltinEntry* table = GetBuiltinTable();
    for (int i = 0; i < kBuiltinCount; ++i) {
        const BuiltinEntry& e = table[i];
        std::string call = std::string(e.name) + "(";
        for (int p = 0; p < e.paramCount; ++p) {
            if (p > 0) call += ", ";
            call += variable(e.params[p]);
        }
        call += ")";
        if (e.returnType != TYPE_VOID) call = std::string(variable(e.returnType)) + " = " + call;
        text += "    " + call + ";\n";
    }
    text += "}\n";
    Build(text);
    EXPECT_EQ(log.bytes, "");
    CScriptFunction* function = module->FindFunction(CString("CallEveryBuiltin"));
    ASSERT_NE(function, nullptr);
    EXPECT_TRUE(function->runnable);
}

}  // namespace
