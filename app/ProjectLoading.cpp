// The project loaders: scenario data file, script module, system pictures and fonts, map files.
#include "app/ProjectLoading.h"

#include <cstring>
#include <string>

#include "app/AppTexts.h"
#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/builtins/BuiltinTable.h"
#include "platform/CString.h"
#include "platform/DataFile.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "platform/Random.h"
#include "platform/Trace.h"
#include "platform/host/Host.h"
#include "platform/host/TextCodec.h"
#include "scenario/Accessors.h"
#include "scenario/ScenarioData.h"
#include "scenario/Sheets.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptObject.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"
#include "world/model/UseLog.h"
#include "world/view/Particles.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"

CCompileLog* g_loadCompileLog = nullptr;

namespace {

// The name the resolver opens for a host path: its last component, in its Shift-JIS form when
// it has one, else its own bytes, which the resolver matches as they stand.
std::string ProjectFileName(const char* hostPath) {
    const std::string_view name = HostNameOf(hostPath);
    std::string cp932;
    if (kestu::Utf8ToCp932(name, cp932)) return cp932;
    return std::string(name);
}

void LoadSystemPicture(CBitmap& bitmap, const char* name) {
    bitmap.LoadFile(name);  // a missing picture stays as it was: not reported
    bitmap.Unscramble(g_scenarioData->scenarioKey.text);
    bitmap.colorKey = GetSystemColorKey();
}

}  // namespace

bool LoadScenarioData(const char* path) {
    WriteTrace("step LoadScenarioData");
    const std::string shown = kestu::Utf8ToCp932Lossy(path);
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    if (!file.Open(ProjectFileName(path).c_str(), false)) {
        MessageBoxF(kCannotOpenFileMessage, shown.c_str());
        return false;
    }
    if (!file.Unscramble(kScenarioFileKey)) {
        file.Close();
        MessageBoxF(kNotScenarioFileMessage, shown.c_str());
        return false;
    }
    CString id;
    auto* data = new CScenarioData();
    bool loaded = false;
    try {
        loaded = id.Load(file) && data->Load(file);
    } catch (const CVersionErrorHandler&) {
        // The reader has shown the newer-version message.
        delete data;
        file.Close();
        return false;
    }
    if (!loaded) {
        delete data;
        file.Close();
        MessageBoxF(kNotScenarioFileMessage, shown.c_str());
        return false;
    }
    g_scenarioData = data;
    g_scenarioData->scenarioKey = id;
    g_scenarioData->sourceName = CString(shown.c_str());
    g_scenarioData->ResolveReferences();
    file.Close();
    if (g_mainWindow != nullptr) g_mainWindow->SetWindowText(g_scenarioData->title.text);
    return true;
}

bool LoadScriptModule() {
    WriteTrace("step LoadScriptModule");
    RegisterSystemFunctions();
    SetObjectRegistry(&g_scriptObjects);
    g_script = new CScript();
    // The scripts are under the scenario key; their compile records go to the load's log.
    return LoadScriptData(*g_script, g_scenarioData->scenarioKey.text, g_loadCompileLog);
}

bool LoadSystemResources() {
    WriteTrace("step LoadSystemResources");
    PathResolver& resolver = GetPathResolver();
    resolver.EnterProjectFolder();
    resolver.ChangeDirectory("Data");
    LoadSystemPicture(g_compassBitmap, "_Compass.bmp");
    LoadSystemPicture(g_itemBitmap, "_Item.bmp");
    LoadSystemPicture(g_faceBitmap, "_Face.bmp");
    // The answers of the skins and the sheets are not looked at.
    LoadWindowSkins();
    LoadSurfaceSheet(true);
    LoadObjectSheet(true);
    LoadCharaSheet();
    PollInput();
    MakeShadeSprites();
    PollInput();
    kestu::FontRequest request;
    request.face = g_scenarioData->fontName.text;
    request.height = 16;
    request.weight = 400;
    g_systemFont = kestu::GetHost().CreateFont(request);
    g_compassWindow.Init(0, 26, 4, 2, 1);
    return true;
}

bool LoadMapFile(const char* name) {
    PathResolver& resolver = GetPathResolver();
    resolver.EnterProjectFolder();
    resolver.ChangeDirectory("MAP");
    CDataFile file;
    if (!file.Open(name, false)) {
        MessageBoxF(kCannotOpenFileMessage, name);
        return false;
    }
    if (!file.Unscramble(kMapFileKey)) {
        file.Close();
        MessageBoxF(kNotMapFileMessage, name);
        return false;
    }
    ClearUseRecords();
    ClearSpriteParticles();
    ClearLineParticles();
    ClearTextParticles();
    ClearMapCharas();
    delete g_currentMap;
    g_currentMap = new CMap();
    CString dropped;  // a text of the map file nothing compares
    bool loaded = false;
    try {
        // A leading text that does not read is damage too: its bytes are no version.
        loaded = dropped.Load(file) && g_currentMap->Load(file);
    } catch (const CVersionErrorHandler&) {
        // The reader has shown the newer-version message; the partly read map stays current.
        file.Close();
        return false;
    }
    file.Close();
    if (!loaded) {
        // Damaged or cut: what was read stays current, every cell with its stack.
        MessageBoxF(kNotMapFileMessage, name);
        return false;
    }
    RandomizeByTime();
    ResetFPS();
    return true;
}
