// The folder a project is being written into, and the project paths that name its files.
#include "tools/pack/Output.h"

#include <limits>
#include <system_error>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/ShiftJis.h"
#include "platform/host/TextCodec.h"

namespace kestu::pack {

namespace {

// UTF-8 never has a '\' byte inside a character, so a plain split is safe here.
std::vector<std::string_view> SplitComponents(std::string_view path) {
    // The end of the path counts as one more separator, so the last component is pushed too. Empty
    // components are kept for the caller to refuse: "a//b" gives "a", "" and "b", and "a/" gives
    // "a" and "". The parts are views into `path` and last no longer than its text.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string Quoted(std::string_view path) {
    std::string quoted(1, '"');
    quoted.append(path).push_back('"');
    return quoted;
}

}  // namespace

std::string ProjectPathFault(std::string_view path) {
    // Each fault is worded as a predicate, because Place puts the quoted path in front of it:
    // "a:b" must not hold ':'.
    if (path.empty()) return "is empty";
    if (path.front() == '/' || path.front() == '\\')
        return "must be relative to the project folder";
    // The player refuses drive letters and stream names, so it could never open such a file.
    if (path.find(':') != std::string_view::npos) return "must not hold ':'";
    for (std::string_view part : SplitComponents(path)) {
        if (part.empty()) return "has an empty component";
        if (part == "." || part == "..") return "must not hold \".\" or \"..\"";
        if (part.size() > PathResolver::kMaxComponent)
            return "has a component longer than " + std::to_string(PathResolver::kMaxComponent) +
                   " bytes";
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20) return "holds a control character";
    }
    // The total length is measured after conversion, since it is the CP932 form that names the
    // file: a kana takes three bytes in UTF-8 but two here.
    std::string cp932;
    if (!Utf8ToCp932(path, cp932)) return "holds a character that Shift-JIS (CP932) cannot hold";
    if (cp932.size() > PathResolver::kMaxPath)
        return "is longer than " + std::to_string(PathResolver::kMaxPath) + " bytes";
    return {};
}

std::optional<std::string> ProjectPathCp932(std::string_view path) {
    if (!ProjectPathFault(path).empty()) return std::nullopt;
    std::string joined;
    for (std::string_view part : SplitComponents(path)) {
        // No component is empty once the fault check has passed, so an empty `joined` can mean
        // just one thing: this is the first component.
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    std::string cp932;
    // The result needs no test: ProjectPathFault has already converted the same characters, and
    // only the separators differ.
    Utf8ToCp932(joined, cp932);
    return cp932;
}

std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool MakeFolders(const std::string& path, std::string& why) {
    // Components of a CP932 path: the '/' we joined with never sits inside a character.
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        // Prefixes come shortest first, because create_directory makes one level at a time:
        // "DATA/a/b.txt" gives "DATA", then "DATA/a". A name without '/' needs no folder and skips
        // the loop.
        const std::string prefix = path.substr(0, slash);
        const auto hostPath = GetPathResolver().Place(prefix.c_str());
        if (!hostPath) {
            why = "has no place for the folder " + Cp932ToUtf8Lossy(prefix);
            return false;
        }
        std::error_code error;
        if (std::filesystem::is_directory(*hostPath, error)) continue;
        if (!std::filesystem::create_directory(*hostPath, error)) {
            why = "cannot make the folder " + *hostPath +
                  (error ? ": " + error.message() : ": a file has that name");
            return false;
        }
    }
    return true;
}

Output::Output(const Project& project, std::filesystem::path folder)
    : project_(project), folder_(std::move(folder)) {}

std::optional<std::string> Output::Place(std::string_view path) {
    const std::string fault = ProjectPathFault(path);
    if (!fault.empty()) {
        Fail(Quoted(path) + " " + fault);
        return std::nullopt;
    }
    // The separators are now uniform, so "DATA\a.txt" and "data/A.TXT" meet as the same name in
    // the comparison below.
    std::string name = *ProjectPathCp932(path);
    for (const Placed& earlier : placed_) {
        if (CompareNoCase(earlier.path.c_str(), name.c_str()) == 0) {
            Fail(Quoted(path) + " is written twice (the player matches names without case)");
            return std::nullopt;
        }
    }
    std::string why;
    if (!MakeFolders(name, why)) {
        Fail(Quoted(path) + " " + why);
        return std::nullopt;
    }
    const auto hostPath = GetPathResolver().Place(name.c_str());
    if (!hostPath) {
        Fail(Quoted(path) + " has no place in the project folder");
        return std::nullopt;
    }
    // Recorded before the caller has written anything. MergeInto later moves exactly the files
    // listed here, so a file that bypasses Place would not reach an existing project folder.
    placed_.push_back({name, *hostPath});
    return name;
}

bool Output::WriteFile(std::string_view path, std::span<const uint8_t> bytes,
                       const std::optional<std::string>& key) {
    // The envelope's length word and the data file's size are 32-bit.
    constexpr size_t kMaxPayload = std::numeric_limits<uint32_t>::max() - CDataFile::kHeaderSize;
    // Size and key are checked ahead of Place, so a refused call makes no folders and does not use
    // up the path.
    if (bytes.size() > kMaxPayload) {
        Fail(Quoted(path) + " is too large for a data file");
        return false;
    }
    // Scramble takes the key as a C string, which would end at the first NUL and drop the rest of
    // the key.
    if (key && key->find('\0') != std::string::npos) {
        Fail(Quoted(path) + " has a key text with a NUL in it");
        return false;
    }
    const auto name = Place(path);
    if (!name) return false;
    CDataFile file;
    bool done = file.Open(name->c_str(), true);
    // A zero count with a source is a refused write, so an empty payload writes nothing.
    if (done && !bytes.empty()) done = file.Write(bytes.data(), uint32_t(bytes.size()));
    if (done && key) done = file.Scramble(key->c_str());
    // Close runs even when an earlier step failed, and its own failure also fails the write.
    if (!file.Close()) done = false;
    if (!done) Fail(Quoted(path) + " could not be written");
    return done;
}

void Output::Fail(std::string_view message) {
    // One recorded message is enough to make Failed() true, and Project::Write then discards the
    // whole scratch folder; the sections still run on, so several faults can be reported together.
    errors_.emplace_back(message);
}

}  // namespace kestu::pack
