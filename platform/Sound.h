// Sound effects: WAV files of the "SOUND" folder played through the mixer, with a cache of 64.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/Record.h"
#include "platform/WaveFile.h"
#include "platform/host/AudioMixer.h"

// One loaded sound: its samples in a mixer voice.
class CSoundBuffer {
public:
    std::unique_ptr<kestu::MixerVoice> soundBuffer;  // null when nothing is loaded
    std::string fileName;                            // of the last load; empty after a release

    CSoundBuffer();
    ~CSoundBuffer();
    CSoundBuffer(const CSoundBuffer&) = delete;
    CSoundBuffer& operator=(const CSoundBuffer&) = delete;

    // A PCM WAV file relative to the resolver's current folder.
    bool Load(const char* name);
    // Converts the samples of the open file once and makes the voice.
    bool CreateFromWave(WaveSource& file, const WaveData& wave);
    // Stops, rewinds and plays once.
    void Play();
    bool IsPlaying();
    void Release();
};

// One cached sound; the record chain is the cache order, most recently used first.
class CSoundCacheEntry : public CRecord {
public:
    CString name;  // as requested
    CSoundBuffer buffer;

    explicit CSoundCacheEntry(const CString& name);
    ~CSoundCacheEntry() override;

    CRecord* Clone() const override;                                   // a new empty entry
    CRecord* CreateNext(CDataFile& file) override { return nullptr; }  // the cache is never stored
    using CRecord::Load;

    // Loads `name` from the project's "SOUND" folder.
    bool Load();
    // Plays; with wait, returns once the sound has ended. Answers true.
    bool Play(bool wait);
    bool IsPlaying();
};

// The cache of at most kSoundCacheSize entries.
constexpr int kSoundCacheSize = 64;
// Names this short cannot name a file (the default name is the bare ".wav").
constexpr int kMinSoundNameLength = 5;

extern CSoundCacheEntry* g_soundCache;
// The mixer once the output is up; null when no device opened (requests then go to the mixer
// running on the clock, so the game keeps its answers and its timing).
extern kestu::AudioMixer* g_directSound;

// Hooks of the frame step for a waited-for sound: `keepAlive` runs between the checks (it keeps
// the window alive, and ends the game by a throw when the user asks to quit), `rebase` once at
// the end (WaitFromLastFrame(0)). Null: not called.
extern void (*g_soundWaitKeepAlive)();
extern void (*g_soundWaitRebase)();

bool InitSound();
bool InitDirectSound();
bool PlaySoundFile(const CString& name, bool wait);
void ShutDownSound();
void ShutDownDirectSound();
// Nothing is ever lost on this platform.
void RestorePrimaryBuffer();

// Current folder := the project folder, then its "SOUND" folder; false when there is none.
bool EnterSoundFolder();
// The bytes of a music file relative to the current folder; false when it does not open
// (missing, a folder, outside the project). Sound effects are read piece by piece instead.
bool ReadSoundFile(const char* name, std::vector<uint8_t>& bytes);
