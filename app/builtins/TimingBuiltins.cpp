// Handlers of AWait, Wait, Timer, SetFPS and GetFPS.
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"
#include "platform/FrameStep.h"
#include "platform/Timer.h"

void AWaitHandler() {
    WaitFromLastFrame(ArgInt(0));
}

void WaitHandler() {
    WaitMilliseconds(ArgInt(0));
}

void TimerHandler() {
    SetResultDouble(GetTime());
}

void SetFPSHandler() {
    const int32_t fps = ArgInt(0);
    // Below 1 the period would be infinite or negative and SyncFrame would never return.
    if (fps < 1) return;
    SetFrameRate(fps);
}

void GetFPSHandler() {
    SetResultDouble(GetMeasuredFPS());
}
