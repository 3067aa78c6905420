// The sections of a project description and the registry that finds them by their JSON name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Check.h"

namespace kestu::pack {

class Output;

// One top-level part of a description ("files", "scenario", "scripts", ...). A section holds what
// it read, in its own typed form, which is also what tests fill in from code. It is read whole
// before anything is written: Parse records every fault and writes nothing; Write runs only when
// no section of the description had a fault.
//
// Adding a section: one file in tools/pack/ with a class derived from Section that has a
// `static constexpr std::string_view kName`, and, in its .cpp, one registration object:
//     static const RegisterSection<ScenarioSection> registration;
class Section {
public:
    virtual ~Section() = default;
    virtual std::string_view Name() const = 0;

    // Reads the section's JSON value (found at `path`), adding to what the section holds. Every
    // fault goes to `check` with the JSON path of the value at fault.
    virtual void Parse(const Json& value, const JsonPath& path, Checker& check) = 0;

    // Writes the section's files through `out`; faults go to `out.Fail`. `out.GetProject()`
    // reaches the other sections (the scripts take their key from the scenario, for instance).
    virtual void Write(Output& out) const = 0;
};

using SectionMaker = std::unique_ptr<Section> (*)();

// Registers a maker under a JSON name; a second maker for the same name is a program fault.
void AddSectionMaker(std::string_view name, SectionMaker make);
// A new, empty section of that name; null for a name no section has.
std::unique_ptr<Section> MakeSection(std::string_view name);
// The registered names, sorted (for the "unknown section" message).
std::vector<std::string> SectionNames();

// One static object of this type in a section's .cpp puts the section into the registry. The
// library is linked whole (tools/CMakeLists.txt), so no registration is dropped by the linker.
template <class S>
struct RegisterSection {
    RegisterSection() {
        AddSectionMaker(S::kName,
                        []() -> std::unique_ptr<Section> { return std::make_unique<S>(); });
    }
};

}  // namespace kestu::pack
