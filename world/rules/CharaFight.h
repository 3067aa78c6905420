// The area query of fighting and magic: the characters in a distance band and a cone ahead of an
// actor, collected into g_targetCharas.
#pragma once

#include <cstdint>

class CChara;

// Relation filters of CollectTargets.
constexpr int32_t kCollectFriends = 0;  // friendly characters only
constexpr int32_t kCollectAll = 1;      // friendly, neutral and hostile
constexpr int32_t kCollectFoes = 2;     // hostile only (and every mode above)

// Every map character whose float position lies min <= distance <= max from the actor and
// within degrees / 2 of its facing gets its marks set to `mark` (every other: 0); those of the
// relation the mode takes and with life above 0 are listed in g_targetCharas, in map-list order.
// The old list is deleted first.
void CollectTargets(CChara* actor, int32_t relationMode, float min, float max, float degrees,
                    int32_t mark);
