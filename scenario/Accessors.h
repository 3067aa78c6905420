// The scenario accessors: one small function per term, colour, sound, rate and setting of the root.
#pragma once

#include <cstdint>

// Each reads g_scenarioData, which must exist; none caches, converts or checks.

// Term texts (Shift-JIS), valid while the root lives. Slot 53 has no accessor.
const char* GetTermItem();           // 0
const char* GetTermMagic();          // 1
const char* GetTermEquip();          // 2
const char* GetTermSkill();          // 3
const char* GetTermStatus();         // 4
const char* GetTermParty();          // 5
const char* GetTermMap();            // 6
const char* GetTermSystem();         // 7
const char* GetTermCancel();         // 8
const char* GetTermLevel();          // 9
const char* GetTermExp();            // 10
const char* GetTermAp();             // 11
const char* GetTermHp();             // 12
const char* GetTermMp();             // 13
const char* GetTermAttack();         // 14
const char* GetTermDefense();        // 15
const char* GetTermMagicAttack();    // 16
const char* GetTermMagicDefense();   // 17
const char* GetTermFaction();        // 18
const char* GetTermAttribute();      // 19
const char* GetTermDisorder();       // 20
const char* GetTermItemCapacity();   // 21
const char* GetTermBelongings();     // 22
const char* GetTermMoney();          // 23
const char* GetTermCurrency();       // 24
const char* GetTermSkillLevel();     // 25
const char* GetTermItemKind();       // 26
const char* GetTermWeapon();         // 27
const char* GetTermArmor();          // 28
const char* GetTermAmmo();           // 29
const char* GetTermMedicine();       // 30
const char* GetTermMagicBook();      // 31
const char* GetTermSkillBook();      // 32
const char* GetTermCharm();          // 33
const char* GetTermEquipPlace();     // 34
const char* GetTermApCapacity();     // 35
const char* GetTermRangedWeapon();   // 36
const char* GetTermMinRange();       // 37
const char* GetTermMaxRange();       // 38
const char* GetTermAmmoClass();      // 39
const char* GetTermItemClass();      // 40
const char* GetTermSpecialEffect();  // 41
const char* GetTermMagicKind();      // 42
const char* GetTermAreaAttack();     // 43
const char* GetTermSingleAttack();   // 44
const char* GetTermAreaHeal();       // 45
const char* GetTermSingleHeal();     // 46
const char* GetTermSummon();         // 47
const char* GetTermSpreadAngle();    // 48
const char* GetTermTarget();         // 49
const char* GetTermQuantity();       // 50
const char* GetTermHealPower();      // 51
const char* GetTermRangeFactor();    // 52
const char* GetTermLifetime();       // 54
const char* GetTermStock();          // 55
const char* GetTermDeposit();        // 56
const char* GetTermWalkSpeed();      // 57
const char* GetTermAttackHitRate();  // 58
const char* GetTermMagicHitRate();   // 59
const char* GetTermCritical();       // 60
const char* GetTermKillCount();      // 61
const char* GetTermIncapacitated();  // 62
const char* GetTermDetail();         // 63
const char* GetTermUse();            // 64
const char* GetTermCast();           // 65
const char* GetTermDeathCount();     // 66
const char* GetTermLoadAmmo();       // 67
const char* GetTermLoadGame();       // 68
const char* GetTermSaveGame();       // 69
const char* GetTermBackToTitle();    // 70
const char* GetTermQuitGame();       // 71
const char* GetTermOption();         // 72
const char* GetTermNewGame();        // 73
const char* GetTermCredit();         // 74
const char* GetTermHotkey();         // 75

// Music (looping) and system sounds (not waiting); the layer's answer.
bool PlayTitleMusic();
bool PlayGameOverMusic();
bool PlayDecideSound();
bool PlayCancelSound();
bool PlayMenuOpenSound();
bool PlayCursorSound();
bool PlayLevelUpSound();
bool PlayMissSound();

// Colour words (0x00RRGGBB). Words 8 and 11 are kept but have no accessor.
uint32_t GetSystemColorKey();   // word 0
uint32_t GetTextColor();        // word 1
uint32_t GetHighlightColor();   // word 2
uint32_t GetEnabledColor();     // word 3
uint32_t GetDisabledColor();    // word 4
uint32_t GetLinkedSlotColor();  // word 5
uint32_t GetShadowColor();      // word 6
uint32_t GetDamageColor();      // word 7
uint32_t GetRecoveryColor();    // word 9
uint32_t GetMpRecoveryColor();  // word 10
uint32_t GetMoneyColor();       // word 12
uint32_t GetDeathTextColor();   // word 13
uint32_t GetMapMarkerColor();   // word 14
uint32_t GetFpsColor();         // word 15

// Gauge gains per frame.
float GetApRegenStand();
float GetApRegenWalk();
float GetApRegenDash();
float GetMpRegenStand();
float GetMpRegenWalk();
float GetMpRegenDash();

// Settings. The front, side and back damage percents (settings 2 to 4) have no accessor.
int32_t GetUnarmedCriticalRate();
int32_t GetCriticalDamageRate();
int32_t GetPartyItemRange();
