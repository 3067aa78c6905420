// The "bitmaps" section: pictures written as 24-bit BMP files, scrambled with a key text or plain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Section.h"

namespace kestu::pack {

// JSON: an array of objects, each with
//   "path": project path (Output.h),
//   "key":  optional key text; when given the picture is scrambled so that the player's
//           unscrambler with this key restores it (the scenario key for the system pictures),
//   and the picture, either
//   "file": a BMP file of 8, 24 or 32 bits (relative to the description), or
//   "width", "height" (1 to 32768, at most 2^26 pixels), "fill" (colour 0xRRGGBB as a number,
//           default 0), "areas" ([{"x", "y", "w", "h", "color"}] filled in order) and
//           "pixels" ([{"x", "y", "color"}] marker pixels set last); areas and pixels lie
//           inside the picture.
class BitmapsSection : public Section {
public:
    static constexpr std::string_view kName = "bitmaps";

    struct Entry {
        std::string path;  // project path, UTF-8
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;    // top-down rows, 0x00RRGGBB
        std::optional<std::string> key;  // CP932 key text; none: written plain
    };

    // A flat picture to draw on from code.
    Entry& Add(std::string path, int32_t width, int32_t height, uint32_t fill = 0);

    std::vector<Entry> entries;

    std::string_view Name() const override { return kName; }
    void Parse(const Json& value, const JsonPath& path, Checker& check) override;
    void Write(Output& out) const override;
};

}  // namespace kestu::pack
