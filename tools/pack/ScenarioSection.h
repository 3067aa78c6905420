// The "scenario" section: the scenario data file, built as records and saved through their Save.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "scenario/ScenarioData.h"
#include "tools/pack/Section.h"

namespace kestu::pack {

// JSON: one object. "path" (default "Main.ks2"); "scenarioKey" (required); the header texts
// "sourceName", "title", "creditLine1", "creditLine2", "startMap", "titleFunction",
// "gameOverFunction", "extraCommandLabel", "extraCommandFunction", "fontName", "titleMusic",
// "gameOverMusic"; "saveSlotCount"; "terms" (an object of slot numbers "0".."99" to texts);
// "systemSounds" {"decide", "cancel", "menuOpen", "cursor", "levelUp", "miss"};
// "systemColors" (an object of word numbers "0".."15" to "#RRGGBB"); "regenRates"
// {"apStand", "apWalk", "apDash", "mpStand", "mpWalk", "mpDash"}; "settings"
// {"unarmedCritical", "criticalDamage", "frontDamage", "sideDamage", "backDamage",
// "partyItemRange"}; and the lists "attributes", "disorders", "magic", "itemClasses",
// "equipPlaces", "items", "skills", "groups", "charas", "surfaces", "objects", with
// "surfacesCopy" and "objectsCopy" (copies of "surfaces" and "objects" when omitted).
//
// Records: arrays of objects whose fields are named as the record fields (camelCase); "id"
// defaults to the one before plus 1 and must rise strictly from 1; kinds by name ("weapon",
// "singleAttack"); references by id (0: none), checked against their target lists; colours
// "#RRGGBB"; texts UTF-8, stored as CP932, without NUL. Omitted fields keep the record's
// defaults; omitted header values take the table of scenario defaults.
class ScenarioSection : public Section {
public:
    static constexpr std::string_view kName = "scenario";

    ScenarioSection();

    std::string path = "Main.ks2";
    // The root that is written, with the defaults table applied; tests fill it from code.
    std::unique_ptr<CScenarioData> root;

    std::string_view Name() const override { return kName; }
    void Parse(const Json& value, const JsonPath& at, Checker& check) override;
    void Write(Output& out) const override;
};

// Applies the defaults table to a root's terms, music, sounds and colours.
void ApplyScenarioDefaults(CScenarioData& root);

}  // namespace kestu::pack
