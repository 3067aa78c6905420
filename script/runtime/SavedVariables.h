// The variable section of a save file: folder and source names, their saved statics, the globals.
#pragma once

#include "script/runtime/Variable.h"

class CDataFile;
class CScriptFolder;
class CScriptSource;

// Thrown by value when a variable section does not fit the loaded scripts: a folder or source
// name that is empty or differs ignoring letter case, or a wrong marker. Carries no data.
class CScriptLoadErrorHandler {};

// Stands between the tree's part of a section and the globals; compared byte for byte.
constexpr char kGlobalScopeMarker[] = "CSCRIPT_GLOBALSCOPE";

// The folder's section: its name, its subfolders' sections in chain order, then its sources'
// sections. The walk keeps its own stack, so the depth of the tree never becomes stack depth.
void SaveFolderVariables(CScriptFolder* folder, CDataFile& file, StorageClass storageClass);
void LoadFolderVariables(CScriptFolder* folder, CDataFile& file, StorageClass storageClass);

// The source's section: its name, then the values of its file statics of that class.
void SaveSourceVariables(CScriptSource* source, CDataFile& file, StorageClass storageClass);
void LoadSourceVariables(CScriptSource* source, CDataFile& file, StorageClass storageClass);

// One variable's values in its handler's stored form, only when its storage class is the one
// asked for. A value that is not wholly in the file keeps what it held (a string becomes
// empty) and the rest of the file is passed over, so nothing later reads its leftover bytes.
void SaveValue(const CVariable* variable, CDataFile& file, StorageClass storageClass);
void LoadValue(const CVariable* variable, CDataFile& file, StorageClass storageClass);
