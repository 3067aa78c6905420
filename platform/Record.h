// CRecord, CNamedRecord and CRecordRef: serialisable records that are the links of their lists.
#pragma once

#include <cstdint>

#include "platform/CString.h"

class CDataFile;
class CNamedRecord;

// A record is at once the record and the link of its list; a list is a pointer to its first
// record (its head) and a null head is an empty list. A record owns the records behind it.
// Deleting, loading, saving and cloning walk the list in loops, so list length never turns
// into stack depth.
class CRecord {
public:
    CRecord* next = nullptr;

    CRecord() = default;
    CRecord(const CRecord&) : next(nullptr) {}
    CRecord& operator=(const CRecord&) = delete;
    virtual ~CRecord();  // deletes every record behind this one

    // Negative when this record is to stand before `other`; the default never reorders by
    // key, so sorting such a list reverses it.
    virtual int32_t Compare(const CRecord* other) const;
    // A new record of the same concrete class; whether the tail is copied is the copy
    // constructor's business.
    virtual CRecord* Clone() const = 0;
    // One record's stored form: the presence word, then the fields of the derived class.
    // The list loops (LoadList/SaveList) take care of the successor.
    virtual bool Load(CDataFile& file);
    virtual bool Save(CDataFile& file);
    // Makes the empty record that is to follow this one while a list loads (a list whose
    // records differ in class reads the kind word here). Null stops the load as failed.
    virtual CRecord* CreateNext(CDataFile& file) = 0;

    // Loads `head` and, while presence words say so, a successor made by CreateNext.
    // Answers the result of the last read of the last record.
    static bool LoadList(CRecord* head, CDataFile& file);
    // Saves every record of the list; stops at the first record whose Save fails.
    static bool SaveList(CRecord* head, CDataFile& file);

    // List operations; each takes a head that may be null.
    static int Count(const CRecord* head);
    static CRecord* Append(CRecord* head, CRecord* record);
    static CRecord* GetAt(CRecord* head, int n);
    static CRecord* RemoveAt(CRecord* head, int n);
    // Merge sort by Compare; stores the new head through `head`. `end` bounds the part
    // being sorted and is null in every call from outside.
    static void Sort(CRecord** head, CRecord* end = nullptr);
    // On a list of CNamedRecords in ascending id order. Position: where the walk stopped,
    // -1 when the list ended first. Id 0 never matches.
    static CNamedRecord* FindById(CRecord* head, int32_t id, int* position = nullptr);

    // Value written into presence words and head words that no owner gives a meaning.
    static constexpr uint32_t kLinkWord = 1;

protected:
    bool follows = false;  // the presence word that Load read: a successor is stored
};

// A record with a numeric id and a name: the base of every scenario record.
class CNamedRecord : public CRecord {
public:
    int32_t id = 0;
    CString name;

    explicit CNamedRecord(const char* name = "");
    CNamedRecord(const CNamedRecord& other);  // copies the name only: id 0, next null
    ~CNamedRecord() override = default;

    bool Load(CDataFile& file) override;  // presence, id, name; the name's result
    bool Save(CDataFile& file) override;
    bool SaveId(CDataFile& file) const;  // the stored form of a reference to this record
};

// A reference by id into a scenario list and, once resolved, the record it names.
class CDataRef {
public:
    int32_t value = 0;               // the id; 0 means no record
    CNamedRecord* record = nullptr;  // not owned; null before resolution and when absent

    CDataRef() = default;
    CDataRef(const CDataRef&) = default;
    CDataRef& operator=(const CDataRef&) = default;
    virtual ~CDataRef() = default;

    bool Load(CDataFile& file);  // the 4-byte id
    bool Save(CDataFile& file) const;
    // Id 0 gives null (even when the list holds a record with id 0); otherwise FindById.
    CNamedRecord* Resolve(CRecord* list);
    // The record's name text, or "-" when the record is null.
    const char* GetName() const;
};

// One node of a reference list: a chain of references into one scenario list. The nodes are
// owned by the chain; the records they name belong to the scenario database.
class CRecordRef : public CRecord {
public:
    CDataRef ref;

    CRecordRef() = default;
    // Copies the id and the resolved record, and clones the whole tail behind `other`.
    CRecordRef(const CRecordRef& other);
    ~CRecordRef() override = default;

    bool Load(CDataFile& file) override = 0;  // derived classes call CRecordRef::Load
    bool Save(CDataFile& file) override = 0;
    // The head of the scenario list that this kind of reference points into.
    virtual CRecord* GetList() = 0;
    // Resolves this node and every node behind it against each node's GetList (a loop).
    virtual void Resolve();
};
