// Background music: one MIDI or MP3 file of the "SOUND" folder at a time, and its saved name.
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/MidiMusic.h"

// Which decoder holds the music that was last started (at most one of the two).
struct MusicState {
    bool midiOpen = false;
    bool mp3Open = false;
};

extern bool g_musicLoop;        // loop flag of the last request that passed the name check
extern CString g_currentMusic;  // name of the last music started; empty after StopMusic
extern CString g_pushedMusic;   // kept by PushMusic
extern MusicState g_musicState;

// Makes the synthesizer with the first soundfont of the list that loads.
void InitMusic(const std::vector<std::string>& soundfonts = MidiSynth::DefaultSoundfonts());
// True when the music started or already loops; false for a short name (which stops the
// music), another extension, or a file that does not open.
bool PlayMusicFile(const CString& name, bool loop);
void StopMusic();
void PushMusic();
void PopMusic();
void ShutDownMusic();

// Names this short cannot name a music file; asking for one stops the music.
constexpr int kMinMusicNameLength = 5;
