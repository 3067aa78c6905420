// The registry of description sections, filled by the sections' static registration objects.
#include "tools/pack/Section.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace kestu::pack {

namespace {

// A function-local table: registrations run during static initialisation, in no fixed order.
std::map<std::string, SectionMaker, std::less<>>& Makers() {
    static std::map<std::string, SectionMaker, std::less<>> makers;
    return makers;
}

}  // namespace

void AddSectionMaker(std::string_view name, SectionMaker make) {
    if (!Makers().emplace(std::string(name), make).second) {
        std::fprintf(stderr, "kestu2pack: section \"%.*s\" registered twice\n", int(name.size()),
                     name.data());
        std::abort();
    }
}

std::unique_ptr<Section> MakeSection(std::string_view name) {
    auto it = Makers().find(name);
    return it == Makers().end() ? nullptr : it->second();
}

std::vector<std::string> SectionNames() {
    std::vector<std::string> names;
    for (const auto& entry : Makers()) names.push_back(entry.first);
    return names;
}

}  // namespace kestu::pack
