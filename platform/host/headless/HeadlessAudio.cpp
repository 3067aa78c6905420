// The headless host's side of audio: no device, a log of every sound and music request.
#include "platform/host/headless/HeadlessHost.h"

namespace kestu {

void HeadlessHost::LogAudio(std::string_view line) {
    if (!logsAudio_) return;
    audioLines_.Add(std::string(line));
    NoteTraceLine(line);
    if (boxSink_) boxSink_(audioLines_.Kept().back());
}

}  // namespace kestu
