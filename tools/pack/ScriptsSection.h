// The "scripts" section: the script source tree, written as "DATA\Script.dat" by the player's code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Section.h"

namespace kestu::pack {

// JSON: one object, the root folder:
//   "name":     the root folder's name (default "Script"),
//   "encoding": the default "encoding" of the sources' files, in every folder (default "utf-8"),
//   "folders":  a list of folders, each an object of the same shape with a required "name" and
//               no "encoding",
//   "sources":  a list of sources, each with a required "name", exactly one of "text" (inline)
//               or "file" (a text file, relative to the description), and optionally
//               "encoding", which overrides the section's default for its file.
// An "encoding" is "utf-8" or "cp932":
//   "utf-8":  the file is UTF-8 text, stored converted to CP932; refused when it is not UTF-8 or
//             holds a character CP932 cannot hold.
//   "cp932":  the file is Shift-JIS (CP932) already, stored byte for byte once it is found
//             well-formed: every character a single byte 0x00-0x7F or 0xA1-0xDF (half-width
//             katakana), or a lead byte 0x81-0x9F or 0xE0-0xFC followed by a trail byte
//             0x40-0x7E or 0x80-0xFC. A fault names the file and the line and column of the
//             byte at fault (of the lead byte for a broken pair): lines are counted by LF bytes,
//             both count from 1, and the column counts bytes.
// An inline "text" is JSON, so UTF-8: its source may say "utf-8" but not "cp932" (the section's
// default applies to files only).
// Names and inline texts are stored as CP932; a name must not be empty (the saved variables are
// matched by name, so a project with an unnamed node could never load a save). A folder's path
// is its parent's path, "\" and its name; the root's path is its name. Folders nest at most as
// deep as the player reads them.
//
// The file is enveloped with the scenario key (the "scenario" section's "scenarioKey"), so a
// project with scripts needs a scenario section.
class ScriptsSection : public Section {
public:
    static constexpr std::string_view kName = "scripts";
    // Where the player looks for it.
    static constexpr std::string_view kPath = "DATA/Script.dat";

    struct Source {
        std::string name;  // CP932
        std::string text;  // CP932, as the source is compiled
    };
    struct Folder {
        std::string name;  // CP932
        std::vector<Folder> folders;
        std::vector<Source> sources;
    };

    // The tree that is written; tests fill it from code.
    Folder root{"Script", {}, {}};

    std::string_view Name() const override { return kName; }
    void Parse(const Json& value, const JsonPath& path, Checker& check) override;
    void Write(Output& out) const override;
};

}  // namespace kestu::pack
