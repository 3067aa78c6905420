// The program's one random generator: a 32-bit LCG shared by the game, the scripts and the
// envelope.
#pragma once

#include <cstdint>

constexpr int kRandomMax = 32767;  // draws are 15 bits

void SeedRandom(uint32_t seed);  // the state before any seeding is 1
int NextRandom();                // advances the state; 0 to kRandomMax
uint32_t GetRandomState();

void RandomizeByTime();            // seed := low 32 bits of GetTime's bit pattern
int RandomInt(int n);              // 0 to n - 1; 0 for n below 1
int RandomIntRange(int a, int b);  // a to b; a when the span is below 1
float RandomFloat(float f);        // 0 to f, both ends possible
float RandomFloatRange(float a, float b);
