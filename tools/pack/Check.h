// Checking a project description: JSON paths, the list of faults found, and a reader of one
// JSON object that reports the fields nobody asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestu::pack {

// Descriptions keep their fields in the order written, so faults are reported in reading order.
using Json = nlohmann::ordered_json;

// Where a value sits in the description, written as `files[2].key`.
class JsonPath {
public:
    JsonPath() = default;
    explicit JsonPath(std::string text) : text_(std::move(text)) {}

    JsonPath Field(std::string_view name) const;
    JsonPath Index(size_t index) const;
    // The path text; the whole description shows as "(description)".
    std::string Text() const;

private:
    std::string text_;
};

// Collects every fault of a description, so one run reports them all. Nothing is written while
// a fault is recorded.
class Checker {
public:
    // `sourceFolder`: where relative source file names of the description are looked up.
    explicit Checker(std::filesystem::path sourceFolder = {})
        : sourceFolder_(std::move(sourceFolder)) {}

    // Records "<path>: <message>".
    void Error(const JsonPath& path, std::string_view message);
    bool HasErrors() const { return !errors_.empty(); }
    const std::vector<std::string>& Errors() const { return errors_; }

    const std::filesystem::path& SourceFolder() const { return sourceFolder_; }

    // Notes that the value at `at` makes the file at the (fault-free) project path `path`; false
    // (fault recorded) when a value read before makes the same file, in any section. Names that
    // differ only in case are one file to the player.
    bool ClaimFile(std::string_view path, const JsonPath& at);

    // A JSON string as CP932 bytes; false (fault recorded) when the value is no string or holds a
    // character CP932 cannot hold.
    bool Cp932Text(const Json& value, const JsonPath& path, std::string& out);

private:
    std::filesystem::path sourceFolder_;
    std::vector<std::string> errors_;
    std::vector<std::pair<std::string, JsonPath>> files_;  // CP932 paths claimed, and by what
};

enum class Need { Optional, Required };

// Reads the fields of one JSON object. Each field taken is marked; when the reader goes out of
// scope every field left over is reported as unknown, so a misspelt field never passes silently.
// A value that is no object is reported once and every read then answers false.
class Fields {
public:
    Fields(const Json& value, JsonPath path, Checker& check);
    ~Fields();
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    bool IsObject() const { return object_ != nullptr; }
    JsonPath At(std::string_view name) const { return path_.Field(name); }
    bool Has(std::string_view name) const;

    // The field's value, marked as read; null when absent (reported when required).
    const Json* Take(std::string_view name, Need need = Need::Optional);

    // Typed reads: true when the field was present and valid (out set), false when absent or
    // faulty (out unchanged; the fault is recorded).
    bool Text(std::string_view name, std::string& out, Need need = Need::Optional);  // CP932 bytes
    bool Utf8(std::string_view name, std::string& out, Need need = Need::Optional);  // as written
    // A project path (Output.h), kept as written in UTF-8; its fault is reported at the field.
    bool Path(std::string_view name, std::string& out, Need need = Need::Optional);
    bool Int(std::string_view name, int32_t& out, int32_t min, int32_t max,
             Need need = Need::Optional);
    bool Number(std::string_view name, double& out, Need need = Need::Optional);
    bool Bool(std::string_view name, bool& out, Need need = Need::Optional);
    // An optional key text (envelope or picture key): CP932 without a NUL, which the player's
    // C-string key would cut. True when absent (out stays empty) or valid; false on a fault.
    bool Key(std::string_view name, std::optional<std::string>& out);

private:
    const Json* object_ = nullptr;
    JsonPath path_;
    Checker& check_;
    std::vector<std::string> taken_;
};

// Shared by every section that takes a list: the value must be an array (fault recorded if not).
bool IsArray(const Json& value, const JsonPath& path, Checker& check);

}  // namespace kestu::pack
