// Golden pictures: a picture made by a test against a 24-bit BMP under tests/golden/world. A
// mismatch writes the picture made and a diff beside the build; KESTU_UPDATE_GOLDENS=1 rewrites
// the goldens instead. The target defines KESTU_GOLDEN_DIR and KESTU_GOLDEN_OUT.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapFile.h"

namespace worldtest {

inline bool UpdatingGoldens() {
    const char* update = std::getenv("KESTU_UPDATE_GOLDENS");
    return update != nullptr && std::string(update) == "1";
}

inline void WriteBmp(const std::filesystem::path& file, const CBitmap& picture) {
    const std::vector<uint8_t> bytes = EncodeBitmapFile(picture);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Compares `made` with the golden of that name, pixel for pixel in 24 bits.
inline void ExpectGolden(const std::string& name, const CBitmap& made) {
    namespace fs = std::filesystem;
    const fs::path golden = fs::path(KESTU_GOLDEN_DIR) / (name + ".bmp");
    if (UpdatingGoldens()) {
        WriteBmp(golden, made);
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    CBitmap expected;
    ASSERT_TRUE(!bytes.empty() && expected.LoadFromMemory(bytes.data(), bytes.size()))
        << golden << " is missing or unreadable (KESTU_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(expected.width, made.width) << name;
    ASSERT_EQ(expected.height, made.height) << name;
    CBitmap diff(made.width, made.height);
    int wrong = 0;
    for (int i = 0; i < made.width * made.height; ++i) {
        const uint32_t want = expected.pixels[i] & 0x00FFFFFF;
        const uint32_t got = made.pixels[i] & 0x00FFFFFF;
        // The diff: red where the pictures differ, the golden dimmed elsewhere.
        diff.pixels[i] = want == got ? (want >> 2) & 0x003F3F3F : 0xFF0000;
        wrong += want != got;
    }
    if (wrong == 0) return;
    const fs::path out(KESTU_GOLDEN_OUT);
    WriteBmp(out / (name + ".actual.bmp"), made);
    WriteBmp(out / (name + ".diff.bmp"), diff);
    ADD_FAILURE() << name << ": " << wrong << " pixels differ from " << golden << "; see "
                  << out / (name + ".actual.bmp") << " and " << out / (name + ".diff.bmp");
}

}  // namespace worldtest
