// Background music: one MIDI or MP3 file of the "SOUND" folder at a time, and its saved name.
#include "platform/Music.h"

#include <memory>

#include "platform/Mp3Music.h"
#include "platform/ShiftJis.h"
#include "platform/Sound.h"
#include "platform/Trace.h"
#include "platform/host/AudioMixer.h"
#include "platform/host/Host.h"

bool g_musicLoop = false;
CString g_currentMusic;
CString g_pushedMusic;
MusicState g_musicState;

namespace {

// The synthesizer lives from InitMusic to ShutDownMusic; streams borrow it.
std::unique_ptr<MidiSynth> g_midiSynth;

constexpr int kExtensionLength = 4;

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The last four bytes of the name against a lower-case extension, ASCII letters without case.
bool HasExtension(const CString& name, const char* extension) {
    const char* tail = name.text + name.length - kExtensionLength;
    for (int i = 0; i < kExtensionLength; ++i) {
        if (AsciiLower(tail[i]) != extension[i]) return false;
    }
    return true;
}

bool IsMusicSounding() {
    return (g_musicState.midiOpen || g_musicState.mp3Open) && kestu::GetMixer().IsMusicPlaying();
}

// Stops and frees whatever plays; the name goes, the loop flag stays.
void StopPlaying() {
    g_currentMusic.Assign("");
    if (g_musicState.midiOpen || g_musicState.mp3Open) {
        kestu::GetMixer().SetMusic(nullptr);
        g_musicState.midiOpen = false;
        g_musicState.mp3Open = false;
    }
}

bool StartMusic(const CString& name, bool loop) {
    if (!name.text || name.length < kMinMusicNameLength) {
        StopPlaying();
        return false;
    }
    // Only a music that really still loops is left alone: after a failed start the remembered
    // name alone must not answer true.
    if (loop && g_musicLoop && CompareNoCase(name.text, g_currentMusic.text) == 0 &&
        IsMusicSounding()) {
        return true;
    }
    StopPlaying();
    g_musicLoop = loop;
    g_currentMusic.Assign(name);

    // A project without a "SOUND" folder opens no music file, like a missing one.
    const bool inSoundFolder = EnterSoundFolder();
    const bool midi = HasExtension(name, ".mid");
    const bool mp3 = HasExtension(name, ".mp3");
    if (!midi && !mp3) return false;  // the name and the loop flag stay remembered
    std::vector<uint8_t> bytes;
    if (!inSoundFolder || !ReadSoundFile(name.text, bytes)) return false;

    std::unique_ptr<kestu::MusicStream> stream;
    if (midi) {
        if (g_midiSynth) stream = MidiStream::Open(*g_midiSynth, bytes, loop);
    } else {
        stream = Mp3Stream::Open(std::move(bytes), loop);
    }
    if (!stream) return false;
    g_musicState.midiOpen = midi;
    g_musicState.mp3Open = mp3;
    kestu::GetMixer().SetMusic(std::move(stream));
    return true;
}

void LogMusic(const std::string& line) {
    kestu::GetHost().LogAudio(line);
}

}  // namespace

void InitMusic(const std::vector<std::string>& soundfonts) {
    g_musicLoop = false;
    g_musicState = MusicState();
    g_currentMusic.Assign("");
    g_pushedMusic.Assign("");
    g_midiSynth = std::make_unique<MidiSynth>(soundfonts);
}

bool PlayMusicFile(const CString& name, bool loop) {
    const bool answer = StartMusic(name, loop);
    LogMusic("music " + QuoteTraceText(name.text) + " loop=" + (loop ? "1" : "0") + " -> " +
             (answer ? "1" : "0"));
    return answer;
}

void StopMusic() {
    StopPlaying();
    LogMusic("music stop");
}

void PushMusic() {
    g_pushedMusic.Assign(g_currentMusic);
    StopMusic();
}

void PopMusic() {
    if (g_musicLoop) PlayMusicFile(g_pushedMusic, true);
}

void ShutDownMusic() {
    StopPlaying();
    g_midiSynth.reset();
}
