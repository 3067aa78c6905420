// PathResolver: the one way from a Shift-JIS path of the game to a file on the host.
#include "platform/PathResolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/ShiftJis.h"
#include "platform/host/TextCodec.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool Exists(const std::string& hostPath, bool mustBeFolder) {
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0) return false;
    return !mustBeFolder || S_ISDIR(st.st_mode);
}

// Splits at real separators; false for a path that cannot name anything inside the project
// (absolute, UNC, a drive letter, a lead byte cut off by the end, an overlong component).
bool Split(const char* path, std::vector<std::string>& out) {
    if (IsSeparator(*path)) return false;  // "/x", "\x", "\\server\x"
    std::string part;
    for (const char* p = path;;) {
        if (*p == '\0' || IsSeparator(*p)) {
            if (part.size() > PathResolver::kMaxComponent) return false;
            if (!part.empty()) out.push_back(part);
            part.clear();
            if (*p == '\0') return true;
            ++p;
            continue;
        }
        if (*p == ':') return false;  // "C:\x" and stream names
        const char* n = CharNext(p);
        if (n - p == 1 && IsLeadByte(static_cast<unsigned char>(*p))) return false;
        part.append(p, n);
        p = n;
    }
}

// The entry of `folder` that `name` (Shift-JIS) means: the exact bytes, then the UTF-8 form,
// then any entry equal without case (in Shift-JIS or in UTF-8 on disk); the smallest such
// name in byte order, so the choice does not depend on the order of the folder.
std::optional<std::string> MatchEntry(const std::string& folder, const std::string& name,
                                      bool mustBeFolder) {
    if (Exists(folder + name, mustBeFolder)) return name;
    std::string utf8;
    if (kestu::Cp932ToUtf8(name, utf8) && utf8 != name && Exists(folder + utf8, mustBeFolder)) {
        return utf8;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    std::string asSjis;
    while (const dirent* e = readdir(dir.get())) {
        const char* entry = e->d_name;
        if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
        bool same = CompareNoCase(entry, name.c_str()) == 0;
        if (!same && kestu::Utf8ToCp932(entry, asSjis)) {
            same = asSjis.find('\0') == std::string::npos &&
                   CompareNoCase(asSjis.c_str(), name.c_str()) == 0;
        }
        if (same && (!best || std::strcmp(entry, best->c_str()) < 0) &&
            Exists(folder + entry, mustBeFolder)) {
            best = entry;
        }
    }
    return best;
}

}  // namespace

void PathResolver::SetProjectFolder(const std::string& hostFolder) {
    root = hostFolder.empty() ? std::string("./") : hostFolder;
    if (root.back() != '/') root += '/';
    current.clear();
}

void PathResolver::EnterProjectFolder() {
    current.clear();
}

std::string PathResolver::Join(const std::vector<std::string>& parts) const {
    std::string out = root;
    for (const std::string& p : parts) out += p + '/';
    return out;
}

std::string PathResolver::GetCurrentFolder() const {
    return Join(current);
}

std::optional<std::vector<std::string>> PathResolver::Walk(const char* path, bool forWrite) const {
    if (path == nullptr || std::strlen(path) > kMaxPath) return std::nullopt;
    std::vector<std::string> parts;
    if (!Split(path, parts) || parts.empty()) return std::nullopt;
    std::vector<std::string> at = current;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const bool last = i + 1 == parts.size();
        // A lead byte swallows the separator after it, so a component can hold a '/': the
        // host would read that as a folder step (and "x/.." as a way out), so refuse it.
        if (part.find('/') != std::string::npos) return std::nullopt;
        if (part == ".") continue;
        if (part == "..") {
            if (at.empty()) return std::nullopt;  // never above the project folder
            at.pop_back();
            continue;
        }
        const std::string folder = Join(at);
        std::optional<std::string> found = MatchEntry(folder, part, !last);
        if (!found) {
            if (!(last && forWrite)) return std::nullopt;
            // A new file takes the UTF-8 form of its name, as the host shows names.
            std::string utf8;
            found = kestu::Cp932ToUtf8(part, utf8) ? utf8 : part;
        }
        at.push_back(*found);
    }
    if (forWrite && (parts.back() == "." || parts.back() == "..")) return std::nullopt;
    return at;
}

bool PathResolver::ChangeDirectory(const char* path) {
    std::optional<std::vector<std::string>> at = Walk(path, false);
    if (!at || !Exists(Join(*at), true)) return false;
    current = std::move(*at);
    return true;
}

std::optional<std::string> PathResolver::Find(const char* path) const {
    std::optional<std::vector<std::string>> at = Walk(path, false);
    if (!at) return std::nullopt;
    std::string out = Join(*at);
    if (!at->empty()) out.pop_back();  // a file has no trailing '/'
    return out;
}

std::optional<std::string> PathResolver::Place(const char* path) const {
    std::optional<std::vector<std::string>> at = Walk(path, true);
    if (!at || at->empty()) return std::nullopt;
    std::string out = Join(*at);
    out.pop_back();
    return out;
}

PathResolver& GetPathResolver() {
    static PathResolver resolver;
    return resolver;
}
