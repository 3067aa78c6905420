// The "scripts" section: the script source tree, written as "DATA\Script.dat" by the player's code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Section.h"

namespace kestu::pack {

// JSON: one object, the root folder:
//   "name":    the root folder's name (default "Script"),
//   "folders": a list of folders, each an object of the same shape with a required "name",
//   "sources": a list of sources, each with a required "name" and exactly one of
//              "text" (inline) or "file" (a UTF-8 text file, relative to the description).
// Names and texts are UTF-8 and stored as CP932; a name must not be empty (the saved variables
// are matched by name, so a project with an unnamed node could never load a save). A folder's
// path is its parent's path, "\" and its name; the root's path is its name. Folders nest at most
// as deep as the player reads them.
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
