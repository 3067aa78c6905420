// The source tree's base classes: a named node under its folder, and a folder with its chains.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/Record.h"

class CDataFile;
class CSourceTreeFolder;

// A named node that knows its folder. Siblings form a chain through the record link; a
// node owns the siblings behind it.
class CSourceTreeNode : public CRecord {
public:
    CString name;               // file or folder name, without path
    CSourceTreeFolder* parent;  // null for the root folder

    CSourceTreeNode(CSourceTreeFolder* parent, const char* name);
    ~CSourceTreeNode() override = default;

    // The names compared character by character with letter case folded (the code page's
    // one case fold; a double-byte character counts as lead * 256 + trail).
    int32_t Compare(const CRecord* other) const override;
    // A node of the same class with an empty name, no parent and no link.
    CRecord* Clone() const override;
    // The sibling that is to follow while a chain loads: a node of the same class under
    // the same folder.
    CRecord* CreateNext(CDataFile& file) override;
    // No stored fields at this level; the derived classes of the data file add them.
    bool Load(CDataFile&) override { return true; }
    bool Save(CDataFile&) override { return true; }

    virtual bool IsFolder() const { return false; }
    virtual void UpdatePath() {}

    // The folder's full path, "\" and the name; the name alone without a folder.
    CString GetFullPath() const;

    // The record link word (non-zero: a sibling follows), then the name. Each answers the
    // result of the name.
    bool LoadHeader(CDataFile& file);
    bool SaveHeader(CDataFile& file);

    // Whether the link word read by LoadHeader announced a sibling.
    bool SiblingFollows() const { return follows; }
};

// A node that also holds its full path and the chains of its subfolders and sources.
class CSourceTreeFolder : public CSourceTreeNode {
public:
    CString path;                              // the full path from the root
    uint32_t hasFolders = 0;                   // stored before the subfolder chain
    CSourceTreeFolder* firstFolder = nullptr;  // owned chain
    uint32_t hasSources = 0;                   // stored before the source chain
    CSourceTreeNode* firstSource = nullptr;    // owned chain

    CSourceTreeFolder(CSourceTreeFolder* parent, const char* name);
    // Deletes both chains and everything below them. The walk keeps its own list of the
    // chains still to delete, so the depth of the tree never becomes stack depth.
    ~CSourceTreeFolder() override;

    CRecord* Clone() const override;  // empty name and path, no parent, flags 0, no chains
    CRecord* CreateNext(CDataFile& file) override;
    bool IsFolder() const override { return true; }
    // The parent's full path, "\" and the name; the name alone without a parent. The
    // children keep the paths they have.
    void UpdatePath() override;

    // A new folder or source with this folder as parent; the caller links it in.
    virtual CSourceTreeFolder* NewFolder(const char* name);
    virtual CSourceTreeNode* NewSource(const char* name);

    // The node's header, then the full path, which replaces the computed one. Each answers
    // the result of the path.
    bool LoadHeader(CDataFile& file);
    bool SaveHeader(CDataFile& file);
};
