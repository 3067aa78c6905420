// The project description in memory, and the driver that checks it and writes the project folder.
#include "tools/pack/Project.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/PathResolver.h"
#include "tools/pack/Output.h"

namespace kestu::pack {

namespace fs = std::filesystem;

namespace {

// Points the process's path resolver at a folder while a project is written there, and puts
// back the caller's project and current folder afterwards.
class ResolverRoot {
public:
    explicit ResolverRoot(const fs::path& folder) {
        PathResolver& resolver = GetPathResolver();
        root_ = resolver.GetProjectFolder();
        current_ = resolver.GetCurrentFolder();
        resolver.SetProjectFolder(folder.string() + "/");
    }
    ~ResolverRoot() {
        PathResolver& resolver = GetPathResolver();
        resolver.SetProjectFolder(root_);
        if (current_.size() > root_.size() && current_.compare(0, root_.size(), root_) == 0) {
            std::string below = current_.substr(root_.size());
            below.pop_back();  // the folder's trailing '/'
            resolver.ChangeDirectory(below.c_str());
        }
    }
    ResolverRoot(const ResolverRoot&) = delete;
    ResolverRoot& operator=(const ResolverRoot&) = delete;

private:
    std::string root_;
    std::string current_;
};

std::string KnownSections() {
    std::string known;
    for (const std::string& name : SectionNames()) known += (known.empty() ? "" : ", ") + name;
    return known;
}

// Moves the files made in `staging` into the existing folder `target`, each over its old self
// (found without case, as the player finds it).
bool MergeInto(const fs::path& target, const Output& out, std::vector<std::string>& errors) {
    ResolverRoot root(target);
    bool done = true;
    for (const Output::Placed& file : out.Files()) {
        std::string why;
        const auto hostPath =
            MakeFolders(file.path, why) ? GetPathResolver().Place(file.path.c_str()) : std::nullopt;
        std::error_code error;
        if (hostPath) fs::rename(file.hostPath, *hostPath, error);
        if (!hostPath || error) {
            errors.push_back("cannot put " + file.hostPath + " into " + target.string() + ": " +
                             (error ? error.message() : why));
            done = false;
        }
    }
    return done;
}

}  // namespace

Section* Project::Add(std::string_view name) {
    if (Section* found = Find(name)) return found;
    std::unique_ptr<Section> made = MakeSection(name);
    if (!made) return nullptr;
    sections_.push_back(std::move(made));
    return sections_.back().get();
}

Section* Project::Find(std::string_view name) const {
    for (const auto& section : sections_)
        if (section->Name() == name) return section.get();
    return nullptr;
}

void Project::Parse(const Json& description, Checker& check) {
    if (!description.is_object()) {
        check.Error(JsonPath(), "must be an object whose fields are sections");
        return;
    }
    for (auto it = description.begin(); it != description.end(); ++it) {
        const JsonPath path(it.key());
        Section* section = Add(it.key());
        if (!section) {
            check.Error(path, "unknown section (known: " + KnownSections() + ")");
            continue;
        }
        section->Parse(it.value(), path, check);
    }
}

bool Project::Write(const fs::path& folder, std::vector<std::string>& errors) const {
    std::error_code error;
    fs::path target = fs::absolute(folder, error).lexically_normal();
    if (target.has_parent_path() && !target.has_filename()) target = target.parent_path();
    if (error || !target.has_filename()) {
        errors.push_back("cannot write a project into " + folder.string());
        return false;
    }
    const bool exists = fs::exists(target, error);
    if (exists && !fs::is_directory(target, error)) {
        errors.push_back(target.string() + " is not a folder");
        return false;
    }
    // The outermost folder made on the way to the target: removed again on a fault, so that a
    // failed run leaves nothing behind.
    fs::path madeFolder;
    for (fs::path up = target.parent_path(); !up.empty() && !fs::exists(up, error);
         up = up.parent_path())
        madeFolder = up;
    // The scratch folder sits beside the target, on the same file system, so the finished
    // files move in by renaming.
    fs::create_directories(target.parent_path(), error);
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".pack-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        errors.push_back("cannot make a scratch folder beside " + target.string());
        if (!madeFolder.empty()) fs::remove_all(madeFolder, error);
        return false;
    }
    const fs::path staging = pattern;

    bool done;
    {
        Output out(*this, staging);
        {
            ResolverRoot root(staging);
            for (const auto& section : sections_) section->Write(out);
        }
        done = !out.Failed();
        errors.insert(errors.end(), out.Errors().begin(), out.Errors().end());
        if (done && !exists) {
            // mkdtemp makes the folder private; a project folder is an ordinary one.
            fs::permissions(staging,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                            error);
            fs::rename(staging, target, error);
            if (error) {
                errors.push_back("cannot rename " + staging.string() + " to " + target.string() +
                                 ": " + error.message());
                done = false;
            }
        } else if (done) {
            done = MergeInto(target, out, errors);
        }
    }
    fs::remove_all(staging, error);
    if (!done && !madeFolder.empty()) fs::remove_all(madeFolder, error);
    return done;
}

bool ParseDescription(std::string_view jsonText, Project& project, Checker& check) {
    Json description;
    try {
        description = Json::parse(jsonText.begin(), jsonText.end());
    } catch (const Json::parse_error& fault) {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 3,
        // column 7: ..."; the bracketed code means nothing to a reader of the description.
        std::string what = fault.what();
        const size_t close = what.find("] ");
        if (what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            what.erase(0, close + 2);
        check.Error(JsonPath(), "malformed JSON: " + what);
        return false;
    }
    project.Parse(description, check);
    return !check.HasErrors();
}

bool PackDescription(const fs::path& descriptionFile, const fs::path& folder,
                     std::vector<std::string>& errors) {
    std::ifstream in(descriptionFile, std::ios::binary);
    if (!in.is_open()) {
        errors.push_back("cannot open " + descriptionFile.string());
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        errors.push_back("cannot read " + descriptionFile.string());
        return false;
    }
    Checker check(descriptionFile.parent_path());
    Project project;
    if (!ParseDescription(text, project, check)) {
        errors.insert(errors.end(), check.Errors().begin(), check.Errors().end());
        return false;
    }
    return project.Write(folder, errors);
}

}  // namespace kestu::pack
