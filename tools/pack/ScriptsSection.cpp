// The "scripts" section: the script source tree, written as "DATA\Script.dat" by the player's code.
#include "tools/pack/ScriptsSection.h"

#include <optional>

#include "platform/DataFile.h"
#include "platform/host/TextCodec.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"
#include "tools/pack/FilesSection.h"
#include "tools/pack/Output.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"

namespace kestu::pack {

namespace {

const RegisterSection<ScriptsSection> registration;

// The reader refuses a text length it cannot hold with its NUL in a signed 32-bit count.
constexpr size_t kMaxTextLength = 0x7FFFFFFEu;

const char kEmptyName[] =
    "must not be empty: the saved variables are matched by name, so a project with an unnamed "
    "folder or source could never load a save";

// A node's name: a non-empty CP932 text without NUL (the player keeps names as C strings).
bool ReadName(Fields& fields, std::string& out, Checker& check) {
    if (!fields.Text("name", out, Need::Required)) return false;
    if (out.empty() || out.find('\0') != std::string::npos) {
        check.Error(fields.At("name"), out.empty() ? kEmptyName : "must not hold a NUL character");
        return false;
    }
    return true;
}

void ParseSource(const Json& value, const JsonPath& at, Checker& check,
                 std::vector<ScriptsSection::Source>& into) {
    Fields fields(value, at, check);
    if (!fields.IsObject()) return;
    ScriptsSection::Source source;
    bool good = ReadName(fields, source.name, check);
    const int payloads = int(fields.Has("text")) + int(fields.Has("file"));
    if (payloads != 1) {
        check.Error(at, payloads == 0 ? "needs its text: \"text\" or \"file\""
                                      : "has both \"text\" and \"file\"");
        // Taken so they are not also reported as unknown.
        fields.Take("text"), fields.Take("file");
        return;
    }
    if (fields.Has("text")) {
        if (!fields.Text("text", source.text)) good = false;
    } else {
        std::string name;
        std::vector<uint8_t> bytes;
        if (!fields.Utf8("file", name)) return;
        const std::string fault = ReadSourceFile(check.SourceFolder() / name, bytes);
        if (!fault.empty()) {
            check.Error(fields.At("file"), fault);
            return;
        }
        if (!Utf8ToCp932(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                source.text)) {
            check.Error(fields.At("file"),
                        "is not UTF-8 text that Shift-JIS (CP932) can hold: " + name);
            return;
        }
    }
    if (good && source.text.size() > kMaxTextLength) {
        check.Error(at, "has a text too long for the script data file");
        good = false;
    }
    if (good) into.push_back(std::move(source));
}

// One folder's fields into `folder`. `depth` is the folder's depth below the root; the nesting
// is bounded by kMaxScriptFolderDepth, so the recursion is too.
void ParseFolder(const Json& value, const JsonPath& at, Checker& check,
                 ScriptsSection::Folder& folder, int depth) {
    Fields fields(value, at, check);
    if (!fields.IsObject()) return;
    if (depth == 0) {
        if (fields.Has("name")) ReadName(fields, folder.name, check);
    } else {
        ReadName(fields, folder.name, check);
    }
    if (const Json* folders = fields.Take("folders")) {
        const JsonPath path = fields.At("folders");
        if (IsArray(*folders, path, check)) {
            if (!folders->empty() && depth >= kMaxScriptFolderDepth) {
                check.Error(path, "nests folders deeper than " +
                                      std::to_string(kMaxScriptFolderDepth) +
                                      ", more than the player reads");
            } else {
                for (size_t i = 0; i < folders->size(); ++i) {
                    ScriptsSection::Folder sub;
                    ParseFolder((*folders)[i], path.Index(i), check, sub, depth + 1);
                    folder.folders.push_back(std::move(sub));
                }
            }
        }
    }
    if (const Json* sources = fields.Take("sources")) {
        const JsonPath path = fields.At("sources");
        if (IsArray(*sources, path, check)) {
            for (size_t i = 0; i < sources->size(); ++i)
                ParseSource((*sources)[i], path.Index(i), check, folder.sources);
        }
    }
}

// Builds the player's tree under `into` from the section's form. Answers the first fault, empty
// when there is none. Chains are linked at their tails: appending through them would be
// quadratic in a long list.
std::string BuildFolder(const ScriptsSection::Folder& from, CScriptFolder& into, int depth) {
    if (depth > kMaxScriptFolderDepth) return "folders nest deeper than the player reads";
    CRecord** folderTail = reinterpret_cast<CRecord**>(&into.firstFolder);
    for (const ScriptsSection::Folder& sub : from.folders) {
        if (sub.name.empty())
            return "a folder in \"" + std::string(into.path.text) + "\": " + kEmptyName;
        auto* folder = static_cast<CScriptFolder*>(into.NewFolder(sub.name.c_str()));
        *folderTail = folder;
        folderTail = &folder->next;
        into.hasFolders = 1;
        std::string fault = BuildFolder(sub, *folder, depth + 1);
        if (!fault.empty()) return fault;
    }
    CRecord** sourceTail = reinterpret_cast<CRecord**>(&into.firstSource);
    for (const ScriptsSection::Source& text : from.sources) {
        if (text.name.empty())
            return "a source in \"" + std::string(into.path.text) + "\": " + kEmptyName;
        if (text.text.size() > kMaxTextLength)
            return "\"" + text.name + "\" has a text too long for the script data file";
        auto* source = static_cast<CScriptSource*>(into.NewSource(text.name.c_str()));
        *sourceTail = source;
        sourceTail = &source->next;
        into.hasSources = 1;
        source->SetText(text.text.data(), int32_t(text.text.size()));
    }
    return {};
}

}  // namespace

void ScriptsSection::Parse(const Json& value, const JsonPath& path, Checker& check) {
    check.ClaimFile(kPath, path);
    ParseFolder(value, path, check, root, 0);
}

void ScriptsSection::Write(Output& out) const {
    const std::string where = "\"" + std::string(kPath) + "\": ";
    const ScenarioSection* scenario = out.GetProject().Find<ScenarioSection>();
    if (scenario == nullptr) {
        out.Fail(where +
                 "the scripts are enveloped with the scenario key: the project needs a "
                 "\"scenario\" section");
        return;
    }
    if (root.name.empty()) {
        out.Fail(where + "the root folder's name " + kEmptyName);
        return;
    }
    CScriptFolder tree(nullptr, root.name.c_str());
    const std::string fault = BuildFolder(root, tree, 0);
    if (!fault.empty()) {
        out.Fail(where + fault);
        return;
    }
    const std::optional<std::string> name = out.Place(kPath);
    if (!name) return;
    CDataFile file;
    if (!file.Open(name->c_str(), true) || !SaveScriptTree(&tree, file) ||
        !file.Scramble(scenario->root->scenarioKey.text) || !file.Close())
        out.Fail(where + "cannot be written");
}

}  // namespace kestu::pack
