// The typed reference lists: chains of id references into one scenario list each.
#pragma once

#include "platform/Record.h"
#include "scenario/DataField.h"
#include "scenario/ListIndex.h"

// What every typed list shares: its clone copies the node and its whole tail, it loads and
// saves as the bare reference node (presence word, id), and creates its successors as
// `Successor`. Each list names its target list through GetList.
template <class Self, class Successor>
class CTypedRefList : public CRecordRef {
public:
    CRecord* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
    bool Load(CDataFile& file) override {
        const bool ok = CRecordRef::Load(file);
        if (!ok) follows = false;  // a node that failed ends the list: the load has failed
        return ok;
    }
    bool Save(CDataFile& file) override { return CRecordRef::Save(file); }
    CRecord* CreateNext(CDataFile&) override { return new Successor; }
    // The whole chain in one loop, through the resolve pass's indexes when they are active.
    void Resolve() override { ResolveRefChain(this); }
};

class CAttributeRefList : public CTypedRefList<CAttributeRefList, CAttributeRefList> {
public:
    CRecord* GetList() override;
};

// The first node of a character definition's attribute list: its successors are plain
// CAttributeRefList nodes; only its own class differs, and a clone keeps it.
class CCharaAttributeList : public CAttributeRefList {
public:
    CRecord* Clone() const override { return new CCharaAttributeList(*this); }
};

class CDisorderRefList : public CTypedRefList<CDisorderRefList, CDisorderRefList> {
public:
    CRecord* GetList() override;
};

class CMagicRefList : public CTypedRefList<CMagicRefList, CMagicRefList> {
public:
    CRecord* GetList() override;
};

class CItemClassList : public CTypedRefList<CItemClassList, CItemClassList> {
public:
    CRecord* GetList() override;
};

class CCharaEquipPlaceList : public CTypedRefList<CCharaEquipPlaceList, CCharaEquipPlaceList> {
public:
    CRecord* GetList() override;
};

// The first node of an equippable item's place list; successors are CCharaEquipPlaceList.
class CItemEquipPlaceList : public CCharaEquipPlaceList {
public:
    CRecord* Clone() const override { return new CItemEquipPlaceList(*this); }
};

class CItemRefList : public CTypedRefList<CItemRefList, CItemRefList> {
public:
    CRecord* GetList() override;
};

class CSkillRefList : public CTypedRefList<CSkillRefList, CSkillRefList> {
public:
    CRecord* GetList() override;
};

class CGroupRefList : public CTypedRefList<CGroupRefList, CGroupRefList> {
public:
    CRecord* GetList() override;
};

// A reference entry with one value of its own, which Self::Value() names. Stored form: presence
// word, id, the value; its successors are entries of its own class. Its Save is the one Save
// that every one-value entry shares.
template <class Self, class List>
class CRefValueEntry : public List {
public:
    CRecord* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
    bool Load(CDataFile& file) override {
        const bool ok = CRecordRef::Load(file) && static_cast<Self*>(this)->Value().Load(file);
        if (!ok) this->follows = false;  // a node that failed ends the list
        return ok;
    }
    bool Save(CDataFile& file) override {
        return CRecordRef::Save(file) && static_cast<Self*>(this)->Value().Save(file);
    }
    CRecord* CreateNext(CDataFile&) override { return new Self; }
};
