// Handlers of the built-ins that need no game world, bitmaps apart: strings, random numbers,
// maths, input reads and colours, sound.
#pragma once

// Strings.
void StrlenHandler();
void StrcmpHandler();
void StricmpHandler();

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
void PlayMusicHandler();
