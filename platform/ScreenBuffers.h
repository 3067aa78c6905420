// The three screen buffers beside the screen surface, and the thirteen screen transitions.
#pragma once

#include "platform/Bitmap.h"

constexpr int SCREEN_BUFFER_COUNT = 3;
constexpr int TRANSITION_KIND_COUNT = 13;

// 0: the new picture of a transition; 1: scratch; 2: the old picture, BackupScreen/RestoreScreen.
extern CBitmap g_screenBuffers[SCREEN_BUFFER_COUNT];

void CreateScreenBuffers();
// Plain-stamp copies between g_screen and buffer index; an index outside 0-2 is ignored.
void SaveScreenToBuffer(int index);
void RestoreScreenFromBuffer(int index);
// From buffer 2 (old) to the current screen (new) in one of 13 ways over the frames; a kind
// outside 0-12 takes a random one, fewer than 2 frames play 2. The screen ends on the new
// picture, which buffer 0 holds too.
void PlayTransition(int kind, int frames);
