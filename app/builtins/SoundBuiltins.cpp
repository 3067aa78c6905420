// Handlers of the sound and music built-ins.
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"
#include "platform/Music.h"
#include "platform/Sound.h"

void PlaySoundHandler() {
    SetResultInt(PlaySoundFile(ArgString(0), ArgInt(1) != 0) ? 1 : 0);
}

void PlayMusicHandler() {
    SetResultInt(PlayMusicFile(ArgString(0), ArgInt(1) != 0) ? 1 : 0);
}
