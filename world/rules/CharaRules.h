// The disorder rolls of weapons, ammunition, magic and medicine.
#pragma once

class CChara;
class CDisorderData;
class CDisorderLink;

// One roll of RandomFloat (100), drawn first whatever the percentage: a negative percentage
// cures the disorder when the roll is below its size, a positive one inflicts it (through
// CChara::AddDisorder, which rolls again for the resistance) when the roll is below it. Nothing,
// no roll, without disorder or character.
void RollDisorder(CDisorderData* disorder, CChara* chara, float percentage);
// RollDisorder for every entry of the list with its own percentage, in order; an entry whose
// disorder is missing is skipped without a roll.
void RollDisorderList(CDisorderLink* links, CChara* chara);
