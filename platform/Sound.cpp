// Sound effects: WAV files of the "SOUND" folder played through the mixer, with a cache of 64.
#include "platform/Sound.h"

#include <vector>

#include "platform/DataFile.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "platform/PlatformTexts.h"
#include "platform/ShiftJis.h"
#include "platform/Trace.h"
#include "platform/host/Host.h"

CSoundCacheEntry* g_soundCache = nullptr;
kestu::AudioMixer* g_directSound = nullptr;
void (*g_soundWaitKeepAlive)() = nullptr;
void (*g_soundWaitRebase)() = nullptr;

namespace {

// The set-up messages in the order of the set-up steps. Only the first can happen here: the
// other steps (cooperative level, primary buffer, its format) have nothing that can fail.
const char* const kInitMessages[] = {
    kSoundInitFailed,
    kSoundCooperativeLevelFailed,
    kSoundPrimaryBufferFailed,
    kSoundFormatFailed,
};

void ShowInitError(int step) {
    ShowSystemBox(kSoundErrorCaption, kInitMessages[step], kestu::BoxButtons::Ok);
}

void LogSoundRequest(const CString& name, bool wait, bool answer) {
    // A fight asks for a sound with every swing: the line is made only for a host that keeps it.
    if (!kestu::GetHost().LogsAudio()) return;
    kestu::GetHost().LogAudio("sound " + QuoteTraceText(name.text) + " wait=" + (wait ? "1" : "0") +
                              " -> " + (answer ? "1" : "0"));
}

// Unlinks the entry behind `previous` (or the head) and answers it, alone.
CSoundCacheEntry* Unlink(CSoundCacheEntry* previous, CSoundCacheEntry* entry) {
    if (previous) {
        previous->next = entry->next;
    } else {
        g_soundCache = static_cast<CSoundCacheEntry*>(entry->next);
    }
    entry->next = nullptr;
    return entry;
}

void PushFront(CSoundCacheEntry* entry) {
    entry->next = g_soundCache;
    g_soundCache = entry;
}

bool PlaySoundFileInner(const CString& name, bool wait) {
    if (!name.text || name.length < kMinSoundNameLength) return false;

    CSoundCacheEntry* previous = nullptr;
    CSoundCacheEntry* entry = g_soundCache;
    for (int index = 1; entry; ++index) {
        if (!entry->IsPlaying() && CompareNoCase(entry->name.text, name.text) == 0) {
            PushFront(Unlink(previous, entry));
            return entry->Play(wait);
        }
        if (index == kSoundCacheSize) {
            // The 64th entry was of no use: it goes, with anything behind it, to make room.
            previous->next = nullptr;
            delete entry;
            break;
        }
        previous = entry;
        entry = static_cast<CSoundCacheEntry*>(entry->next);
    }

    CSoundCacheEntry* made = new CSoundCacheEntry(name);
    PushFront(made);
    if (!made->Load()) {
        delete Unlink(nullptr, made);
        return false;
    }
    return made->Play(wait);
}

}  // namespace

bool EnterSoundFolder() {
    PathResolver& resolver = GetPathResolver();
    resolver.EnterProjectFolder();
    return resolver.ChangeDirectory("SOUND");
}

bool ReadSoundFile(const char* name, std::vector<uint8_t>& bytes) {
    CDataFile file;
    if (!file.Open(name, false)) return false;
    bytes.resize(file.GetSize());
    const bool ok = bytes.empty() || file.Read(bytes.data(), file.GetSize());
    file.Close();
    return ok;
}

// ---- CSoundBuffer ---------------------------------------------------------------------------

CSoundBuffer::CSoundBuffer() = default;

CSoundBuffer::~CSoundBuffer() {
    Release();
}

bool CSoundBuffer::Load(const char* name) {
    Release();
    fileName = name;
    // The samples are read as they are converted: a long sound is never held twice.
    FileWaveSource file;
    if (!file.Open(name)) return false;
    WaveData wave;
    if (!ReadWaveFile(file, &wave)) return false;
    return CreateFromWave(file, wave);
}

bool CSoundBuffer::CreateFromWave(WaveSource& file, const WaveData& wave) {
    std::shared_ptr<const kestu::SampleBlock> samples = ConvertWave(file, wave);
    if (!samples) return false;
    soundBuffer = std::make_unique<kestu::MixerVoice>(std::move(samples));
    kestu::GetMixer().Attach(soundBuffer.get());
    return true;
}

void CSoundBuffer::Play() {
    if (soundBuffer) kestu::GetMixer().Play(soundBuffer.get());
}

bool CSoundBuffer::IsPlaying() {
    return soundBuffer && kestu::GetMixer().IsPlaying(soundBuffer.get());
}

void CSoundBuffer::Release() {
    fileName.clear();
    if (!soundBuffer) return;
    kestu::GetMixer().Stop(soundBuffer.get());
    kestu::GetMixer().Detach(soundBuffer.get());
    soundBuffer.reset();
}

// ---- CSoundCacheEntry -----------------------------------------------------------------------

CSoundCacheEntry::CSoundCacheEntry(const CString& name) : name(name) {}

CSoundCacheEntry::~CSoundCacheEntry() = default;

CRecord* CSoundCacheEntry::Clone() const {
    return new CSoundCacheEntry(CString());
}

bool CSoundCacheEntry::Load() {
    // A project without a "SOUND" folder finds no file, like a missing one.
    if (!EnterSoundFolder()) return false;
    return buffer.Load(name.text);
}

bool CSoundCacheEntry::Play(bool wait) {
    buffer.Play();
    if (wait) {
        // The mixer clears the flag when the last frame has been rendered; yielding lets the
        // device (or, without one, the clock) move on.
        while (buffer.IsPlaying()) {
            if (g_soundWaitKeepAlive) g_soundWaitKeepAlive();
            kestu::GetHost().YieldNow();
        }
        if (g_soundWaitRebase) g_soundWaitRebase();
    }
    return true;
}

bool CSoundCacheEntry::IsPlaying() {
    return buffer.IsPlaying();
}

// ---- The sound layer ------------------------------------------------------------------------

bool InitSound() {
    g_soundCache = nullptr;
    return InitDirectSound();
}

bool InitDirectSound() {
    kestu::AudioMixer& mixer = kestu::GetMixer();
    if (!kestu::GetHost().OpenAudio(mixer)) {
        g_directSound = nullptr;
        ShowInitError(0);
        // No device: the mixer runs on the clock, so every answer and every wait stays the same.
        mixer.SetClock([] { return kestu::GetHost().NowMs(); });
        return false;
    }
    g_directSound = &mixer;
    return true;
}

bool PlaySoundFile(const CString& name, bool wait) {
    const bool answer = PlaySoundFileInner(name, wait);
    LogSoundRequest(name, wait, answer);
    return answer;
}

void ShutDownSound() {
    delete g_soundCache;  // the chain goes with its head
    g_soundCache = nullptr;
    ShutDownDirectSound();
}

void ShutDownDirectSound() {
    kestu::AudioMixer& mixer = kestu::GetMixer();
    if (g_directSound) kestu::GetHost().CloseAudio(mixer);
    mixer.SetClock(nullptr);
    g_directSound = nullptr;
}

void RestorePrimaryBuffer() {}
