// Writing one seed input into the folder a seed program is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes `size` bytes as "<folder>/<name>"; a seed that cannot be written is left out.
inline void WriteSeed(const std::string& folder, const std::string& name, const void* bytes,
                      size_t size) {
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
}

inline void WriteSeed(const std::string& folder, const std::string& name,
                      const std::string& bytes) {
    WriteSeed(folder, name, bytes.data(), bytes.size());
}
inline void WriteSeed(const std::string& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
    WriteSeed(folder, name, bytes.data(), bytes.size());
}
