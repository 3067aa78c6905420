// CDisorderData, CDisorderEffect, CDisorderParam and CDisorderLink: stored forms, copies and
// the list-wide resolve.
#include "scenario/DisorderData.h"

#include "platform/DataFile.h"
#include "scenario/AttributeData.h"
#include "scenario/OwnedList.h"
#include "scenario/ScenarioData.h"

// Stores, copies and resolves disorders together with their effects, ending conditions and
// attribute list. Loading a disorder reads its own fields and fills the three lists in stored
// order; references are connected later by the list-wide Resolve. That pass needs the scenario's
// attribute list in place, because conditions are looked up in it. Each disorder owns its lists,
// so copies duplicate them.
bool CDisorderEffect::Load(CDataFile& file) {
    const bool ok = CRecord::Load(file) && type.Load(file) && value.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CDisorderEffect::Save(CDataFile& file) {
    return CRecord::Save(file) && type.Save(file) && value.Save(file);
}

bool CDisorderParam::Load(CDataFile& file) {
    // The reference is read for every type, even a duration that makes no use of it; skipping it
    // would shift all later reads.
    const bool ok =
        CRecord::Load(file) && type.Load(file) && value.Load(file) && reference.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CDisorderParam::Save(CDataFile& file) {
    return CRecord::Save(file) && type.Save(file) && value.Save(file) && reference.Save(file);
}

CDisorderData::CDisorderData(const char* name) : CNamedRecord(name) {}

CDisorderData::CDisorderData(const CDisorderData& other)
    : CNamedRecord(other),
      marker(other.marker),
      color(other.color),
      effectWord(other.effectWord),
      effects(CloneEach(other.effects)),
      conditionWord(other.conditionWord),
      conditions(CloneEach(other.conditions)),
      attributeMode(other.attributeMode),
      attributeWord(other.attributeWord),
      attributes(CloneOwned(other.attributes)) {}

CDisorderData::~CDisorderData() {
    delete effects;
    delete conditions;
    delete attributes;
}

bool CDisorderData::Load(CDataFile& file) {
    // attributeMode lies between the conditions and the head word of the attribute list, and Save
    // writes it at the same place.
    const bool ok = CNamedRecord::Load(file) && marker.Load(file) && file.Read32(color) &&
                    file.Read32(effectWord) && LoadOwned(effectWord, effects, file) &&
                    file.Read32(conditionWord) && LoadOwned(conditionWord, conditions, file) &&
                    file.Read32(attributeMode) && file.Read32(attributeWord) &&
                    LoadOwned(attributeWord, attributes, file);
    if (!ok) follows = false;
    return ok;
}

bool CDisorderData::Save(CDataFile& file) {
    return CNamedRecord::Save(file) && marker.Save(file) && file.Write32(color) &&
           SaveOwned(effects, file) && SaveOwned(conditions, file) && file.Write32(attributeMode) &&
           SaveOwned(attributes, file);
}

void CDisorderData::Resolve(CDisorderData* first) {
    // Fetched once for all disorders. Without a scenario it is null, and the conditions are
    // resolved against a null list.
    CRecord* attributeList = g_scenarioData ? g_scenarioData->attributeList : nullptr;
    for (CDisorderData* d = first; d; d = static_cast<CDisorderData*>(d->next)) {
        if (d->attributes) d->attributes->Resolve();
        // A condition holds a bare reference and must be handed the list to search, while the
        // attribute list above resolves without an argument.
        for (CRecord* c = d->conditions; c; c = c->next)
            static_cast<CDisorderParam*>(c)->reference.Resolve(attributeList);
    }
}
