// Seeds for the MIDI fuzz target: the shapes of the music tests (a one-note tune, files that end
// at once, tracks that do not read), a type-1 file of two tracks and one with a chunk of another
// kind before its second track.
#include <fstream>
#include <string>

#include "tests/platform/MidiShapes.h"

namespace {

using kestu::testing::MidiBytes;

void Put(const std::string& folder, const std::string& name, const MidiBytes& b) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    for (const kestu::testing::MidiShape& shape : kestu::testing::MidiShapes()) {
        Put(folder, shape.name, shape.bytes);
    }
    using kestu::testing::kOneNoteTrack;
    Put(folder, "type1", kestu::testing::MidiFile({kOneNoteTrack, kOneNoteTrack}, 1, 96));
    MidiBytes foreign = kestu::testing::MidiFile({kOneNoteTrack}, 1);
    foreign[11] = 2;  // two tracks, the second behind another chunk
    kestu::testing::PutMidiChunk(foreign, "XFIH", {1, 2, 3});
    kestu::testing::PutMidiChunk(foreign, "MTrk", kOneNoteTrack);
    Put(folder, "foreign-chunk", foreign);
    return 0;
}
