// The stored form of the keyed registries.
#include "world/rules/RegistryFile.h"

#include "world/rules/Serializable.h"

bool CObjectRefNode::Load(CDataFile& file) {
    if (!CRecord::Load(file)) return false;
    if (file.Read32(key)) {
        object = CreateElement();
        if (object != nullptr && object->Load(file)) return true;
    }
    follows = false;  // a node cut short ends the list
    return false;
}

bool CObjectRefNode::Save(CDataFile& file) {
    // A node without object has no record to write: the section cannot be complete.
    return object != nullptr && CRecord::Save(file) && file.Write32(uint32_t(key)) &&
           object->Save(file);
}

bool SaveRegistry(CObjectRefNode* head, CDataFile& file) {
    return file.Write32(head != nullptr ? CRecord::kLinkWord : 0) && CRecord::SaveList(head, file);
}

bool LoadRegistryNodes(CObjectRefNode* first, CDataFile& file) {
    if (CRecord::LoadList(first, file)) return true;
    DeleteRefObjects(first);
    delete first;
    return false;
}
