// A folder of the script data file's source tree: its subfolders and sources are script ones.
#include "script/runtime/ScriptFolder.h"

#include "script/runtime/ScriptSource.h"

// Makes the tree's factory methods produce script nodes. NewFolder and NewSource only construct a
// child with this folder as its parent; AddFolder and AddSource also link it into the chain.
CRecord* CScriptFolder::Clone() const {
    return new CScriptFolder(nullptr, "");
}

// The next node is a sibling, so it gets this folder's parent rather than this folder.
CRecord* CScriptFolder::CreateNext(CDataFile&) {
    return new CScriptFolder(parent, "");
}

CSourceTreeFolder* CScriptFolder::NewFolder(const char* name) {
    return new CScriptFolder(this, name);
}

CSourceTreeNode* CScriptFolder::NewSource(const char* name) {
    return new CScriptSource(this, name);
}

CScriptFolder* CScriptFolder::AddFolder(const char* name) {
    auto* folder = static_cast<CScriptFolder*>(NewFolder(name));
    firstFolder = static_cast<CSourceTreeFolder*>(CRecord::Append(firstFolder, folder));
    hasFolders = 1;
    return folder;
}

CScriptSource* CScriptFolder::AddSource(const char* name) {
    auto* source = static_cast<CScriptSource*>(NewSource(name));
    firstSource = static_cast<CSourceTreeNode*>(CRecord::Append(firstSource, source));
    hasSources = 1;
    return source;
}
