// Checking a project description: JSON paths, the list of faults, the object field reader.
#include "tools/pack/Check.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/ShiftJis.h"
#include "platform/host/TextCodec.h"
#include "tools/pack/Output.h"

namespace kestu::pack {

// The root path is empty and adds no dot, so Field("maps"), Index(0), Field("cells"), Index(3),
// Field("x") build maps[0].cells[3].x. Each call returns a new path and leaves this one as it was,
// so one path can serve many children.
JsonPath JsonPath::Field(std::string_view name) const {
    if (text_.empty()) return JsonPath(std::string(name));
    return JsonPath(text_ + "." + std::string(name));
}

JsonPath JsonPath::Index(size_t index) const {
    return JsonPath(text_ + "[" + std::to_string(index) + "]");
}

std::string JsonPath::Text() const {
    return text_.empty() ? "(description)" : text_;
}

void Checker::Error(const JsonPath& path, std::string_view message) {
    errors_.push_back(path.Text() + ": " + std::string(message));
}

bool Checker::Cp932Text(const Json& value, const JsonPath& path, std::string& out) {
    if (!value.is_string()) {
        Error(path, "must be a text");
        return false;
    }
    // Converted into a local first, so a failed conversion leaves the caller's out untouched.
    std::string converted;
    if (!Utf8ToCp932(value.get_ref<const std::string&>(), converted)) {
        Error(path, "holds a character that Shift-JIS (CP932) cannot hold");
        return false;
    }
    out = std::move(converted);
    return true;
}

// Compares the converted CP932 name with each one claimed before. The list lives in the Checker,
// so entries of different sections clash as well: once the maps section has claimed "MAP/a", a
// "map/A" in the files section is refused.
bool Checker::ClaimFile(std::string_view path, const JsonPath& at) {
    const std::optional<std::string> name = ProjectPathCp932(path);
    if (!name) {
        Error(at, ProjectPathFault(path));
        return false;
    }
    for (const auto& earlier : files_) {
        if (CompareNoCase(earlier.first.c_str(), name->c_str()) == 0) {
            Error(at, "names the same file as " + earlier.second.Text() +
                          " (the player matches names without case)");
            return false;
        }
    }
    // Stored together with its JSON path, so that a later clash can name the entry that came
    // first.
    files_.emplace_back(*name, at);
    return true;
}

Fields::Fields(const Json& value, JsonPath path, Checker& check)
    : path_(std::move(path)), check_(check) {
    // Keeps a pointer, not a copy: the JSON value and the Checker must outlive this reader, since
    // the destructor still uses both.
    if (value.is_object())
        object_ = &value;
    else
        check_.Error(path_, "must be an object");
}

Fields::~Fields() {
    if (!object_) return;
    // Runs when the reader leaves its scope, early exits included, so these faults follow those of
    // the reads. A field counts as known only if Take found it; Has alone does not mark it.
    for (auto it = object_->begin(); it != object_->end(); ++it) {
        if (std::find(taken_.begin(), taken_.end(), it.key()) == taken_.end())
            check_.Error(path_.Field(it.key()), "unknown field");
    }
}

bool Fields::Has(std::string_view name) const {
    return object_ && object_->find(std::string(name)) != object_->end();
}

const Json* Fields::Take(std::string_view name, Need need) {
    if (!object_) return nullptr;
    auto it = object_->find(std::string(name));
    if (it == object_->end()) {
        if (need == Need::Required) check_.Error(At(name), "missing");
        return nullptr;
    }
    // Marked before the type is looked at, so a field with a wrong value gets its own fault and
    // not "unknown field" as well. A JSON null counts as present and comes back as a value.
    taken_.emplace_back(name);
    return &*it;
}

bool Fields::Text(std::string_view name, std::string& out, Need need) {
    const Json* value = Take(name, need);
    return value && check_.Cp932Text(*value, At(name), out);
}

bool Fields::Key(std::string_view name, std::optional<std::string>& out) {
    if (!Has(name)) return true;
    std::string key;
    if (!Text(name, key)) return false;
    // A JSON text can hold a NUL written as an escape, and std::string keeps it, so it has to be
    // searched for.
    if (key.find('\0') != std::string::npos) {
        check_.Error(At(name), "must not hold a NUL character");
        return false;
    }
    out = std::move(key);
    return true;
}

bool Fields::Utf8(std::string_view name, std::string& out, Need need) {
    const Json* value = Take(name, need);
    if (!value) return false;
    if (!value->is_string()) {
        check_.Error(At(name), "must be a text");
        return false;
    }
    out = value->get<std::string>();
    return true;
}

bool Fields::Path(std::string_view name, std::string& out, Need need) {
    std::string path;
    if (!Utf8(name, path, need)) return false;
    const std::string fault = ProjectPathFault(path);
    if (!fault.empty()) {
        check_.Error(At(name), fault);
        return false;
    }
    out = std::move(path);
    return true;
}

bool Fields::Int(std::string_view name, int32_t& out, int32_t min, int32_t max, Need need) {
    const Json* value = Take(name, need);
    if (!value) return false;
    // 3.0 is an integer as far as a reader of the description is concerned.
    bool integral =
        value->is_number_integer() ||
        (value->is_number_float() && std::trunc(value->get<double>()) == value->get<double>());
    // 2.5 fails here, since trunc gives 2.
    if (!integral) {
        check_.Error(At(name), "must be a whole number");
        return false;
    }
    double number = value->get<double>();
    if (value->is_number_unsigned())
        number = double(value->get<uint64_t>());
    else if (value->is_number_integer())
        number = double(value->get<int64_t>());
    // Compared as double before the narrowing cast: 4294967296 is refused here, where casting
    // first could have turned it into 0. The int32_t bounds are exact in a double, and both ends
    // are accepted.
    if (number < min || number > max) {
        check_.Error(At(name),
                     "must be from " + std::to_string(min) + " to " + std::to_string(max));
        return false;
    }
    out = int32_t(number);
    return true;
}

bool Fields::Number(std::string_view name, double& out, Need need) {
    const Json* value = Take(name, need);
    if (!value) return false;
    if (!value->is_number()) {
        check_.Error(At(name), "must be a number");
        return false;
    }
    out = value->get<double>();
    return true;
}

bool Fields::Bool(std::string_view name, bool& out, Need need) {
    const Json* value = Take(name, need);
    if (!value) return false;
    if (!value->is_boolean()) {
        check_.Error(At(name), "must be true or false");
        return false;
    }
    out = value->get<bool>();
    return true;
}

bool IsArray(const Json& value, const JsonPath& path, Checker& check) {
    // An empty list passes; a caller that needs an element must check that itself.
    if (value.is_array()) return true;
    check.Error(path, "must be a list");
    return false;
}

}  // namespace kestu::pack
