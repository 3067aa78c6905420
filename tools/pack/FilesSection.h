// The "files" section: files put into the project as given, plain or in the data-file envelope.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Section.h"

namespace kestu::pack {

// A source file of the description, read whole: empty text when fine, else the fault. Files a
// data file cannot hold (its size is a 32-bit count) are refused.
std::string ReadSourceFile(const std::filesystem::path& file, std::vector<uint8_t>& out);

// JSON: an array of objects, each with
//   "path": project path (Output.h),
//   "key":  optional key text; when given the file is enveloped with it,
//   and exactly one payload: "text" (UTF-8, written as CP932), "hex" (pairs of hex digits,
//   blanks allowed between pairs) or "file" (a source file, relative to the description).
class FilesSection : public Section {
public:
    static constexpr std::string_view kName = "files";

    struct Entry {
        std::string path;                // project path, UTF-8
        std::vector<uint8_t> bytes;      // the payload
        std::optional<std::string> key;  // CP932 key text of the envelope; none: plain
    };

    Entry& Add(std::string path, std::vector<uint8_t> bytes);
    Entry& AddEnveloped(std::string path, std::string keyCp932, std::vector<uint8_t> bytes);

    std::vector<Entry> entries;

    std::string_view Name() const override { return kName; }
    void Parse(const Json& value, const JsonPath& path, Checker& check) override;
    void Write(Output& out) const override;
};

}  // namespace kestu::pack
