// The world's end-to-end runs: the shared world and a run's folder made into one project.
#include "tests/app/e2e/WorldRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "tools/pack/Project.h"

namespace e2e {

namespace fs = std::filesystem;
using kestu::pack::Json;

// Each line ends with a newline because Play appends the run's own schedule directly after the
// last one.
const char* const kNewGame =
    "pump 3 tap Z\n"
    "on \"window select\" tap UP\n"
    "+3 tap Z\n";

namespace {

const fs::path kFolder = KESTU_E2E_FOLDER;

// Adds the entries of `more` to the list, each replacing one of the same "path".
void AddByPath(Json& list, const Json& more) {
    // A replaced entry moves to the end of the list: [a, b] with a new a becomes [b, a]. At most
    // one old entry is erased for each new one, and the loop stops there because the erase shifts
    // the later indices.
    for (const Json& entry : more) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]["path"] == entry["path"]) {
                list.erase(i);
                break;
            }
        }
        list.push_back(entry);
    }
}

}  // namespace

// Call this before Play or RunFile, which find their files through runFolder_. It only builds
// project_ in memory, starting afresh each time, so nothing of an earlier run's description
// remains.
void WorldRun::Load(const std::string& run) {
    runFolder_ = run;
    const Json world = Json::parse(apptest::ReadFile(kFolder / "world.json"));
    project_ = Json::object();
    project_["scenario"] = world["scenario"];
    project_["bitmaps"] = world["bitmaps"];
    project_["sounds"] = world["sounds"];
    project_["maps"] = Json::array();
    const fs::path folder = kFolder / run;
    if (fs::exists(folder / "run.json")) {
        const Json description = Json::parse(apptest::ReadFile(folder / "run.json"));
        // In a merge patch objects merge key by key, a null removes its key, and an array replaces
        // the old one whole.
        if (description.contains("scenario"))
            project_["scenario"].merge_patch(description["scenario"]);
        if (description.contains("maps"))
            for (const Json& map : description["maps"]) project_["maps"].push_back(map);
        for (const char* list : {"bitmaps", "sounds"})
            if (description.contains(list)) AddByPath(project_[list], description[list]);
    }
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".ks") sources.push_back(entry.path());
    // Directory iteration has no fixed order; sorting gives the sources the same order on every
    // machine.
    std::sort(sources.begin(), sources.end());
    Json list = Json::array();
    for (const fs::path& source : sources)
        list.push_back({{"name", source.filename().string()}, {"text", apptest::ReadFile(source)}});
    project_["scripts"] = {{"sources", list}};
}

// The checks here are EXPECTs, since ASSERT needs a void function; the caller still gets the
// result and asserts its status.
RunResult WorldRun::Play(const std::string& schedule, bool fromTitle,
                         std::vector<std::string> options) {
    const std::string lines = RunFile(schedule);
    options.push_back("--compile-log");
    EXPECT_FALSE(lines.empty()) << runFolder_ << "/" << schedule;
    RunResult r =
        Run((fromTitle ? std::string(kNewGame) : std::string()) + lines, std::move(options));
    EXPECT_EQ(r.err.find("Line: "), std::string::npos) << r.err;
    EXPECT_EQ(apptest::Find(r.TraceLines(), "stand-in "), -1) << r.err;
    // While a run is being written its story helps: KESTU_E2E_STORY=1 prints it.
    if (std::getenv("KESTU_E2E_STORY") != nullptr) std::cout << Story(r);
    return r;
}

std::string WorldRun::RunFile(const std::string& name) const {
    return apptest::ReadFile(kFolder / runFolder_ / name);
}

std::map<std::string, double> WorldRun::Results(const std::vector<std::string>& names) {
    std::map<std::string, double> values = Saved(names);
    for (const std::string& name : names) {
        EXPECT_TRUE(values.count(name)) << "no globalsave " << name;
        // try_emplace leaves a value that was read untouched, so at() on any requested name cannot
        // throw.
        values.try_emplace(name, -99999);
    }
    return values;
}

// Slot 1 reads "Local0001.ks", 12 characters; the buffer holds numbers of up to seven digits. For
// a slot never saved, the result's `read` is false.
Slot WorldRun::ReadSlot(int slot) const {
    char name[16];
    std::snprintf(name, sizeof name, "Local%04d.ks", slot);
    return apptest::ReadSlotFile(game_ / name, apptest::kPlayKey);
}

std::string WorldRun::Story(const RunResult& r) {
    std::string text = "status " + std::to_string(r.status) + "\n";
    for (const std::string& line : apptest::Steps(r.TraceLines())) text += line + "\n";
    return text + "--- out\n" + r.out + "--- err\n" + r.err;
}

}  // namespace e2e
