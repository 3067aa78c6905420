// Handlers of the character, party and group built-ins: making and keeping characters, their
// names, sides and parties, the operated character, placing characters on the map, where they
// stand and face, what the operated character does, and their animation queues.
#pragma once

void CreateCharaHandler();
void RegisterCharaHandler();
void GetRegistCharaHandler();
void SetCharaNameHandler();
void SetCharaFaceHandler();
void SetCharaGroupHandler();
void SetCharaPartyHandler();
void GetCurrentCharaHandler();
void SetCurrentCharaHandler();
void PutCharaHandler();
void PutPlayerHandler();
void RegisterPartyHandler();
void SetGroupRelationHandler();
void PutRandomCharaHandler();
void SetTransitHandler();
void FreezeCharaHandler();
void SpeakCharaHandler();
void InvestigateHandler();
void CheckPos2Handler();
void CheckPos3Handler();
void CheckRect2Handler();
void CheckRect3Handler();
void GetCharaPosHandler();
void GetCharaDirHandler();
void SetCharaDirHandler();
void PushCharaAnimHandler();
void WaitCharaAnimHandler();

// A character CreateChara made is owned by nobody until the map or the registry takes it.
// Deletes every such character that neither took; the game's reset (after the map's
// characters went) and the shutdown call it, so no character outlives the script variables
// that could hold it.
void FreeUnownedCharas();
