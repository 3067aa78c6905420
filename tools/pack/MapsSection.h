// The "maps" section: map files in the project's "MAP" folder, saved by the player's own map
// records and enveloped with the map file key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Section.h"

namespace kestu::pack {

// JSON: an array of maps, each an object with
//   "file":        the file name inside "MAP" (required),
//   "name":        the map's name (default "未定"),
//   "mapFunction": the script map function that runs on the map (default empty),
//   "picture":     the map picture (default "_Map.bmp"),
//   "markerX", "markerY": the point on the picture (default 128 each),
//   "width", "height": cells along x and y, 0 to 1024 each (required),
//   "version":     the stored version word, 0 to 4294967295 (default 203; the layout is 203's),
//   "fill":        the stack of every cell (default one empty surface),
//   "cells":       [{"x", "y", "stack"}]: cells whose stack differs from the fill.
// A stack lists its surfaces bottom up and holds at least one; a surface is {"gap" 0,
// "height" 0, "dir" 4, "effect" 0, "kind" 0, "objects" []}, an object {"gap" 0, "height" (the
// kind's, 0 without kind), "dir" 4, "effect" 0, "kind" 0}. Kinds are ids of the "scenario"
// section's surface and object kinds (0: none); a map that names one needs that section.
class MapsSection : public Section {
public:
    static constexpr std::string_view kName = "maps";
    static constexpr std::string_view kFolder = "MAP";
    static constexpr int32_t kMaxSide = 1024;

    struct Object {
        int32_t gap = 0;
        std::optional<int32_t> height;  // none: the kind's
        int32_t dir = 4;
        int32_t effect = 0;
        int32_t kind = 0;
    };
    struct Surface {
        int32_t gap = 0;
        int32_t height = 0;
        int32_t dir = 4;
        int32_t effect = 0;
        int32_t kind = 0;
        std::vector<Object> objects;
    };
    using Stack = std::vector<Surface>;
    struct Cell {
        int32_t x = 0;
        int32_t y = 0;
        Stack stack;
    };
    struct Entry {
        std::string file;                 // UTF-8, a name inside "MAP"
        std::optional<std::string> name;  // CP932; none: the new map's
        std::string mapFunction;          // CP932
        std::string picture = "_Map.bmp";
        int32_t markerX = 128;
        int32_t markerY = 128;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t version = 203;
        Stack fill{Surface{}};
        std::vector<Cell> cells;
    };

    std::vector<Entry> entries;

    std::string_view Name() const override { return kName; }
    void Parse(const Json& value, const JsonPath& path, Checker& check) override;
    void Write(Output& out) const override;
};

}  // namespace kestu::pack
