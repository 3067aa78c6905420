// The variable section of a save file: folder and source names, their saved statics, the globals.
#include "script/runtime/SavedVariables.h"

#include <cstring>

#include "platform/CString.h"
#include "platform/DataFile.h"
#include "platform/ShiftJis.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/SourceTreeWalk.h"
#include "script/runtime/TypeHandler.h"

namespace {

void SaveName(const CString& name, CDataFile& file) {
    CString copy(name);  // Save may repair the text it writes; the tree's name stays as it is
    copy.Save(file);
}

// A folder or source name: what is not wholly there reads as empty, and an empty name never
// matches. Letter case is folded as the code page folds it, so a case-only rename loads.
void ExpectName(const CString& name, CDataFile& file) {
    CString stored;
    stored.Load(file);
    if (stored.text[0] == '\0' || CompareNoCase(stored.text, name.text) != 0) {
        throw CScriptLoadErrorHandler();
    }
}

void SaveValues(CDeclaration* head, CDataFile& file, StorageClass storageClass) {
    for (CDeclaration* d = head; d != nullptr; d = d->next) {
        SaveValue(static_cast<CVariable*>(d), file, storageClass);
    }
}

void LoadValues(CDeclaration* head, CDataFile& file, StorageClass storageClass) {
    for (CDeclaration* d = head; d != nullptr; d = d->next) {
        LoadValue(static_cast<CVariable*>(d), file, storageClass);
    }
}

}  // namespace

void SaveValue(const CVariable* variable, CDataFile& file, StorageClass storageClass) {
    if (variable->storageClass != storageClass) return;
    variable->handler->Save(file, variable->CellAddress(), variable->elementCount);
}

void LoadValue(const CVariable* variable, CDataFile& file, StorageClass storageClass) {
    if (variable->storageClass != storageClass) return;
    // What is not in the file keeps its value and is not reported (see the handler).
    variable->handler->Load(file, variable->CellAddress(), variable->elementCount);
}

void SaveSourceVariables(CScriptSource* source, CDataFile& file, StorageClass storageClass) {
    SaveName(source->name, file);
    SaveValues(source->fileStatics.head, file, storageClass);
}

void LoadSourceVariables(CScriptSource* source, CDataFile& file, StorageClass storageClass) {
    ExpectName(source->name, file);
    LoadValues(source->fileStatics.head, file, storageClass);
}

void SaveFolderVariables(CScriptFolder* folder, CDataFile& file, StorageClass storageClass) {
    WalkSourceTree(
        folder, [&](CSourceTreeFolder* f) { SaveName(f->name, file); },
        [&](CScriptSource* s) { SaveSourceVariables(s, file, storageClass); });
}

void LoadFolderVariables(CScriptFolder* folder, CDataFile& file, StorageClass storageClass) {
    WalkSourceTree(
        folder, [&](CSourceTreeFolder* f) { ExpectName(f->name, file); },
        [&](CScriptSource* s) { LoadSourceVariables(s, file, storageClass); });
}

void CScript::SaveVariables(CDataFile& file, StorageClass storageClass) const {
    SaveFolderVariables(root, file, storageClass);
    CString marker(kGlobalScopeMarker);
    marker.Save(file);
    SaveValues(globals.head, file, storageClass);
}

void CScript::LoadVariables(CDataFile& file, StorageClass storageClass) {
    LoadFolderVariables(root, file, storageClass);
    // The marker is compared byte for byte, letter case included.
    CString marker;
    marker.Load(file);
    if (marker.text[0] == '\0' || std::strcmp(marker.text, kGlobalScopeMarker) != 0) {
        throw CScriptLoadErrorHandler();
    }
    LoadValues(globals.head, file, storageClass);
}
