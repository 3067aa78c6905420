// Test support for the scenario file: stored-form byte pieces for items and magic, a small
// scenario root built in code, and whole-payload load and save.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/DataFile.h"
#include "scenario/AttributeData.h"
#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/MapKindData.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"
#include "tests/scenario/ScenarioTestSupport.h"

namespace kestu::test {

// The dynamic class of a record (typeid on a plain reference, with no side effects).
template <class T>
const std::type_info& TypeOf(const T& record) {
    return typeid(record);
}

// The base part of an item as the stored-form table gives it, the kind word first; the class
// and prerequisite lists are given whole (their head word included).
inline ByteBuilder ItemBase(int32_t kind, uint32_t presence, int32_t id, const std::string& name) {
    ByteBuilder b;
    b.I32(kind).Named(presence, id, name);
    b.U32(3).U32(4).U32(2);    // picture x, y, size
    b.I32(120).I32(5).I32(7);  // price, size, required level
    b.Str("use.wav").Str("desc");
    b.U32(1).U32(0).I32(2);         // classes: one entry, class 2
    b.U32(1).U32(0).I32(1).I32(3);  // prerequisites: skill 1 at level 3
    return b;
}

// The base part of a magic (after its kind word), the prerequisite list with one entry.
inline ByteBuilder MagicBase(int32_t kind, uint32_t presence, int32_t id, const std::string& name) {
    ByteBuilder b;
    b.I32(kind).Named(presence, id, name);
    b.I32(4).I32(6).I32(8).I32(1);  // life cost, magic cost, required level, attribute id
    b.Str("cast.wav").Str("hit.wav");
    b.I32(-1).I32(2);  // screen effect, trail blend
    b.Str("about");
    b.U32(1).U32(0).I32(1).I32(2);  // prerequisites
    return b;
}

// Sets the base fields that ItemBase stores on a record built in code.
inline void FillItemBase(CItemData& item, int32_t id, const char* name) {
    item.id = id;
    item.name.Assign(name);
    item.pictureX = 3;
    item.pictureY = 4;
    item.pictureSize = 2;
    item.price.value = 120;
    item.size.value = 5;
    item.requiredLevel.value = 7;
    item.useSound.Assign("use.wav");
    item.description.Assign("desc");
    item.classes = new CItemClassList;
    item.classes->ref.value = 2;
    item.prerequisites = new CSkillRefNode;
    item.prerequisites->ref.value = 1;
    item.prerequisites->requiredSkillLevel.value = 3;
}

inline void FillMagicBase(CMagicData& magic, int32_t id, const char* name) {
    magic.id = id;
    magic.name.Assign(name);
    magic.lifeCost.value = 4;
    magic.magicCost.value = 6;
    magic.requiredLevel.value = 8;
    magic.attribute.value = 1;
    magic.castSound.Assign("cast.wav");
    magic.effectSound.Assign("hit.wav");
    magic.screenEffect.value = -1;
    magic.trailBlend.value = 2;
    magic.description.Assign("about");
    magic.prerequisites = new CSkillRefNode;
    magic.prerequisites->ref.value = 1;
    magic.prerequisites->requiredSkillLevel.value = 2;
}

// What loading a whole payload answered and how many bytes it took.
struct PayloadResult {
    bool ok = false;
    bool threw = false;
    uint32_t consumed = 0;
    uint32_t size = 0;
};

// Loads a payload (key string first) into `root`.
inline PayloadResult LoadPayload(CScenarioData& root, const Bytes& payload) {
    PayloadResult result;
    CDataFile file;
    file.OpenMemory(payload);
    result.size = file.GetSize();
    try {
        result.ok = root.scenarioKey.Load(file) && root.Load(file);
    } catch (const CVersionErrorHandler&) {
        result.threw = true;
    }
    result.consumed = file.GetPosition();
    return result;
}

}  // namespace kestu::test
