// Whole games for the main-loop tests.
#include "tests/app/PlayFixture.h"

#include <png.h>

#include <fstream>

#include "app/GlobalSave.h"
#include "app/ProjectLoading.h"
#include "platform/Bitmap.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ScenarioData.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"
#include "tools/pack/Project.h"

namespace apptest {

using kestu::pack::Json;

// Only the description is built here; game_ stays untouched until Write. The JSON has to be
// assigned before the helper calls below, because they append to its "maps" and "bitmaps" arrays
// and a later assignment would drop what they added.
void PlayRun::SetUp() {
    fs::create_directories(elsewhere_);
    project_ = Json::parse(R"({
        "scenario": {
            "scenarioKey": "PLAYTEST01",
            "title": "試しの旅",
            "creditLine1": "作：試験班",
            "creditLine2": "自由に遊べます",
            "startMap": "A.map",
            "titleMusic": "Title.mid",
            "gameOverMusic": "Over.mid"
        },
        "scripts": {"sources": [{"name": "Main.ks", "text": ""}]},
        "maps": [],
        "bitmaps": [],
        "sounds": [
            {"path": "SOUND/Title.mid", "midi": {"notes": [{"key": 60, "ticks": 480}]}},
            {"path": "SOUND/Over.mid", "midi": {"notes": [{"key": 48, "ticks": 480}]}},
            {"path": "SOUND/Enter.wav", "tone": {"ms": 20}}
        ]
    })");
    AddMap("A.map", "MapA");
    SetPicture("_Opening1.bmp", 640, 480, 0x204080);
    SetPicture("_Opening2.bmp", 640, 480, 0x806020);
    SetPicture("_GameOver.bmp", 640, 480, 0x800000);
}

void PlayRun::SetSource(const std::string& text) {
    // Index 0 is the single source entry SetUp put there. The text replaces the former one whole,
    // so a second call does not append.
    project_["scripts"]["sources"][0]["text"] = text;
}

void PlayRun::AddMap(const std::string& file, const std::string& function, int width, int height) {
    // Appends without looking for an entry of the same file, unlike SetPicture; a second call for
    // "A.map" leaves both entries in the description.
    project_["maps"].push_back(
        {{"file", file}, {"mapFunction", function}, {"width", width}, {"height", height}});
}

void PlayRun::SetPicture(const std::string& name, int width, int height, uint32_t colour) {
    // Taking out the old entry first makes this a replacement: a test that sets "_GameOver.bmp"
    // again gets its own picture in place of SetUp's, not two entries with one path.
    RemovePicture(name);
    project_["bitmaps"].push_back({{"path", "DATA/" + name},
                                   {"key", kPlayKey},
                                   {"width", width},
                                   {"height", height},
                                   {"fill", colour}});
}

void PlayRun::RemovePicture(const std::string& name) {
    Json& pictures = project_["bitmaps"];
    // Stops at the first match, since erasing shifts the later indices; SetPicture never leaves
    // two of a name. A name that is not listed changes nothing.
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i]["path"] == "DATA/" + name) {
            pictures.erase(i);
            return;
        }
    }
}

void PlayRun::Write() {
    // This also deletes the Global.ks an earlier run left. A test that wants saved values to carry
    // over calls Write once and Run several times.
    fs::remove_all(game_);
    kestu::pack::Project project;
    kestu::pack::Checker check;
    project.Parse(project_, check);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list. A failed ASSERT returns from Write alone; the caller goes on unless it checks for the
    // failure itself.
    ASSERT_FALSE(check.HasErrors()) << check.Errors().front();
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(game_, errors)) << errors.front();
}

RunResult PlayRun::Run(const std::string& schedule, std::vector<std::string> options) {
    const fs::path file = temp_.Path() / "schedule.txt";
    // The temporary stream closes at the end of this statement, so the schedule is on disk before
    // the player starts. Each run overwrites the schedule of the one before.
    std::ofstream(file) << schedule;
    // The pair goes in front of the caller's options: {"--end-times"} becomes --input, the path,
    // --end-times.
    options.insert(options.begin(), {"--input", file.string()});
    return RunHeadless(elsewhere_, options, {"KESTU2KIT_CALL", (game_ / "Main.ks2").string()});
}

std::map<std::string, double> PlayRun::Saved(const std::vector<std::string>& names) {
    return SavedValues(game_, kPlayKey, names);
}

// Loads the project inside the test process by setting up the globals the loading code works on,
// copies the values out and takes everything down again. It overwrites g_script and g_scenarioData
// and leaves them null, so it must not be called while a test still needs its own. When the
// scripts do not load, the map comes back empty.
std::map<std::string, double> SavedValues(const fs::path& game, const std::string& key,
                                          const std::vector<std::string>& names) {
    constexpr TypeCode kInt = 0x120000;
    constexpr TypeCode kDouble = 0x220000;
    std::map<std::string, double> values;
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    host.SetBoxSink([](const std::string&) {});
    GetPathResolver().SetProjectFolder(game.string() + "/");
    CScenarioData scenario;
    scenario.scenarioKey = CString(key.c_str());
    // The global points at a local object, so it has to be cleared again before this function
    // returns.
    g_scenarioData = &scenario;
    g_scriptMemory.Reset();
    // The player's own loading: the built-ins declared, the scripts compiled from the project.
    if (LoadScriptModule()) {
        // The initial values have to be in place before the saved ones are laid over them; in the
        // other order the initialising would wipe what was loaded.
        g_script->InitVariables();
        LoadGlobalSave();
        for (const std::string& name : names) {
            const CVariable* variable = g_script->FindVariable(CString(name.c_str()));
            // A skipped name has no entry at all, and neither has a variable of another type.
            // Looking it up with operator[] would create a 0, so use at() or count() where the
            // difference matters.
            if (variable == nullptr) continue;
            // The type decides how many bytes are read from the cell, 4 for an int and 8 for a
            // double. An int32_t fits a double exactly, so comparing for equality is sound.
            if (variable->type == kInt)
                values[name] = g_scriptMemory.LoadUnchecked<int32_t>(variable->CellAddress());
            if (variable->type == kDouble)
                values[name] = g_scriptMemory.LoadUnchecked<double>(variable->CellAddress());
        }
    }
    // Runs after a failed load too, hence the null test below. Variables are freed while their
    // script still exists.
    DeleteCallFrames();
    if (g_script != nullptr) {
        g_script->FreeVariables();
        delete g_script;
        g_script = nullptr;
    }
    g_currentSource = nullptr;
    g_compilingScript = nullptr;
    DeleteScriptObjects();
    FreeSystemFunctions();
    g_scenarioData = nullptr;
    g_scriptMemory.Reset();
    return values;
}

// Every early return leaves `read` false, but the fields parsed up to that point keep their
// values, so check `read` before using any of them.
Slot ReadSlotFile(const fs::path& path, const std::string& key) {
    Slot read;
    const std::string bytes = ReadFile(path);
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (bytes.empty() || !file.Unscramble(key.c_str())) return read;
    uint32_t version = 0;
    // A text is stored as a 32-bit length, that many bytes and one closing byte the length does
    // not count: for length 3, four bytes are read and the last is dropped.
    auto text = [&](std::string& out) {
        uint32_t length = 0;
        // length + 1 bytes are needed, so a length equal to the remainder is already one too many:
        // with 10 bytes left, 9 is the longest that passes. The test also comes before the
        // allocation, so a damaged length cannot ask for a huge string.
        if (!file.Read32(length) || length >= file.Remaining()) return false;
        std::string cp932(length + 1, '\0');
        if (!file.Read(cp932.data(), length + 1)) return false;
        cp932.pop_back();
        out = Utf8(cp932);
        return true;
    };
    // The chain reads the fields in file order and stops at the first that fails; reordering it
    // would take fields from the wrong bytes. The version is only read past.
    if (!file.Read32(version) || !text(read.date) || !text(read.time) || !text(read.map) ||
        !text(read.name) || !file.Read32(read.level))
        return read;
    read.rest.resize(file.Remaining());
    read.read = file.Read(read.rest.data(), uint32_t(read.rest.size()));
    return read;
}

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix, size_t from,
                size_t to) {
    int count = 0;
    // The range is half open, and a `to` beyond the end, as the default is, means all lines. rfind
    // with position 0 tests only the start of the line.
    for (size_t i = from; i < lines.size() && i < to; ++i) {
        if (lines[i].rfind(prefix, 0) == 0) ++count;
    }
    return count;
}

int Find(const std::vector<std::string>& lines, const std::string& prefix, size_t from) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

double ShutDownMs(const std::vector<std::string>& lines, int index) {
    int at = -1;
    for (int i = 0; i <= index; ++i) {
        at = Find(lines, "monotonic-ms ", static_cast<size_t>(at + 1));
        if (at < 0) return -1;
    }
    // 13 is the length of "monotonic-ms " with its space.
    return std::stod(lines[static_cast<size_t>(at)].substr(13));
}

std::vector<std::string> Steps(const std::vector<std::string>& lines) {
    std::vector<std::string> steps;
    for (const std::string& line : lines) {
        // The space in each prefix keeps lines whose first word merely begins with "present" or
        // "sound".
        if (line.rfind("present ", 0) != 0 && line.rfind("sound ", 0) != 0) steps.push_back(line);
    }
    return steps;
}

double PresentMsAt(const std::vector<std::string>& lines, int index) {
    // at() throws for the -1 that Find gives when nothing matches, instead of reading outside the
    // list.
    const std::string& line = lines.at(static_cast<size_t>(index));
    const size_t first = line.find(' ');
    // For "present 12 400.5 ab" the spaces are at 7 and 10, so the text from 11 is parsed, and
    // stod stops at the next space: 400.5.
    return std::stod(line.substr(line.find(' ', first + 1) + 1));
}

int LastPresentLine(const std::vector<std::string>& lines, int index) {
    // Looks strictly before `index`, so 0 gives -1 and lines.size() searches the whole trace.
    for (int i = index - 1; i >= 0; --i) {
        if (lines[static_cast<size_t>(i)].rfind("present ", 0) == 0) return i;
    }
    return -1;
}

double LastPresentMsBefore(const std::vector<std::string>& lines, int index) {
    const int at = LastPresentLine(lines, index);
    return at < 0 ? -1.0 : PresentMsAt(lines, at);
}

std::string PresentHash(const std::vector<std::string>& lines, int n) {
    // The space after the number keeps present 1 from matching "present 12". A missing present
    // gives an empty hash, so two missing ones compare equal.
    const int at = Find(lines, "present " + std::to_string(n) + " ");
    if (at < 0) return "";
    const std::string& line = lines[static_cast<size_t>(at)];
    return line.substr(line.rfind(' ') + 1);
}

std::string FlatHash(uint32_t colour) {
    // 640 x 480 is the size of the pictures SetUp adds, so the hash suits a frame filled by one of
    // them.
    CBitmap picture(640, 480);
    picture.FillRect(0, 0, 640, 480, colour);
    return kestu::HeadlessHost::HashText(kestu::HeadlessHost::HashPixels(picture.pixels));
}

uint32_t PngPicture::At(int x, int y) const {
    // Pixels use only the low 24 bits, so ~0 cannot be a real colour. An empty picture has width
    // 0, which is how an unreadable file reaches PngPixel as ~0.
    if (x < 0 || y < 0 || x >= width || y >= height) return ~0u;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

PngPicture ReadPng(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    // Asks libpng for three bytes per pixel whatever the file holds. It has to be set before
    // PNG_IMAGE_SIZE, which works out the buffer from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which the 3 * i indexing below relies on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    PngPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // Bytes 0x20, 0x40, 0x80 become 0x204080, the form in which SetPicture takes its colours.
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] =
            uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return picture;
}

uint32_t PngPixel(const fs::path& file, int x, int y) {
    // Decodes the whole file on each call; for many pixels, keep one ReadPng result.
    return ReadPng(file).At(x, y);
}

}  // namespace apptest
