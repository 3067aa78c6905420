// One frame of ordinary play, the heart of every map function (the NormalProcess built-in).
#pragma once

#include <cstdint>

// Clears the use log, turns the view and switches the operated character on their actions,
// opens the main menu or runs the hotkeys, updates every character on the map, and with `draw`
// not 0 renders the map, the particles, the compass, the mini status and the frame rate and
// shows the frame at its pace (with 0 nothing is drawn and nothing waits). Without an operated
// character the scene runs on for 10 frames and the game over takes over; when the scenario's
// game-over function returns, the frame goes on.
void NormalProcess(int32_t draw);

// The rate the frame step measured, in the top left corner of the screen surface, with the
// project's system font and the scenario's shadow and FPS colours: the ShowFPS built-in, and
// the play frame's while the FPS-display setting is on. Nothing before the project is loaded.
void ShowFrameRate();
