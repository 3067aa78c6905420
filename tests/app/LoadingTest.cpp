// The loaders: the map-file envelope and the system pictures, whose refusals change nothing;
// the whole built-in table as the script compiler sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/Config.h"
#include "app/MainLoop.h"
#include "app/ProjectLoading.h"
#include "app/builtins/BuiltinTable.h"
#include "platform/DataFile.h"
#include "platform/FrameStep.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/HandleTable.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFunction.h"
#include "tests/app/AppFixture.h"
#include "tests/app/BuiltinFixture.h"
#include "tests/scenario/ByteBuilder.h"
#include "tools/pack/TempFolder.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"
#include "world/model/UseLog.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"

namespace {

// A map payload after the leading text: one cell of one empty surface under the given version.
std::vector<uint8_t> MapBody(uint32_t version, const std::string& name) {
    return kestu::test::ByteBuilder()
        .U32(version)
        .Str(name)
        .Str("")
        .Str("_Map.bmp")
        .U32(128)
        .U32(128)
        .U32(1)
        .U32(1)
        .U32(0)  // no surface above
        .I32(0)
        .I32(0)
        .I32(4)
        .I32(0)
        .U32(0)  // no kind
        .U32(0)  // no objects
        .Bytes();
}

class Loaders : public ::testing::Test {
protected:
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    kestu::pack::TempFolder temp_;
    // On the map list: a stranger the list owns and a registered character.
    CChara* stranger_ = new CChara;
    CChara* kept_ = new CChara;

    void SetUp() override {
        apptest::fs::create_directories(temp_.Path() / "MAP");
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
        AddMapChara(stranger_);
        AddMapChara(kept_);
        RegisterChara(1, kept_);
    }
    void TearDown() override {
        ClearMapCharas();
        ClearRegisteredCharas();
        ClearUseRecords();
        ClearSpriteParticles();
        ClearLineParticles();
        ClearTextParticles();
        delete g_currentMap;
        g_currentMap = new CMap(0, 0);
    }

    // The map file `name`: the payload in the envelope of `key`.
    void WriteMap(const std::string& name, const char* key, const std::vector<uint8_t>& payload) {
        const auto image =
            CDataFile::ScrambleBytes(payload.data(), static_cast<uint32_t>(payload.size()), key);
        std::ofstream(temp_.Path() / "MAP" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
    // A payload: the leading text, then the body.
    static std::vector<uint8_t> Payload(const std::string& text, const std::vector<uint8_t>& body) {
        return kestu::test::ByteBuilder().Str(text).Raw(body).Bytes();
    }
    std::string LastBox() const { return host_.BoxLines().empty() ? "" : host_.BoxLines().back(); }
};

TEST_F(Loaders, MapFileRefusalsChangeNothing) {
    WriteMap("Other.map", "NotTheMapEnvelopeKey", Payload("x", MapBody(203, "Other")));
    CMap* before = g_currentMap;
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"Missing.map", "\\\"Missing.map\\\"\\nファイルを開けません。"},
        {"Other.map", "\\\"Other.map\\\"\\nKestu II マップファイルではありません。"},
    };
    AddItemUseRecord(nullptr, nullptr);
    CSpriteParticle* sprite = new CSpriteParticle(0xFF0000);
    CLineParticle* line = new CLineParticle(0x00FF00);
    CTextParticle* text = new CTextParticle("10", 0x0000FF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LoadMapFile(c.name));
        EXPECT_NE(LastBox().find(c.reason), std::string::npos) << LastBox();
        EXPECT_TRUE(IsMapChara(stranger_));
        EXPECT_TRUE(IsMapChara(kept_));
        EXPECT_NE(g_useRecords, nullptr);
        EXPECT_EQ(g_currentMap, before);
        EXPECT_EQ(g_spriteParticles, sprite);
        EXPECT_EQ(g_lineParticles, line);
        EXPECT_EQ(g_textParticles, text);
    }
}

TEST_F(Loaders, MapFileClearsTheWorldThenReadsTheBody) {
    WriteMap("Village.map", kMapFileKey, Payload("dropped", MapBody(203, "Village")));
    g_gameSpeed = 2;
    SetFrameRate(60);
    AddItemUseRecord(nullptr, nullptr);
    new CSpriteParticle(0xFF0000);
    new CLineParticle(0x00FF00);
    CTextParticle* popup = new CTextParticle("10", 0x0000FF);
    popup->owner = &popup;
    const uint32_t stranger = stranger_->handle;
    EXPECT_TRUE(LoadMapFile("village.MAP"));  // names match without letter case
    EXPECT_EQ(g_useRecords, nullptr);
    EXPECT_EQ(popup, nullptr);  // its owner was told
    // The map's characters are gone with the old map; the registered one lives on, off it.
    EXPECT_EQ(g_mapCharas, nullptr);
    EXPECT_EQ(g_handleTable.Resolve(stranger, kCharaHandleType), nullptr);
    EXPECT_EQ(GetRegisteredChara(1), kept_);
    EXPECT_STREQ(g_currentMap->name.text, "Village");
    EXPECT_EQ(g_currentMap->width, 1);
    EXPECT_EQ(g_currentMap->height, 1);
    EXPECT_TRUE(host_.BoxLines().empty());
    EXPECT_EQ(g_frameRate, 45);  // from the game speed, whatever the script set
    g_gameSpeed = kDefaultGameSpeed;
}

// A sound container whose body fails replaces the current map by what was read and answers
// false: after the newer version's message, or after the damage message.
TEST_F(Loaders, MapBodiesThatFailLeaveThePartlyReadMapCurrent) {
    // The cell's surface says an object follows, and the payload ends there.
    std::vector<uint8_t> cut = MapBody(203, "Cut");
    cut[cut.size() - 4] = 1;
    struct Case {
        const char* label;
        std::vector<uint8_t> payload;
        const char* box;
        int32_t width;
    };
    const Case cases[] = {
        {"newer", Payload("t", MapBody(204, "New")), "新しいバージョン 2.04 のデータファイルです。",
         0},
        {"cut cell", Payload("t", cut),
         "\\\"Village.map\\\"\\nKestu II マップファイルではありません。", 1},
        // A leading text that claims more bytes than there are: its bytes are no version.
        {"cut text", {0xFF, 0xFF, 0xFF, 0x7F, 0xCB}, "マップファイルではありません。", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteMap("Village.map", kMapFileKey, c.payload);
        // A name no map file holds marks the map before; a new one may reuse its address.
        g_currentMap->name = CString("before");
        EXPECT_FALSE(LoadMapFile("Village.map"));
        EXPECT_NE(LastBox().find(c.box), std::string::npos) << LastBox();
        EXPECT_NE(g_currentMap->name, CString("before"));
        EXPECT_EQ(g_currentMap->width, c.width);
        for (int32_t i = 0; i < g_currentMap->width * g_currentMap->height; ++i)
            EXPECT_NE(g_currentMap->cells[i], nullptr);
    }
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
    // What start-up makes besides: the shade sprites and the compass window.
    for (int k : {0, 31}) {
        EXPECT_EQ(g_shadeSprites[k].width, k + 1);
        EXPECT_EQ(g_shadeSprites[k].colorKey, kShadeSpriteKey);
    }
    EXPECT_EQ(g_compassWindow.x, 0);
    EXPECT_EQ(g_compassWindow.y, 26);
    EXPECT_EQ(g_compassWindow.w, 4);
    EXPECT_EQ(g_compassWindow.h, 2);
    EXPECT_EQ(g_compassWindow.translucent, 1);
}

// The reset puts the 0 x 0 stand-in in place of the current map and the view state back to
// its start, whatever a game or a save left there.
using GameReset = BuiltinTest;

TEST_F(GameReset, GameStateResetPutsTheStandInMapAndTheViewBack) {
    kestu::pack::TempFolder temp;
    GetPathResolver().SetProjectFolder(temp.Path().string() + "/");
    Build("int g_value = 3;");
    CScenarioData data;
    data.scenarioKey = CString("KEY");
    data.startMap = CString("Start.map");
    g_scenarioData = &data;
    g_script = module;
    const bool firstReset = g_firstReset;
    g_firstReset = false;  // the module's variables exist: the reset frees them first

    delete g_currentMap;
    g_currentMap = new CMap(4, 4);
    g_renderDir = 7;
    g_lightMode = 2;
    g_fixRenderDir = true;
    g_backColor = 0x123456;
    g_renderOriginX = 55;
    CItemData herb;
    g_commonHotkeys[3] = {CHotkeySlot::kItem, &herb};
    ResetGameState();
    EXPECT_EQ(g_commonHotkeys[3].kind, CHotkeySlot::kEmpty);
    EXPECT_EQ(g_commonHotkeys[3].record, nullptr);
    EXPECT_EQ(g_currentMap->width, 0);
    EXPECT_EQ(g_currentMap->height, 0);
    EXPECT_EQ(g_currentMap->GetCell(0, 0), nullptr);
    EXPECT_EQ(g_renderDir, 0);
    EXPECT_EQ(g_lightMode, 0);
    EXPECT_FALSE(g_fixRenderDir);
    EXPECT_EQ(g_backColor, 0u);
    EXPECT_STREQ(g_nextMapName.text, "Start.map");
    EXPECT_EQ(GlobalInt("g_value"), 3);

    g_firstReset = firstReset;
    g_script = nullptr;
    g_scenarioData = nullptr;
    g_bitmapFont.reset();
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
