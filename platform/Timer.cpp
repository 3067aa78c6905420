// The millisecond clock of the game, read from the host.
#include "platform/Timer.h"

#include "platform/host/Host.h"

bool InitTimer() {
    return true;
}

double GetTime() {
    return kestu::GetHost().NowMs();
}
