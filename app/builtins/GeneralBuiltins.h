// Handlers of the built-ins that need no game world, bitmaps apart: memory, dialogs and the
// cursor, sound, timing, strings, random numbers, maths, input reads and colours.
#pragma once

// Memory on the checked script heap: each free frees only what its own allocator recorded.
void MallocHandler();
void FreeHandler();
void AllocArray2DHandler();
void FreeArray2DHandler();
void AllocArray3DHandler();
void FreeArray3DHandler();

// Dialogs and the mouse cursor.
extern bool g_cursorShown;  // what ShowCursor last set; false at start
void SysDialogHandler();
void YesNoDialogHandler();
void InputStringHandler();
void ShowCursorHandler();
void GetCursorPosHandler();

// Waits, the timer and the frame rate.
void AWaitHandler();
void WaitHandler();
void TimerHandler();
void SetFPSHandler();
void GetFPSHandler();

// Strings.
void StrlenHandler();
void StrcmpHandler();
void StricmpHandler();
void FormIntHandler();
void FormFloatHandler();
void FormDoubleHandler();

// Random numbers, over the program's one generator.
void RandomizeHandler();
void RandHandler();
void Rand2Handler();
void FRandHandler();
void FRand2Handler();

// Maths on doubles (abs on an int).
void AbsHandler();
void FabsHandler();
void SinHandler();
void CosHandler();
void TanHandler();
void AsinHandler();
void AcosHandler();
void AtanHandler();
void Atan2Handler();
void SinhHandler();
void CoshHandler();
void TanhHandler();
void SqrtHandler();
void PowHandler();
void ExpHandler();
void LogHandler();
void Log10Handler();
void FmodHandler();
void ModfHandler();

// Input reads: codes outside their tables answer 0.
void GetKeyHandler();
void GetJoyHandler();
void GetAxisHandler();
void SysButtonHandler();

// A 0xRRGGBB colour of three channels, each clamped to 0..255.
void MakeColorHandler();

// Sound and music.
void PlaySoundHandler();
void PlayMusicHandler();
