// The "scripts" section: the script source tree, written as "DATA\Script.dat" by the player's code.
#include "tools/pack/ScriptsSection.h"

#include <optional>

#include "platform/DataFile.h"
#include "platform/ShiftJis.h"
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

// How a source "file" is taken. Inline "text" is JSON, so always UTF-8.
enum class Encoding {
    Utf8,   // converted to CP932, refused when CP932 cannot hold a character
    Cp932,  // stored byte for byte once it is found well-formed
};

// The "encoding" field, which must be there: null (fault recorded) for a name the writer does
// not know.
std::optional<Encoding> ReadEncoding(Fields& fields, Checker& check) {
    std::string name;
    if (!fields.Utf8("encoding", name)) return std::nullopt;
    if (name == "utf-8") return Encoding::Utf8;
    if (name == "cp932") return Encoding::Cp932;
    check.Error(fields.At("encoding"),
                "names no encoding the writer knows: \"" + name + "\" (\"utf-8\" or \"cp932\")");
    return std::nullopt;
}

// The bytes a trail byte may take: 0x40-0x7E and 0x80-0xFC.
constexpr bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The bytes that are a character by themselves: ASCII 0x00-0x7F and the half-width katakana
// 0xA1-0xDF. 0x80, 0xA0 and 0xFD-0xFF are no character, alone or as a lead byte.
constexpr bool IsSingleByte(unsigned char c) {
    return c <= 0x7F || (c >= 0xA1 && c <= 0xDF);
}

std::string HexByte(unsigned char c) {
    const char digits[] = "0123456789ABCDEF";
    return {'0', 'x', digits[c >> 4], digits[c & 0xF]};
}

// Where `bytes` break the form of CP932, as a message; empty when every character is a single
// byte or a lead byte followed by a trail byte. Lines are counted by LF (0x0A) bytes; lines and
// columns both count from 1, and a column counts bytes, not characters. A broken pair is placed
// at its lead byte.
std::string Cp932Fault(std::string_view bytes) {
    size_t line = 1;
    size_t lineStart = 0;  // the offset of the line's first byte
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::string fault;
        if (IsSingleByte(c)) {
            if (c == '\n') {
                ++line;
                lineStart = i + 1;
            }
            ++i;
            continue;
        }
        if (!IsLeadByte(c)) {
            fault = "the byte " + HexByte(c) + " is neither a character nor a lead byte";
        } else if (i + 1 == bytes.size()) {
            fault = "the lead byte " + HexByte(c) + " ends the file without its trail byte";
        } else if (const auto trail = static_cast<unsigned char>(bytes[i + 1]);
                   !IsTrailByte(trail)) {
            fault = "the lead byte " + HexByte(c) + " is followed by " + HexByte(trail) +
                    ", which is no trail byte";
        } else {
            i += 2;
            continue;
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(i - lineStart + 1) +
               " (both from 1; the column counts bytes): " + fault;
    }
    return {};
}

// `encoding` is the section's default for a "file": null when the section's own field was
// faulty (already reported), so the file's text is not judged by a guess.
void ParseSource(const Json& value, const JsonPath& at, Checker& check,
                 std::optional<Encoding> encoding, std::vector<ScriptsSection::Source>& into) {
    Fields fields(value, at, check);
    if (!fields.IsObject()) return;
    ScriptsSection::Source source;
    bool good = ReadName(fields, source.name, check);
    if (fields.Has("encoding")) {
        encoding = ReadEncoding(fields, check);
        if (!encoding) good = false;
        if (encoding == Encoding::Cp932 && fields.Has("text")) {
            check.Error(fields.At("encoding"),
                        "\"cp932\" is for a \"file\": an inline \"text\" is JSON, so UTF-8");
            good = false;
        }
    }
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
        if (!encoding) return;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (*encoding == Encoding::Cp932) {
            if (const std::string broken = Cp932Fault(text); !broken.empty()) {
                check.Error(fields.At("file"),
                            "is not well-formed Shift-JIS (CP932): " + name + ", " + broken);
                return;
            }
            source.text = text;
        } else if (!Utf8ToCp932(text, source.text)) {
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
// is bounded by kMaxScriptFolderDepth, so the recursion is too. `encoding` is the default of the
// sources' files, which only the root (the section) may set.
void ParseFolder(const Json& value, const JsonPath& at, Checker& check,
                 ScriptsSection::Folder& folder, int depth, std::optional<Encoding> encoding) {
    Fields fields(value, at, check);
    if (!fields.IsObject()) return;
    if (depth == 0) {
        if (fields.Has("name")) ReadName(fields, folder.name, check);
        if (fields.Has("encoding")) encoding = ReadEncoding(fields, check);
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
                    ParseFolder((*folders)[i], path.Index(i), check, sub, depth + 1, encoding);
                    folder.folders.push_back(std::move(sub));
                }
            }
        }
    }
    if (const Json* sources = fields.Take("sources")) {
        const JsonPath path = fields.At("sources");
        if (IsArray(*sources, path, check)) {
            for (size_t i = 0; i < sources->size(); ++i)
                ParseSource((*sources)[i], path.Index(i), check, encoding, folder.sources);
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
    ParseFolder(value, path, check, root, 0, Encoding::Utf8);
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
