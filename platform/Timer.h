// The millisecond clock of the game, read from the host.
#pragma once

bool InitTimer();  // always succeeds: the host clock needs no set-up
double GetTime();  // milliseconds
