// The source tree's base classes: a named node under its folder, and a folder with its chains.
#include "script/runtime/SourceTreeNode.h"

#include <vector>

#include "platform/DataFile.h"
#include "platform/ShiftJis.h"

namespace {

// "\": the one separator of the tree's paths.
const char kSeparator[] = "\\";

}  // namespace

CSourceTreeNode::CSourceTreeNode(CSourceTreeFolder* parent, const char* name)
    : name(name), parent(parent) {}

int32_t CSourceTreeNode::Compare(const CRecord* other) const {
    return CompareNoCase(name.text, static_cast<const CSourceTreeNode*>(other)->name.text);
}

CRecord* CSourceTreeNode::Clone() const {
    return new CSourceTreeNode(nullptr, "");
}

CRecord* CSourceTreeNode::CreateNext(CDataFile&) {
    return new CSourceTreeNode(parent, "");
}

CString CSourceTreeNode::GetFullPath() const {
    if (parent == nullptr) return name;
    return parent->path + CString(kSeparator) + name;
}

bool CSourceTreeNode::LoadHeader(CDataFile& file) {
    CRecord::Load(file);
    return name.Load(file);
}

bool CSourceTreeNode::SaveHeader(CDataFile& file) {
    CRecord::Save(file);
    return name.Save(file);
}

CSourceTreeFolder::CSourceTreeFolder(CSourceTreeFolder* parent, const char* name)
    : CSourceTreeNode(parent, name) {
    UpdatePath();
}

CSourceTreeFolder::~CSourceTreeFolder() {
    // Detach every chain below this folder onto the work list before deleting it, so each
    // folder deleted here finds its own chains empty and no destructor nests in another.
    std::vector<CSourceTreeNode*> chains;
    auto detach = [&chains](CSourceTreeFolder* folder) {
        if (folder->firstFolder != nullptr) chains.push_back(folder->firstFolder);
        if (folder->firstSource != nullptr) chains.push_back(folder->firstSource);
        folder->firstFolder = nullptr;
        folder->firstSource = nullptr;
    };
    detach(this);
    while (!chains.empty()) {
        CSourceTreeNode* head = chains.back();
        chains.pop_back();
        for (CRecord* node = head; node != nullptr; node = node->next) {
            if (static_cast<CSourceTreeNode*>(node)->IsFolder()) {
                detach(static_cast<CSourceTreeFolder*>(node));
            }
        }
        delete head;  // the record part deletes the siblings behind in a loop
    }
}

CRecord* CSourceTreeFolder::Clone() const {
    auto* folder = new CSourceTreeFolder(nullptr, "");
    folder->path = CString("");
    return folder;
}

CRecord* CSourceTreeFolder::CreateNext(CDataFile&) {
    return new CSourceTreeFolder(parent, "");
}

void CSourceTreeFolder::UpdatePath() {
    path = parent != nullptr ? parent->path + CString(kSeparator) + name : name;
}

CSourceTreeFolder* CSourceTreeFolder::NewFolder(const char* name) {
    return new CSourceTreeFolder(this, name);
}

CSourceTreeNode* CSourceTreeFolder::NewSource(const char* name) {
    return new CSourceTreeNode(this, name);
}

bool CSourceTreeFolder::LoadHeader(CDataFile& file) {
    CSourceTreeNode::LoadHeader(file);
    return path.Load(file);
}

bool CSourceTreeFolder::SaveHeader(CDataFile& file) {
    CSourceTreeNode::SaveHeader(file);
    return path.Save(file);
}
