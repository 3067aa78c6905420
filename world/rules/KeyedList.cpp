// The stored form of the keyed registries: their nodes and the head word before them.
#include "platform/DataFile.h"
#include "world/rules/CharaList.h"
#include "world/rules/Serializable.h"

// Stores a keyed list as a head word, zero when the list is empty, and then its nodes, each a
// record part, a 32-bit key and an object. Saving a node without an object fails.
bool CObjectRefNode::Load(CDataFile& file) {
    if (!CRecord::Load(file)) return false;
    if (!file.Read32(key)) {
        follows = false;
        return false;
    }
    object = CreateElement();
    if (object == nullptr || !object->Load(file)) {
        follows = false;
        return false;
    }
    return true;
}

bool CObjectRefNode::Save(CDataFile& file) {
    if (object == nullptr) return false;
    return CRecord::Save(file) && file.Write32(uint32_t(key)) && object->Save(file);
}

bool SaveKeyedList(CDataFile& file, CObjectRefNode* head) {
    const uint32_t word = head != nullptr ? CRecord::kLinkWord : 0;
    return file.Write32(word) && CRecord::SaveList(head, file);
}

// Takes ownership of first, which ends up in *head or deleted. A null *head means empty or failed;
// only the result tells which.
bool LoadKeyedList(CDataFile& file, CObjectRefNode* first, CObjectRefNode** head) {
    *head = nullptr;
    uint32_t word = 0;
    if (!file.Read32(word)) {
        delete first;
        return false;
    }
    // Any non-zero word counts as a list, not just kLinkWord.
    if (word == 0) {
        delete first;
        return true;
    }
    if (!CRecord::LoadList(first, file)) {
        // Must come before the delete, as it starts from first.
        DeleteRefObjects(first);
        delete first;
        return false;
    }
    *head = first;
    return true;
}
