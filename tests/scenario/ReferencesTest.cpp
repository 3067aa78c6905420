// References: id resolution, the typed lists' targets and successor classes, list-wide
// resolves against the root, and copies.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "tests/scenario/RecordFixtures.h"

namespace kestu::test {
namespace {

template <class T>
T* Named(int32_t id, const char* name) {
    auto* r = new T(name);
    r->id = id;
    return r;
}

class ReferenceTest : public ScenarioTest {};

// Ids 0, 2 and 5 let the rows cover a hit, a gap (3), an id past the end (9) and one below the
// first (-1).
TEST_F(ReferenceTest, DataRefResolveAndName) {
    // The list holds a record with id 0: id 0 still gives no record.
    g_scenarioData->attributeList =
        Link<CAttributeData>({Named<CAttributeData>(0, "zero"), Named<CAttributeData>(2, "two"),
                              Named<CAttributeData>(5, "five")});
    CRecord* list = g_scenarioData->attributeList;

    struct Row {
        int32_t id;
        // "-" stands for no record: GetName is expected to give it, and the null check below tests
        // for it. So no record in this list may be named "-".
        const char* name;
    } rows[] = {{0, "-"}, {2, "two"}, {5, "five"}, {3, "-"}, {9, "-"}, {-1, "-"}};
    for (const Row& row : rows) {
        CDataRef ref;
        ref.value = row.id;
        // It points at "zero", so a failed search that left the pointer alone would show as the
        // name "zero" in place of "-".
        ref.record = static_cast<CNamedRecord*>(list);  // stale: must be replaced
        CNamedRecord* found = ref.Resolve(list);
        EXPECT_EQ(found, ref.record) << row.id;
        EXPECT_EQ(found == nullptr, std::string(row.name) == "-") << row.id;
        EXPECT_STREQ(ref.GetName(), row.name) << row.id;
    }
}

// Each typed list: its target list in the root and the class of the successors it creates.
TEST_F(ReferenceTest, TypedListsTargetAndSuccessors) {
    // Each root list gets a single record of its own, so comparing pointers is enough to tell
    // which list GetList answers with.
    auto* attributes = new CAttributeData("a");
    auto* disorders = new CDisorderData("d");
    auto* itemClasses = new CItemClassData("c");
    auto* places = new CEquipPlaceData("p");
    auto* skills = new CSkillData("s");
    auto* groups = new CGroupData("g");
    // Another class can stand in for magic and items because the rows only compare this pointer
    // and do not use the record's content.
    auto* magic = new CEquipPlaceData("stand-in for magic");
    auto* items = new CEquipPlaceData("stand-in for items");
    g_scenarioData->attributeList = attributes;
    g_scenarioData->disorderList = disorders;
    g_scenarioData->itemClassList = itemClasses;
    g_scenarioData->equipPlaceList = places;
    g_scenarioData->skillList = skills;
    g_scenarioData->groupList = groups;
    g_scenarioData->magicList = magic;
    g_scenarioData->itemList = items;

    CDataFile unused;
    struct Row {
        std::unique_ptr<CRecordRef> list;
        CRecord* target;
        // A reference, since type_info cannot be copied; the objects that typeid names last until
        // the program ends.
        const std::type_info& successor;
    };
    // In two rows the successor's class differs from the list's own: CCharaAttributeList goes on
    // with CAttributeRefList and CItemEquipPlaceList with CCharaEquipPlaceList. In the other 13
    // the class repeats itself.
    Row rows[] = {
        {std::make_unique<CAttributeRefList>(), attributes, typeid(CAttributeRefList)},
        {std::make_unique<CCharaAttributeList>(), attributes, typeid(CAttributeRefList)},
        {std::make_unique<CDisorderRefList>(), disorders, typeid(CDisorderRefList)},
        {std::make_unique<CMagicRefList>(), magic, typeid(CMagicRefList)},
        {std::make_unique<CItemClassList>(), itemClasses, typeid(CItemClassList)},
        {std::make_unique<CCharaEquipPlaceList>(), places, typeid(CCharaEquipPlaceList)},
        {std::make_unique<CItemEquipPlaceList>(), places, typeid(CCharaEquipPlaceList)},
        {std::make_unique<CItemRefList>(), items, typeid(CItemRefList)},
        {std::make_unique<CSkillRefList>(), skills, typeid(CSkillRefList)},
        {std::make_unique<CGroupRefList>(), groups, typeid(CGroupRefList)},
        // The entries create their own class and point where their list class points.
        {std::make_unique<CGroupRelationNode>(), groups, typeid(CGroupRelationNode)},
        {std::make_unique<CSkillRefNode>(), skills, typeid(CSkillRefNode)},
        {std::make_unique<CSkillLevelNode>(), skills, typeid(CSkillLevelNode)},
        {std::make_unique<CAttributeRelation>(), attributes, typeid(CAttributeRelation)},
        {std::make_unique<CDisorderLink>(), disorders, typeid(CDisorderLink)},
    };
    for (Row& row : rows) {
        // typeid on a plain reference still gives the dynamic class, and it avoids evaluating a
        // smart pointer expression inside typeid, which some compilers warn about.
        const CRecord& list = *row.list;
        const char* name = typeid(list).name();
        EXPECT_EQ(row.list->GetList(), row.target) << name;
        std::unique_ptr<CRecord> next(row.list->CreateNext(unused));
        ASSERT_NE(next, nullptr) << name;
        const CRecord& successor = *next;
        EXPECT_EQ(typeid(successor), row.successor) << name;
        std::unique_ptr<CRecord> clone(row.list->Clone());
        const CRecord& copy = *clone;
        // For CCharaAttributeList this tells Clone from CreateNext: the clone is a
        // CCharaAttributeList, the successor a CAttributeRefList.
        EXPECT_EQ(typeid(copy), typeid(list)) << name;  // a clone keeps the class
    }
}

TEST_F(ReferenceTest, ResolvingTheFirstNodeResolvesTheChain) {
    g_scenarioData->itemClassList =
        Link<CItemClassData>({Named<CItemClassData>(91, "x"), Named<CItemClassData>(92, "y"),
                              Named<CItemClassData>(93, "z")});
    std::unique_ptr<CItemClassList> refs(ItemClassListBuilt());  // ids 91, 92, 93
    // One call on the first entry must reach all three; the loop then reads each name without
    // resolving again.
    refs->Resolve();
    const char* names[] = {"x", "y", "z"};
    int i = 0;
    for (CRecord* r = refs.get(); r; r = r->next, ++i)
        EXPECT_STREQ(static_cast<CRecordRef*>(r)->ref.GetName(), names[i]);
    // Fails a chain cut short, which the loop alone would pass.
    EXPECT_EQ(i, 3);
}

// A list stored out of id order: the search stops at the first larger id.
TEST_F(ReferenceTest, OutOfOrderListResolvesOnlyWhatTheSearchReaches) {
    // Looking for 3 meets 1, then 5, which is larger, so the search ends before the record with id
    // 3. Ids 1 and 5 are found since nothing larger stands before them.
    g_scenarioData->groupList = Link<CGroupData>(
        {Named<CGroupData>(1, "one"), Named<CGroupData>(5, "five"), Named<CGroupData>(3, "three")});
    std::unique_ptr<CGroupRefList> refs(Link<CGroupRefList>(
        {Entry<CGroupRefList>(1), Entry<CGroupRefList>(5), Entry<CGroupRefList>(3)}));
    refs->Resolve();
    EXPECT_STREQ(refs->ref.GetName(), "one");
    EXPECT_STREQ(static_cast<CRecordRef*>(refs->next)->ref.GetName(), "five");
    EXPECT_EQ(static_cast<CRecordRef*>(refs->next->next)->ref.record, nullptr);
}

TEST_F(ReferenceTest, ListWideResolvesPointAtTheRootRecords) {
    auto* fire = Named<CAttributeData>(62, "fire");
    auto* ice = Named<CAttributeData>(63, "ice");
    auto* earth = Named<CAttributeData>(75, "earth");
    auto* wind = Named<CAttributeData>(76, "wind");
    g_scenarioData->attributeList = Link<CAttributeData>({fire, ice, earth, wind});
    // Relations of the fixture attribute name 62 and 63; hang it behind the others' ids.
    CAttributeData* attribute = AttributeBuilt(true);
    // The fixture's own id 61 would break the ascending order after 76; with 99 the list runs 62,
    // 63, 75, 76, 99.
    attribute->id = 99;
    wind->next = attribute;

    auto* sword = Named<CSkillData>(24, "sword");
    auto* bow = Named<CSkillData>(26, "bow");
    g_scenarioData->skillList = Link<CSkillData>({sword, bow});
    CSkillData* skill = SkillBuilt(true);  // prerequisites 24, 26
    // Moved from 21 so that it can follow 24 and 26 in ascending order.
    skill->id = 30;
    bow->next = skill;

    CGroupData* groups = GroupBuilt(true);  // ids 11, 14; relations to 12, 13 and 15
    auto* g12 = Named<CGroupData>(12, "g12");
    auto* g13 = Named<CGroupData>(13, "g13");
    auto* g15 = Named<CGroupData>(15, "g15");
    // Kept before `next` is overwritten, or the record with id 14 would be lost. The lines below
    // weave the new groups in, giving 11, 12, 13, 14, 15.
    CRecord* second = groups->next;
    groups->next = g12;
    g12->next = g13;
    g13->next = second;
    second->next = g15;
    g_scenarioData->groupList = groups;

    CDisorderData* disorder = DisorderBuilt(true);  // attributes 76, 77; conditions 73, 75
    g_scenarioData->disorderList = disorder;

    // All root lists are hung before the first resolve, because references are looked up in the
    // root: the disorder's attributes and conditions need the attribute list.
    CAttributeData::Resolve(g_scenarioData->attributeList);
    CSkillData::Resolve(g_scenarioData->skillList);
    CGroupData::Resolve(g_scenarioData->groupList);
    CDisorderData::Resolve(g_scenarioData->disorderList);

    // Compares addresses and not names, so a reference to a copy of the record would fail.
    EXPECT_EQ(attribute->relations->ref.record, fire);
    EXPECT_EQ(static_cast<CRecordRef*>(attribute->relations->next)->ref.record, ice);
    EXPECT_EQ(skill->prerequisites->ref.record, sword);
    EXPECT_EQ(static_cast<CRecordRef*>(skill->prerequisites->next)->ref.record, bow);
    EXPECT_EQ(groups->relations->ref.record, g12);
    EXPECT_EQ(static_cast<CRecordRef*>(groups->relations->next)->ref.record, g13);
    EXPECT_EQ(static_cast<CGroupData*>(second)->relations->ref.record, g15);
    EXPECT_EQ(disorder->attributes->ref.record, wind);
    EXPECT_EQ(static_cast<CRecordRef*>(disorder->attributes->next)->ref.record, nullptr);  // 77
    // Every condition's reference is resolved against the attributes, whatever its type.
    auto* c1 = disorder->conditions;                    // type 1, reference 73: no such attribute
    auto* c2 = static_cast<CDisorderParam*>(c1->next);  // type 2, reference 75
    EXPECT_EQ(c1->reference.record, nullptr);
    EXPECT_EQ(c2->reference.record, earth);
}

TEST_F(ReferenceTest, CopiesOwnTheirListsWhole) {
    struct Case {
        const char* what;
        // Called twice per case, for the record to copy and for an independent one to compare
        // with, as the first is deleted before the comparison.
        std::function<CRecord*()> build;
        std::function<void(const CRecord&, const CRecord&)> same;
    } cases[] = {
        {"group", [] { return GroupBuilt(true); },
         [](const CRecord& a, const CRecord& b) {
             ExpectSame(static_cast<const CGroupData&>(a), static_cast<const CGroupData&>(b));
         }},
        {"skill", [] { return SkillBuilt(true); },
         [](const CRecord& a, const CRecord& b) {
             ExpectSame(static_cast<const CSkillData&>(a), static_cast<const CSkillData&>(b));
         }},
        {"attribute", [] { return AttributeBuilt(true); },
         [](const CRecord& a, const CRecord& b) {
             ExpectSame(static_cast<const CAttributeData&>(a),
                        static_cast<const CAttributeData&>(b));
         }},
        {"disorder", [] { return DisorderBuilt(true); },
         [](const CRecord& a, const CRecord& b) {
             ExpectSame(static_cast<const CDisorderData&>(a), static_cast<const CDisorderData&>(b));
         }},
        {"item class", [] { return ItemClassBuilt(); },
         [](const CRecord& a, const CRecord& b) {
             ExpectSame(static_cast<const CItemClassData&>(a),
                        static_cast<const CItemClassData&>(b));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecord* original = c.build();
        CRecord* expected = c.build();
        // A named record's copy is that record alone, with id 0.
        delete expected->next;
        // ExpectSame walks `next`, so a pointer left to the deleted tail would be followed.
        expected->next = nullptr;
        // The cast holds because all five cases build named records. The group's 11, for one,
        // becomes 0 here, as the copy is expected to drop its id.
        static_cast<CNamedRecord*>(expected)->id = 0;
        std::unique_ptr<CRecord> copy(original->Clone());
        delete original;  // the copy must not share anything with it (ASan)
        // The group and item class fixtures have two records, so for them this shows that the tail
        // was left out.
        EXPECT_EQ(copy->next, nullptr);
        c.same(*copy, *expected);
        delete expected;
    }
}

TEST_F(ReferenceTest, ReferenceEntryCopiesTakeTheTailAndResolvedRecords) {
    g_scenarioData->disorderList =
        Link<CDisorderData>({Named<CDisorderData>(81, "p"), Named<CDisorderData>(83, "q")});
    CDisorderLink* links = DisorderLinkBuilt();
    // Resolved before cloning, so that the names read from the copy at the end can come only from
    // pointers it took over.
    links->Resolve();
    std::unique_ptr<CRecord> copy(links->Clone());
    delete links;
    std::unique_ptr<CDisorderLink> expected(DisorderLinkBuilt());
    // Unlike a named record's copy, this one keeps its ids, 81 and 83, and the entry behind it.
    // ExpectSame does not compare resolved records, hence the name checks after it.
    ExpectSame(static_cast<CDisorderLink&>(*copy), *expected);
    // The named records hang in the root list and do not belong to the links, so they are still
    // there after the links were deleted.
    EXPECT_STREQ(static_cast<CDisorderLink&>(*copy).ref.GetName(), "p");
    EXPECT_STREQ(static_cast<CDisorderLink*>(copy->next)->ref.GetName(), "q");
}

}  // namespace
}  // namespace kestu::test
