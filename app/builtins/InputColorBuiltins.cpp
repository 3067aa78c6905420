// Handlers of GetKey, GetJoy, GetAxis, SysButton and MakeColor.
#include <algorithm>

#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"
#include "platform/Input.h"

void GetKeyHandler() {
    SetResultInt(GetKeyStatus(ArgInt(0)));  // codes outside the table read as up (0)
}

void GetJoyHandler() {
    SetResultInt(GetJoyStatus(ArgInt(0)));
}

void GetAxisHandler() {
    SetResultInt(GetJoyAxisValue(ArgInt(0)));
}

void MakeColorHandler() {
    const auto channel = [](int i) { return std::clamp(ArgInt(i), 0, 255); };
    SetResultInt((channel(0) << 16) | (channel(1) << 8) | channel(2));
}

void SysButtonHandler() {
    const int action = ArgInt(0);
    SetResultInt(action >= 0 && action < ACTION_COUNT ? GetActionStatus(action) : 0);
}
