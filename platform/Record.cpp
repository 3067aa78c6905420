// CRecord, CNamedRecord and CRecordRef: serialisable records that are the links of their lists.
#include "platform/Record.h"

#include "platform/DataFile.h"

// ---- CRecord --------------------------------------------------------------------------------

CRecord::~CRecord() {
    // Unlink each successor before deleting it, so its destructor finds no tail: the list
    // is freed in a loop instead of one nested destructor call per record.
    CRecord* p = next;
    next = nullptr;
    while (p != nullptr) {
        CRecord* after = p->next;
        p->next = nullptr;
        delete p;
        p = after;
    }
}

int32_t CRecord::Compare(const CRecord* other) const {
    return 0;
}

bool CRecord::Load(CDataFile& file) {
    follows = false;
    uint32_t presence = 0;
    if (!file.Read(&presence, 4)) return false;
    follows = presence != 0;
    return true;
}

bool CRecord::Save(CDataFile& file) {
    const uint32_t presence = next != nullptr ? kLinkWord : 0;
    return file.Write(&presence, 4);
}

bool CRecord::LoadList(CRecord* head, CDataFile& file) {
    bool result = false;
    // Every pass reads at least a presence word or stops, so a damaged file ends the loop.
    for (CRecord* record = head; record != nullptr; record = record->next) {
        result = record->Load(file);
        if (!record->follows) break;
        CRecord* successor = record->CreateNext(file);
        delete record->next;
        record->next = successor;
        if (successor == nullptr) return false;
    }
    return result;
}

bool CRecord::SaveList(CRecord* head, CDataFile& file) {
    for (CRecord* record = head; record != nullptr; record = record->next) {
        if (!record->Save(file)) return false;
    }
    return true;
}

int CRecord::Count(const CRecord* head) {
    int n = 0;
    for (const CRecord* p = head; p != nullptr; p = p->next) ++n;
    return n;
}

CRecord* CRecord::Append(CRecord* head, CRecord* record) {
    if (head == nullptr) return record;
    CRecord* last = head;
    while (last->next != nullptr) last = last->next;
    last->next = record;
    return head;
}

CRecord* CRecord::GetAt(CRecord* head, int n) {
    if (n < 0) return nullptr;
    CRecord* p = head;
    while (p != nullptr && n-- > 0) p = p->next;
    return p;
}

CRecord* CRecord::RemoveAt(CRecord* head, int n) {
    if (head == nullptr || n < 0) return head;
    if (n == 0) {
        CRecord* second = head->next;
        head->next = nullptr;
        delete head;
        return second;
    }
    CRecord* before = GetAt(head, n - 1);
    if (before == nullptr || before->next == nullptr) return head;
    CRecord* gone = before->next;
    before->next = gone->next;
    gone->next = nullptr;
    delete gone;
    return head;
}

void CRecord::Sort(CRecord** head, CRecord* end) {
    // Count both halves and find the middle in one walk: the left part gets the first
    // ceil(n/2) records and `middle` ends on the first record of the right part.
    int leftCount = 0;
    int rightCount = 0;
    CRecord* middle = *head;
    for (CRecord* p = *head; p != end; p = p->next) {
        if (leftCount <= rightCount) {
            ++leftCount;
            middle = middle->next;
        } else {
            ++rightCount;
        }
    }
    // Halving keeps the recursion at log2(n) levels.
    if (leftCount > 1) Sort(head, middle);
    if (rightCount > 1) Sort(&middle, end);

    // Merge by the counts, not by the links; equal keys take the right record first.
    CRecord** link = head;
    CRecord* left = *head;
    CRecord* right = middle;
    while (leftCount > 0 && rightCount > 0) {
        if (left->Compare(right) < 0) {
            *link = left;
            link = &left->next;
            left = left->next;
            --leftCount;
        } else {
            *link = right;
            link = &right->next;
            right = right->next;
            --rightCount;
        }
    }
    for (; leftCount > 0; --leftCount) {
        *link = left;
        link = &left->next;
        left = left->next;
    }
    for (; rightCount > 0; --rightCount) {
        *link = right;
        link = &right->next;
        right = right->next;
    }
    *link = nullptr;
}

CNamedRecord* CRecord::FindById(CRecord* head, int32_t id, int* position) {
    int at = 0;
    for (CRecord* p = head; p != nullptr; p = p->next, ++at) {
        auto* record = static_cast<CNamedRecord*>(p);
        if (record->id < id) continue;
        if (position != nullptr) *position = at;
        // Id 0 is no record, even where a record carries it.
        return record->id == id && id != 0 ? record : nullptr;
    }
    if (position != nullptr) *position = -1;
    return nullptr;
}

// ---- CNamedRecord ---------------------------------------------------------------------------

CNamedRecord::CNamedRecord(const char* text) : name(text) {}

CNamedRecord::CNamedRecord(const CNamedRecord& other) : CRecord(other), name(other.name) {}

bool CNamedRecord::Load(CDataFile& file) {
    CRecord::Load(file);
    file.Read(&id, 4);
    return name.Load(file);  // the result of the last read
}

bool CNamedRecord::Save(CDataFile& file) {
    return CRecord::Save(file) && file.Write(&id, 4) && name.Save(file);
}

bool CNamedRecord::SaveId(CDataFile& file) const {
    return file.Write(&id, 4);
}

// ---- CDataRef -------------------------------------------------------------------------------

bool CDataRef::Load(CDataFile& file) {
    return file.Read(&value, 4);
}

bool CDataRef::Save(CDataFile& file) const {
    return file.Write(&value, 4);
}

CNamedRecord* CDataRef::Resolve(CRecord* list) {
    record = value == 0 ? nullptr : CRecord::FindById(list, value);
    return record;
}

const char* CDataRef::GetName() const {
    return record != nullptr ? record->name.text : "-";
}

// ---- CRecordRef -----------------------------------------------------------------------------

namespace {
// The node whose copy is being made for a tail clone: its copy takes that node alone, as
// the loop below links the tail one node at a time.
const CRecord* g_singleNodeSource = nullptr;
}  // namespace

CRecordRef::CRecordRef(const CRecordRef& other) : CRecord(other), ref(other.ref) {
    if (&other == g_singleNodeSource) {
        g_singleNodeSource = nullptr;
        return;
    }
    CRecord** link = &next;
    for (const CRecord* p = other.next; p != nullptr; p = p->next) {
        g_singleNodeSource = p;
        CRecord* copy = p->Clone();
        g_singleNodeSource = nullptr;
        if (copy == nullptr) break;
        *link = copy;
        link = &copy->next;
    }
}

bool CRecordRef::Load(CDataFile& file) {
    CRecord::Load(file);
    return ref.Load(file);
}

bool CRecordRef::Save(CDataFile& file) {
    return CRecord::Save(file) && ref.Save(file);
}

void CRecordRef::Resolve() {
    for (CRecord* p = this; p != nullptr; p = p->next) {
        auto* node = dynamic_cast<CRecordRef*>(p);
        if (node == nullptr) break;
        node->ref.Resolve(node->GetList());
    }
}
