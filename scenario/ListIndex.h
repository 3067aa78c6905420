// Id lookups for the resolve pass: an index per list that answers exactly as CRecord::FindById.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/Record.h"

// FindById stops at the first record whose id is not below the one sought. Those stopping
// places are the records whose id exceeds every id before them; kept in list order they
// ascend, so a binary search finds the same record the walk would, in any list order.
class CListIndex {
public:
    explicit CListIndex(CRecord* head);
    CRecord* Head() const { return head_; }
    CNamedRecord* Find(int32_t id) const;

private:
    CRecord* head_;
    std::vector<CNamedRecord*> stops_;
};

// While one of these lives, the lookups below use its indexes for the lists it was given.
// The lists must not change meanwhile.
class CResolveIndexes {
public:
    explicit CResolveIndexes(std::initializer_list<CRecord*> lists);
    ~CResolveIndexes();
    CResolveIndexes(const CResolveIndexes&) = delete;
    CResolveIndexes& operator=(const CResolveIndexes&) = delete;

    const CListIndex* For(const CRecord* head) const;

private:
    std::vector<CListIndex> indexes_;
    CResolveIndexes* previous_;
};

// CRecord::FindById's answer, through an index when one is active for `list`.
CNamedRecord* FindRecord(CRecord* list, int32_t id);
// CDataRef::Resolve's answer (id 0: null), looked up by FindRecord.
CNamedRecord* ResolveRef(CDataRef& ref, CRecord* list);
// Resolves every node of a reference chain against its node's list, in a loop.
void ResolveRefChain(CRecordRef* first);
