// Test support for the platform core: a scratch project folder and whole-file helpers.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"

using Bytes = std::vector<uint8_t>;

// A fresh folder that the process's resolver takes as the project folder; removed at the end.
class TempProject {
public:
    TempProject() {
        char pattern[] = "/tmp/kestu-core-XXXXXX";
        path_ = mkdtemp(pattern);
        path_ += '/';
        GetPathResolver().SetProjectFolder(path_);
    }
    ~TempProject() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

    void MakeFolder(const std::string& rel) const { mkdir((path_ + rel).c_str(), 0755); }
    void Put(const std::string& rel, const Bytes& bytes) const {
        std::ofstream(path_ + rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Put(const std::string& rel, const std::string& text) const {
        Put(rel, Bytes(text.begin(), text.end()));
    }
    Bytes Get(const std::string& rel) const {
        std::ifstream in(path_ + rel, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Has(const std::string& rel) const { return access((path_ + rel).c_str(), F_OK) == 0; }
    // The entry names of a folder (no "." or ".."), sorted.
    std::vector<std::string> List(const std::string& rel = "") const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_ + rel)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// Little-endian byte building for stored forms.
inline void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutText(Bytes& b, const std::string& s) {
    PutU32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Opens `bytes` for reading through a file in the project folder.
inline bool OpenBytes(const TempProject& project, CDataFile& file, const Bytes& bytes) {
    project.Put("input.bin", bytes);
    return file.Open("input.bin", false);
}

// Writes through a CDataFile in write mode and answers the file's bytes.
template <class Fn>
Bytes WrittenBytes(const TempProject& project, Fn&& write) {
    CDataFile file;
    if (!file.Open("output.bin", true)) return {};
    write(file);
    file.Close();
    return project.Get("output.bin");
}
