// A folder of the script data file's source tree: its subfolders and sources are script ones.
#pragma once

#include "script/runtime/SourceTreeNode.h"

class CScriptSource;

class CScriptFolder : public CSourceTreeFolder {
public:
    CScriptFolder(CSourceTreeFolder* parent, const char* name) : CSourceTreeFolder(parent, name) {}

    CRecord* Clone() const override;
    CRecord* CreateNext(CDataFile& file) override;
    CSourceTreeFolder* NewFolder(const char* name) override;
    CSourceTreeNode* NewSource(const char* name) override;

    // Makes a new subfolder or source under this folder and appends it to its chain,
    // setting the chain's flag.
    CScriptFolder* AddFolder(const char* name);
    CScriptSource* AddSource(const char* name);
};
