// The project description in memory, and the driver that checks it and writes the project folder.
//
// From code (test fixtures), without JSON:
//     kestu::pack::Project project;
//     auto& files = project.Get<kestu::pack::FilesSection>();
//     files.Add("DATA/Note.txt", kestu::pack::Bytes("hello"));
//     files.AddEnveloped("DATA/Secret.dat", keyCp932, payload);
//     kestu::pack::TempFolder folder;
//     std::vector<std::string> errors;
//     ASSERT_TRUE(project.Write(folder.Path() / "game", errors));
//
// From a description file, as kestu2pack does: PackDescription(jsonFile, folder, errors).
//
// A description is one JSON object whose fields are sections, e.g.
//     { "files": [ { "path": "DATA/Note.txt", "text": "こんにちは" },
//                  { "path": "DATA/x.dat", "key": "鍵", "hex": "00 01 ff" },
//                  { "path": "SOUND/a.wav", "file": "sounds/a.wav" } ] }
// Texts are UTF-8 in the JSON and written as CP932; relative "file" names are taken from the
// description's folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Check.h"
#include "tools/pack/Section.h"

namespace kestu::pack {

class Project {
public:
    Project() = default;
    Project(Project&&) = default;
    Project& operator=(Project&&) = default;

    // The section of that name, made (empty) when the project has none yet; null for a name no
    // section has.
    Section* Add(std::string_view name);
    Section* Find(std::string_view name) const;

    // Typed access for code: the section of type S, made when missing.
    template <class S>
    S& Get() {
        if (Section* found = Find(S::kName)) return dynamic_cast<S&>(*found);
        auto made = std::make_unique<S>();
        S& section = *made;
        sections_.push_back(std::move(made));
        return section;
    }
    template <class S>
    const S* Find() const {
        return dynamic_cast<const S*>(Find(S::kName));
    }

    // Reads a parsed description into the project's sections; faults go to `check`.
    void Parse(const Json& description, Checker& check);

    // Writes the project into `folder` (made when missing; files already there are replaced,
    // others kept). The files are first made in a scratch folder beside it; on any fault while
    // making them nothing in or on the way to `folder` changes, the faults are appended to
    // `errors` and the answer is false. A new folder then appears by one rename; into an
    // existing one the files move one by one (a rename refused midway is reported).
    bool Write(const std::filesystem::path& folder, std::vector<std::string>& errors) const;

private:
    std::vector<std::unique_ptr<Section>> sections_;
};

// Parses a description's text (malformed JSON is reported with line and column) into `project`.
// True when it checked clean.
bool ParseDescription(std::string_view jsonText, Project& project, Checker& check);

// Reads the description file, checks it whole and writes the folder. Relative source files are
// taken from the description's folder. False with the faults in `errors`; nothing is written then.
bool PackDescription(const std::filesystem::path& descriptionFile,
                     const std::filesystem::path& folder, std::vector<std::string>& errors);

}  // namespace kestu::pack
