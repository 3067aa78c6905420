// The scenario accessors: each one read of the root.

#include "scenario/Accessors.h"

#include "platform/Music.h"
#include "platform/Sound.h"
#include "scenario/ScenarioData.h"

// Every function here follows one pattern: load the global root pointer, take one fixed slot of
// one of its arrays or fields, and hand back the value or pass it to the music or sound layer. No
// state is kept between calls, so calls can come in any order once the root is in place, and a
// replaced root takes effect at the next call. The literal index is the only link between a
// function's name and its data, so a wrong number still compiles and quietly yields a neighbouring
// entry.
const char* GetTermItem() {
    return g_scenarioData->terms[0].text;
}

const char* GetTermMagic() {
    return g_scenarioData->terms[1].text;
}

const char* GetTermEquip() {
    return g_scenarioData->terms[2].text;
}

// The result is a bare pointer with no length beside it. In Shift-JIS a character may take one or
// two bytes, so a term of four kanji measures 8 bytes; code that cuts or centres the text must not
// split a pair.
const char* GetTermSkill() {
    return g_scenarioData->terms[3].text;
}

const char* GetTermStatus() {
    return g_scenarioData->terms[4].text;
}

const char* GetTermParty() {
    return g_scenarioData->terms[5].text;
}

const char* GetTermMap() {
    return g_scenarioData->terms[6].text;
}

const char* GetTermSystem() {
    return g_scenarioData->terms[7].text;
}

const char* GetTermCancel() {
    return g_scenarioData->terms[8].text;
}

const char* GetTermLevel() {
    return g_scenarioData->terms[9].text;
}

const char* GetTermExp() {
    return g_scenarioData->terms[10].text;
}

// The gauge's name only; the word for its capacity is a separate entry, slot 35, so changing one
// leaves the other as it was.
const char* GetTermAp() {
    return g_scenarioData->terms[11].text;
}

const char* GetTermHp() {
    return g_scenarioData->terms[12].text;
}

const char* GetTermMp() {
    return g_scenarioData->terms[13].text;
}

const char* GetTermAttack() {
    return g_scenarioData->terms[14].text;
}

const char* GetTermDefense() {
    return g_scenarioData->terms[15].text;
}

const char* GetTermMagicAttack() {
    return g_scenarioData->terms[16].text;
}

const char* GetTermMagicDefense() {
    return g_scenarioData->terms[17].text;
}

const char* GetTermFaction() {
    return g_scenarioData->terms[18].text;
}

const char* GetTermAttribute() {
    return g_scenarioData->terms[19].text;
}

const char* GetTermDisorder() {
    return g_scenarioData->terms[20].text;
}

const char* GetTermItemCapacity() {
    return g_scenarioData->terms[21].text;
}

const char* GetTermBelongings() {
    return g_scenarioData->terms[22].text;
}

const char* GetTermMoney() {
    return g_scenarioData->terms[23].text;
}

const char* GetTermCurrency() {
    return g_scenarioData->terms[24].text;
}

const char* GetTermSkillLevel() {
    return g_scenarioData->terms[25].text;
}

// Kind and class are different entries: this one is slot 26, while GetTermItemClass reads slot 40.
const char* GetTermItemKind() {
    return g_scenarioData->terms[26].text;
}

const char* GetTermWeapon() {
    return g_scenarioData->terms[27].text;
}

const char* GetTermArmor() {
    return g_scenarioData->terms[28].text;
}

// Slot 29 is the word for ammunition itself; GetTermAmmoClass has its own word in slot 39.
const char* GetTermAmmo() {
    return g_scenarioData->terms[29].text;
}

const char* GetTermMedicine() {
    return g_scenarioData->terms[30].text;
}

const char* GetTermMagicBook() {
    return g_scenarioData->terms[31].text;
}

const char* GetTermSkillBook() {
    return g_scenarioData->terms[32].text;
}

const char* GetTermCharm() {
    return g_scenarioData->terms[33].text;
}

const char* GetTermEquipPlace() {
    return g_scenarioData->terms[34].text;
}

const char* GetTermApCapacity() {
    return g_scenarioData->terms[35].text;
}

const char* GetTermRangedWeapon() {
    return g_scenarioData->terms[36].text;
}

const char* GetTermMinRange() {
    return g_scenarioData->terms[37].text;
}

const char* GetTermMaxRange() {
    return g_scenarioData->terms[38].text;
}

const char* GetTermAmmoClass() {
    return g_scenarioData->terms[39].text;
}

const char* GetTermItemClass() {
    return g_scenarioData->terms[40].text;
}

const char* GetTermSpecialEffect() {
    return g_scenarioData->terms[41].text;
}

const char* GetTermMagicKind() {
    return g_scenarioData->terms[42].text;
}

const char* GetTermAreaAttack() {
    return g_scenarioData->terms[43].text;
}

const char* GetTermSingleAttack() {
    return g_scenarioData->terms[44].text;
}

const char* GetTermAreaHeal() {
    return g_scenarioData->terms[45].text;
}

const char* GetTermSingleHeal() {
    return g_scenarioData->terms[46].text;
}

const char* GetTermSummon() {
    return g_scenarioData->terms[47].text;
}

const char* GetTermSpreadAngle() {
    return g_scenarioData->terms[48].text;
}

const char* GetTermTarget() {
    return g_scenarioData->terms[49].text;
}

const char* GetTermQuantity() {
    return g_scenarioData->terms[50].text;
}

const char* GetTermHealPower() {
    return g_scenarioData->terms[51].text;
}

const char* GetTermRangeFactor() {
    return g_scenarioData->terms[52].text;
}

// The index steps from 52 to 54 here. Up to GetTermRangeFactor a getter's slot equals the number
// of getters before it; from here on it is one more, so this one has 53 before it and reads 54.
// Closing the gap would shift every later label by one.
const char* GetTermLifetime() {
    return g_scenarioData->terms[54].text;
}

const char* GetTermStock() {
    return g_scenarioData->terms[55].text;
}

const char* GetTermDeposit() {
    return g_scenarioData->terms[56].text;
}

const char* GetTermWalkSpeed() {
    return g_scenarioData->terms[57].text;
}

const char* GetTermAttackHitRate() {
    return g_scenarioData->terms[58].text;
}

const char* GetTermMagicHitRate() {
    return g_scenarioData->terms[59].text;
}

const char* GetTermCritical() {
    return g_scenarioData->terms[60].text;
}

const char* GetTermKillCount() {
    return g_scenarioData->terms[61].text;
}

const char* GetTermIncapacitated() {
    return g_scenarioData->terms[62].text;
}

const char* GetTermDetail() {
    return g_scenarioData->terms[63].text;
}

const char* GetTermUse() {
    return g_scenarioData->terms[64].text;
}

const char* GetTermCast() {
    return g_scenarioData->terms[65].text;
}

const char* GetTermDeathCount() {
    return g_scenarioData->terms[66].text;
}

const char* GetTermLoadAmmo() {
    return g_scenarioData->terms[67].text;
}

// Loading a saved game; GetTermLoadAmmo, one slot earlier, is the other "load", and swapping the
// two would still compile.
const char* GetTermLoadGame() {
    return g_scenarioData->terms[68].text;
}

const char* GetTermSaveGame() {
    return g_scenarioData->terms[69].text;
}

const char* GetTermBackToTitle() {
    return g_scenarioData->terms[70].text;
}

const char* GetTermQuitGame() {
    return g_scenarioData->terms[71].text;
}

const char* GetTermOption() {
    return g_scenarioData->terms[72].text;
}

const char* GetTermNewGame() {
    return g_scenarioData->terms[73].text;
}

const char* GetTermCredit() {
    return g_scenarioData->terms[74].text;
}

// The highest term slot read here, so the array must hold at least 76 entries.
const char* GetTermHotkey() {
    return g_scenarioData->terms[75].text;
}

// The two tunes are named fields of the root, unlike the effects below, which share one indexed
// array.
bool PlayTitleMusic() {
    return PlayMusicFile(g_scenarioData->titleMusic, true);
}

bool PlayGameOverMusic() {
    return PlayMusicFile(g_scenarioData->gameOverMusic, true);
}

// The second argument changes meaning between the two layers: for music, true asks for looping;
// here, false asks not to wait for the sound to end.
bool PlayDecideSound() {
    return PlaySoundFile(g_scenarioData->systemSounds[0], false);
}

bool PlayCancelSound() {
    return PlaySoundFile(g_scenarioData->systemSounds[1], false);
}

bool PlayMenuOpenSound() {
    return PlaySoundFile(g_scenarioData->systemSounds[2], false);
}

bool PlayCursorSound() {
    return PlaySoundFile(g_scenarioData->systemSounds[3], false);
}

bool PlayLevelUpSound() {
    return PlaySoundFile(g_scenarioData->systemSounds[4], false);
}

bool PlayMissSound() {
    return PlaySoundFile(g_scenarioData->systemSounds[5], false);
}

// The sample pictures fill their unused pixels with 0xFF00FF, so this word has to hold the same
// value for that backing to be left out. That colour reads the same with red and blue swapped, so
// it would not reveal a mistake in byte order.
uint32_t GetSystemColorKey() {
    return g_scenarioData->systemColors[0];
}

uint32_t GetTextColor() {
    return g_scenarioData->systemColors[1];
}

uint32_t GetHighlightColor() {
    return g_scenarioData->systemColors[2];
}

uint32_t GetEnabledColor() {
    return g_scenarioData->systemColors[3];
}

uint32_t GetDisabledColor() {
    return g_scenarioData->systemColors[4];
}

uint32_t GetLinkedSlotColor() {
    return g_scenarioData->systemColors[5];
}

uint32_t GetShadowColor() {
    return g_scenarioData->systemColors[6];
}

uint32_t GetDamageColor() {
    return g_scenarioData->systemColors[7];
}

// Word 8 is skipped, so the index is 9, not the 8 that would follow GetDamageColor.
uint32_t GetRecoveryColor() {
    return g_scenarioData->systemColors[9];
}

uint32_t GetMpRecoveryColor() {
    return g_scenarioData->systemColors[10];
}

// A second jump, over word 11: from here on the index is two more than the number of colour
// getters before this one, 10 + 2 = 12.
uint32_t GetMoneyColor() {
    return g_scenarioData->systemColors[12];
}

uint32_t GetDeathTextColor() {
    return g_scenarioData->systemColors[13];
}

uint32_t GetMapMarkerColor() {
    return g_scenarioData->systemColors[14];
}

uint32_t GetFpsColor() {
    return g_scenarioData->systemColors[15];
}

// The rates are laid out as three AP entries, then three MP entries, each in the order stand,
// walk, dash. They are stored as objects read through AsFloat(), not as plain floats.
float GetApRegenStand() {
    return g_scenarioData->regenRates[0].AsFloat();
}

float GetApRegenWalk() {
    return g_scenarioData->regenRates[1].AsFloat();
}

float GetApRegenDash() {
    return g_scenarioData->regenRates[2].AsFloat();
}

float GetMpRegenStand() {
    return g_scenarioData->regenRates[3].AsFloat();
}

// Index 4 is 3 for the MP group plus 1 for walking. Rates may be fractions: at 0.25 a frame, a
// point takes four frames, and a caller that cut each gain to an integer would never gain it.
float GetMpRegenWalk() {
    return g_scenarioData->regenRates[4].AsFloat();
}

float GetMpRegenDash() {
    return g_scenarioData->regenRates[5].AsFloat();
}

// Settings are records, of which only the value member is returned, with no limit applied; a
// caller that needs a range must enforce it.
int32_t GetUnarmedCriticalRate() {
    return g_scenarioData->settings[0].value;
}

int32_t GetCriticalDamageRate() {
    return g_scenarioData->settings[1].value;
}

// The index goes from 1 to 5 because the three damage percents keep their places between;
// renumbering this to 2 would return the front damage percent as a range.
int32_t GetPartyItemRange() {
    return g_scenarioData->settings[5].value;
}
