// The scenario section of the project writer: the sample packs, loads and resolves fully, packs
// the same twice; refusals of bad descriptions; sheets scrambled by the writer restore exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Bitmap.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/TextCodec.h"
#include "scenario/Sheets.h"
#include "tests/scenario/ScenarioFileSupport.h"
#include "tools/pack/PictureScrambler.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/TempFolder.h"

#ifndef KESTU_SAMPLE_DESCRIPTION
// Used when the build sets no path of its own. It is relative, so the tests then have to be run
// from a folder in which it leads to the sample.
#define KESTU_SAMPLE_DESCRIPTION "samples/sample/project.json"
#endif

namespace kestu::test {
namespace {

using ScenarioWriterTest = ScenarioTest;

// Opened as binary so that no byte is translated on the way. A file that can't be opened gives
// empty bytes and no error, so callers have to check for that themselves.
Bytes ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opens a written scenario file as the loader does: envelope, key, then the reader.
bool LoadWritten(const std::filesystem::path& file, CScenarioData& root) {
    // Fails if the envelope can't be undone with the scenario file key, if the payload doesn't
    // load, or if bytes are left over behind it. The references are not resolved yet; the caller
    // does that.
    const Bytes bytes = ReadWhole(file);
    Bytes payload;
    if (!CDataFile::UnscrambleBytes(bytes.data(), bytes.size(), kScenarioFileKey, payload))
        return false;
    const PayloadResult r = LoadPayload(root, payload);
    return r.ok && r.consumed == r.size;
}

// Every reference of the lists that the game uses resolved (ids of 0 aside).
int UnresolvedReferences(const CScenarioData& root) {
    // Call this after ResolveReferences; before that, any non-zero id counts as missing. The first
    // copies of the surface and object lists are not visited, because the resolve pass leaves them
    // alone.
    int missing = 0;
    // Adds 1 when an id is set but has no record. An id of 0 means no reference and is never
    // counted.
    auto ref = [&](const CDataRef& r) { missing += r.value != 0 && !r.record; };
    // The cast is unchecked, so pass only lists made of CRecordRef entries. A null head is simply
    // an empty list.
    auto chain = [&](const CRecord* head) {
        for (; head; head = head->next) ref(static_cast<const CRecordRef*>(head)->ref);
    };
    for (const CRecord* r = root.magicList; r; r = r->next) {
        auto* m = static_cast<const CMagicData*>(r);
        ref(m->attribute);
        chain(m->prerequisites);
        // The casts give null for the other kinds of magic, so each record adds only the
        // references its own class has. The items below are handled in the same way.
        if (auto* a = dynamic_cast<const CAttackMagicData*>(m)) chain(a->disorders);
        if (auto* h = dynamic_cast<const CHealMagicData*>(m)) chain(h->disorders);
        if (auto* s = dynamic_cast<const CSummonMagicData*>(m)) ref(s->character);
    }
    for (const CRecord* r = root.itemList; r; r = r->next) {
        auto* i = static_cast<const CItemData*>(r);
        chain(i->classes);
        chain(i->prerequisites);
        if (auto* e = dynamic_cast<const CEquipItemData*>(i)) chain(e->places);
        if (auto* w = dynamic_cast<const CWeaponData*>(i)) ref(w->ammoClass);
        if (auto* d = dynamic_cast<const CMedicineData*>(i)) chain(d->disorders);
        if (auto* b = dynamic_cast<const CMagicBookData*>(i)) ref(b->magic);
        if (auto* s = dynamic_cast<const CSkillBookData*>(i)) ref(s->skill);
        if (auto* c = dynamic_cast<const CCharmData*>(i)) ref(c->magic);
    }
    for (const CRecord* r = root.charaList; r; r = r->next) {
        auto* c = static_cast<const CCharaData*>(r);
        chain(c->attributes);
        chain(c->places);
        chain(c->items);
        chain(c->skills);
        chain(c->magic);
        // Looks are nested one level deeper: each entry has a class list of its own, and those
        // classes are the references.
        for (const CRecord* l = c->looks; l; l = l->next)
            chain(static_cast<const CItemClassEntry*>(l)->classes);
    }
    for (const CRecord* r = root.attributeList; r; r = r->next)
        chain(static_cast<const CAttributeData*>(r)->relations);
    for (const CRecord* r = root.groupList; r; r = r->next)
        chain(static_cast<const CGroupData*>(r)->relations);
    for (const CRecord* r = root.skillList; r; r = r->next)
        chain(static_cast<const CSkillData*>(r)->prerequisites);
    for (const CRecord* r = root.surfaceList; r; r = r->next)
        ref(static_cast<const CSurfaceData*>(r)->nextKind);
    for (const CRecord* r = root.objectList; r; r = r->next) {
        ref(static_cast<const CObjectData*>(r)->nextKind);
        ref(static_cast<const CObjectData*>(r)->cutAwayKind);
    }
    return missing;
}

// Packs the sample into two folders and compares the files byte for byte, so the output may not
// depend on the target folder or on anything that changes between runs. One of them is then loaded
// and its contents checked.
TEST_F(ScenarioWriterTest, SamplePacksLoadsFullyResolvedAndPacksTheSameTwice) {
    pack::TempFolder folder;
    std::vector<std::string> errors;
    ASSERT_TRUE(pack::PackDescription(KESTU_SAMPLE_DESCRIPTION, folder.Path() / "a", errors))
        << (errors.empty() ? "" : errors[0]);
    ASSERT_TRUE(pack::PackDescription(KESTU_SAMPLE_DESCRIPTION, folder.Path() / "b", errors));
    const Bytes first = ReadWhole(folder.Path() / "a" / "Main.ks2");
    // Two files that couldn't be read would both be empty and compare as equal, so this has to
    // come first.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, ReadWhole(folder.Path() / "b" / "Main.ks2"));

    CScenarioData root;
    ASSERT_TRUE(LoadWritten(folder.Path() / "a" / "Main.ks2", root));
    root.ResolveReferences();
    EXPECT_EQ(UnresolvedReferences(root), 0);
    // What the sample promises: every kind, the drops, the wall, the animated pair.
    std::set<int32_t> itemKinds, magicKinds;
    // A set keeps each kind once, so its size is the number of different kinds in the list,
    // however many records share one.
    for (CRecord* r = root.itemList; r; r = r->next)
        itemKinds.insert(static_cast<CItemData*>(r)->kind.value);
    for (CRecord* r = root.magicList; r; r = r->next)
        magicKinds.insert(static_cast<CMagicData*>(r)->kind.value);
    EXPECT_EQ(itemKinds.size(), 8u);
    EXPECT_EQ(magicKinds.size(), 6u);
    // Five steps from the head lead to the sixth character. The loop stops early on a shorter
    // list, and the ASSERT below catches that before anything is read through the pointer.
    const CRecord* foe = root.charaList;
    for (int i = 1; foe && i < 6; ++i) foe = foe->next;  // the slime, then its leader
    ASSERT_TRUE(foe && foe->next);
    ASSERT_TRUE(static_cast<const CCharaData*>(foe)->items);
    // The `reserved` word of a carried item is read as a float here: 50 for the first foe and 100
    // for its leader.
    EXPECT_EQ(static_cast<const CCharaData*>(foe)->items->reserved.AsFloat(), 50.0f);
    ASSERT_TRUE(static_cast<const CCharaData*>(foe->next)->items);
    EXPECT_EQ(static_cast<const CCharaData*>(foe->next)->items->reserved.AsFloat(), 100.0f);
    EXPECT_TRUE(static_cast<CObjectData*>(root.objectList)->IsWall());
    auto* water = static_cast<CSurfaceData*>(root.surfaceList->next);
    // The second and third surfaces name each other as next kind, so following nextKind runs in a
    // circle. Code that walks it can't wait for a null.
    EXPECT_EQ(water->nextKind.record, root.surfaceList->next->next);
    EXPECT_EQ(static_cast<CSurfaceData*>(root.surfaceList->next->next)->nextKind.record, water);
    // The first copies are written as copies of the lists in use.
    EXPECT_EQ(CRecord::Count(root.surfaceListCopy), CRecord::Count(root.surfaceList));
    EXPECT_EQ(static_cast<CSurfaceData*>(root.surfaceListCopy->next)->id, 2);
    EXPECT_EQ(Text(root.title), kestu::Cp932Literal("星影の旅路"));
    EXPECT_EQ(Text(root.terms[0]), kestu::Cp932Literal("アイテム"));  // from the defaults table
    EXPECT_EQ(Text(root.systemSounds[0]), "Enter.wav");
}

// Each description has a single mistake, and the error must begin with the JSON path of the value
// at fault. Indexes in the path count from 0, so the second of two skills with the same id is
// reported as skills[1].
TEST_F(ScenarioWriterTest, BadDescriptionsAreRefusedWithTheirPath) {
    struct Row {
        const char* json;
        const char* path;  // the JSON path the message names
    };
    // Some mistakes only show against the rest of the description: the charm names magic 4 and the
    // character place 1, though neither is defined. The directional object and the surface with
    // heights 1 to 2 each have just one frame.
    const Row rows[] = {
        {R"({"scenario": {"scenarioKey": "k", "title": "a\u0000b"}})", "scenario.title"},
        {R"({"scenario": {"scenarioKey": "k", "skills": [{"id": 0}]}})", "scenario.skills[0].id"},
        {R"({"scenario": {"scenarioKey": "k", "skills": [{"id": 2}, {"id": 2}]}})",
         "scenario.skills[1].id"},
        {R"({"scenario": {"scenarioKey": "k", "items": [{"kind": "charm", "magic": 4}]}})",
         "scenario.items[0].magic"},
        {R"({"scenario": {"scenarioKey": "k", "charas": [{"places": [1]}]}})",
         "scenario.charas[0].places[0]"},
        {R"({"scenario": {"scenarioKey": "k", "objects": [{"directional": 1, "frames": [[0, 0]]}]}})",
         "scenario.objects[0].frames"},
        {R"({"scenario": {"scenarioKey": "k", "surfaces": [{"lowestHeight": 1, "highestHeight": 2, "frames": [[0, 0]]}]}})",
         "scenario.surfaces[0].frames"},
        {R"({"scenario": {"scenarioKey": "k", "charas": [{"graphicSets": [{"slots": [[{"sheetX": [1, 2]}]]}]}]}})",
         "scenario.charas[0].graphicSets[0].slots[0][0].sheetX"},
        {R"({"scenario": {"scenarioKey": "k", "items": [{"kind": "sword"}]}})",
         "scenario.items[0].kind"},
        {R"({"scenario": {"scenarioKey": "k", "attributes": [{"color": "red"}]}})",
         "scenario.attributes[0].color"},
        {R"({"scenario": {"title": "no key"}})", "scenario.scenarioKey"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        pack::Project project;
        pack::Checker check;
        EXPECT_FALSE(pack::ParseDescription(row.json, project, check));
        // Must hold before the loop, as the failure message below reads the first error.
        ASSERT_FALSE(check.Errors().empty());
        bool named = false;
        // It is enough that one error starts with the path, so the checker is free to report
        // further ones and to word them as it likes.
        for (const std::string& e : check.Errors()) named = named || e.rfind(row.path, 0) == 0;
        EXPECT_TRUE(named) << check.Errors()[0];
    }
    // A refused description writes no file.
    pack::TempFolder folder;
    const std::filesystem::path description = folder.Path() / "bad.json";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before the packer reads it.
    std::ofstream(description) << rows[1].json;
    std::vector<std::string> errors;
    EXPECT_FALSE(pack::PackDescription(description, folder.Path() / "out", errors));
    // Checks the folder itself, so a refusal has to come before any output is created.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out"));
}

TEST_F(ScenarioWriterTest, SheetScrambledByTheWriterRestoresExactlyAndIsKeyed) {
    // The loader takes the key from the current root, so it has to be the same text that is given
    // to ScramblePicture below. The first system colour is what the sheet gets as its colour key.
    g_scenarioData->scenarioKey.Assign("sheet key");
    g_scenarioData->systemColors[0] = 0x00FF00FF;
    CBitmap picture(48, 30);
    // Unsigned arithmetic wraps, and the mask keeps the low 24 bits: pixel 0 is 0 and pixel 1 is
    // 0x3779B1. The factor is odd, so all 1440 pixels differ and one that lands in the wrong place
    // is noticed.
    for (int i = 0; i < 48 * 30; ++i) picture.pixels[i] = (i * 2654435761u) & 0xFFFFFF;
    // Copied before scrambling, which changes the picture in place.
    std::vector<uint32_t> original(picture.pixels, picture.pixels + 48 * 30);
    pack::ScramblePicture(picture, "sheet key");
    ASSERT_TRUE(picture.SaveFile("_Surface.bmp"));
    ASSERT_TRUE(LoadSurfaceSheet(true));
    ASSERT_TRUE(g_surfaceSheet.HasSize(48, 30));
    EXPECT_EQ(std::vector<uint32_t>(g_surfaceSheet.pixels, g_surfaceSheet.pixels + 48 * 30),
              original);
    EXPECT_EQ(g_surfaceSheet.colorKey, 0x00FF00FFu);
    // The sheet is a global and outlives the test, so its pixels are released here.
    g_surfaceSheet.Free();
}

}  // namespace
}  // namespace kestu::test
