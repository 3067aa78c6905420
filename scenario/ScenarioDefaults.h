// The table of scenario defaults and the fixed key text of the scenario data file.
#pragma once

#include <cstdint>

// The envelope key of the scenario data file: 22 single-byte characters of our own, the same
// in every writer and reader. It is part of the file format (an envelope, not a secret).
constexpr const char kScenarioFileKey[] = "KestuScenarioEnvelope2";
static_assert(sizeof(kScenarioFileKey) == 23, "the key text is 22 characters");

constexpr int kTermCount = 100;
constexpr int kSystemSoundCount = 6;
constexpr int kSystemColorCount = 16;

struct CTermDefault {
    const char* text;         // Shift-JIS
    const char* description;  // what the slot labels
};

// Default text and description of term slots 0 to 99.
extern const CTermDefault kTermDefaults[kTermCount];
extern const char* const kDefaultTitleMusic;
extern const char* const kDefaultGameOverMusic;
// Decide, cancel, menu open, cursor, level up, miss.
extern const char* const kDefaultSystemSounds[kSystemSoundCount];
extern const uint32_t kDefaultSystemColors[kSystemColorCount];  // 0x00RRGGBB

// The term slot whose default files older than version 201 take ("ホットキー").
constexpr int kHotkeyTerm = 75;
