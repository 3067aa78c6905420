// The global save "Global.ks": the globalsave script variables kept across games, and its backup.
#include "app/GlobalSave.h"

#include <optional>
#include <string>
#include <vector>

#include "app/AppTexts.h"
#include "app/ProjectLoading.h"
#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/SavedVariables.h"
#include "script/runtime/Script.h"

namespace {

const char kGlobalSaveName[] = "Global.ks";
const char kBackupName[] = "Global.ks.bak";

// Set by a load of this run that found the file damaged or not fitting the scripts; the next
// save keeps that file as the backup before it replaces it.
bool g_globalSaveRefused = false;

// Copies "Global.ks" as it is to "Global.ks.bak" (replacing an older backup) through the
// atomic writer. True when there is nothing to copy.
bool KeepBackup() {
    CDataFile old;
    if (!old.Open(kGlobalSaveName, false)) return true;
    std::vector<uint8_t> bytes(old.GetSize());
    if (!bytes.empty() && !old.Read(bytes.data(), uint32_t(bytes.size()))) return false;
    old.Close();
    const std::optional<std::string> host = GetPathResolver().Place(kBackupName);
    return host && AtomicWriter::WriteFile(*host, bytes.data(), bytes.size());
}

bool ScriptVariablesReady() {
    return g_script != nullptr && g_scenarioData != nullptr && g_script->VariablesLive();
}

}  // namespace

void LoadGlobalSave() {
    if (!ScriptVariablesReady()) return;
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    if (!file.Open(kGlobalSaveName, false)) {
        g_globalSaveRefused = false;  // nothing there to keep
        return;
    }
    if (!file.Unscramble(g_scenarioData->scenarioKey.text)) {
        file.Close();
        g_globalSaveRefused = true;
        MessageBoxF(kDamagedFileMessage, kGlobalSaveName);
        return;
    }
    uint32_t version = 0;
    file.Read32(version);  // never compared
    try {
        g_script->LoadVariables(file, SC_GLOBALSAVE);
    } catch (const CScriptLoadErrorHandler&) {
        file.Close();
        g_globalSaveRefused = true;
        MessageBoxF(kDamagedFileMessage, kGlobalSaveName);
        g_script->FreeVariables();
        g_script->InitVariables();
        return;
    }
    file.Close();
    g_globalSaveRefused = false;
}

void SaveGlobalSave() {
    if (!ScriptVariablesReady()) return;
    GetPathResolver().EnterProjectFolder();
    if (g_globalSaveRefused) {
        // Without its backup the refused file is not replaced: it may be all that is left of
        // the progress of an earlier version of the game.
        if (!KeepBackup()) {
            MessageBoxF(kCannotOpenFileMessage, kBackupName);
            return;
        }
        g_globalSaveRefused = false;
    }
    CDataFile file;
    if (!file.Open(kGlobalSaveName, true)) {
        MessageBoxF(kCannotOpenFileMessage, kGlobalSaveName);
        return;
    }
    file.Write32(kSaveFileVersion);
    g_script->SaveVariables(file, SC_GLOBALSAVE);
    file.Scramble(g_scenarioData->scenarioKey.text);
    // Close commits the whole file or nothing; a failed write is reported as one.
    if (!file.Close()) MessageBoxF(kCannotOpenFileMessage, kGlobalSaveName);
}
