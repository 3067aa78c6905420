// The "files" section: files put into the project as given, plain or in the data-file envelope.
#include "tools/pack/FilesSection.h"

#include <fstream>
#include <iterator>
#include <limits>

#include "platform/DataFile.h"
#include "tools/pack/Output.h"

namespace kestu::pack {

namespace {

// No code here reads this object; it exists for what its constructor does. The unnamed namespace
// keeps the name local, so the maps section can define its own registration.
const RegisterSection<FilesSection> registration;

// The payload kinds an entry can give; exactly one of them.
constexpr const char* kPayloadFields[] = {"text", "hex", "file"};

// The largest source file taken: a data file's size is a 32-bit count.
constexpr uintmax_t kMaxSourceFile = std::numeric_limits<uint32_t>::max() - CDataFile::kHeaderSize;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Pairs of hex digits, blanks allowed between pairs. Empty text when fine, else the fault.
std::string ParseHex(std::string_view text, std::vector<uint8_t>& out) {
    // No step in the loop header: a blank moves one character on, a byte two.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        const int high = HexDigit(c);
        if (high < 0) return "character " + std::to_string(i) + " is not a hex digit";
        // The second digit must follow at once: "4 1" fails at character 0. Testing the length
        // first keeps text[i + 1] inside the view when a lone digit ends the text.
        if (i + 1 >= text.size() || HexDigit(text[i + 1]) < 0)
            return "character " + std::to_string(i) + " starts a byte without its second digit";
        // For example "4F" gives 4 * 16 + 15 = 79. Bytes before a later fault stay in out, so a
        // caller must drop them when a fault is returned.
        out.push_back(uint8_t(high * 16 + HexDigit(text[i + 1])));
        i += 2;
    }
    return {};
}

}  // namespace

std::string ReadSourceFile(const std::filesystem::path& file, std::vector<uint8_t>& out) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return "cannot read " + file.string() + ": " + error.message();
    // Refused by its size before any byte is loaded; the limit leaves room for the header within
    // the 32-bit count.
    if (size > kMaxSourceFile) return file.string() + " is too large for a data file";
    std::ifstream in(file, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An unopened stream reads as empty, which alone would pass for a source of 0 bytes, hence
    // is_open. The size comparison catches a file that was cut short or changed after it was
    // measured.
    if (!in.is_open() || in.bad() || out.size() != size) return "cannot read " + file.string();
    return {};
}

// The reference points into entries and may dangle once another entry is added, so finish with it
// first. The path is taken unchecked here.
FilesSection::Entry& FilesSection::Add(std::string path, std::vector<uint8_t> bytes) {
    entries.push_back({std::move(path), std::move(bytes), std::nullopt});
    return entries.back();
}

FilesSection::Entry& FilesSection::AddEnveloped(std::string path, std::string keyCp932,
                                                std::vector<uint8_t> bytes) {
    entries.push_back({std::move(path), std::move(bytes), std::move(keyCp932)});
    return entries.back();
}

void FilesSection::Parse(const Json& value, const JsonPath& path, Checker& check) {
    if (!IsArray(value, path, check)) return;
    for (size_t i = 0; i < value.size(); ++i) {
        const JsonPath at = path.Index(i);
        Fields fields(value[i], at, check);
        if (!fields.IsObject()) continue;
        Entry entry;
        // ClaimFile expects a fault-free path, so && calls it only after Path succeeded; a bad
        // path thus gives one fault and claims nothing.
        bool good = fields.Path("path", entry.path, Need::Required) &&
                    check.ClaimFile(entry.path, fields.At("path"));
        if (!fields.Key("key", entry.key)) good = false;

        int payloads = 0;
        for (const char* name : kPayloadFields) payloads += fields.Has(name);
        if (payloads != 1) {
            check.Error(at, payloads == 0 ? "needs a payload: \"text\", \"hex\" or \"file\""
                                          : "has more than one of \"text\", \"hex\" and \"file\"");
            // Taken so they are not also reported as unknown.
            for (const char* name : kPayloadFields) fields.Take(name);
            // The entry is dropped here. Past this point exactly one payload is present, which the
            // if chain below relies on.
            continue;
        }
        std::string text;
        if (fields.Has("text")) {
            if (fields.Text("text", text))
                entry.bytes = Bytes(text);
            else
                good = false;
        } else if (fields.Has("hex")) {
            std::string fault;
            if (!fields.Utf8("hex", text))
                good = false;
            else if (!(fault = ParseHex(text, entry.bytes)).empty()) {
                check.Error(fields.At("hex"), fault);
                good = false;
            }
        } else if (fields.Utf8("file", text)) {
            // The / of filesystem paths drops the source folder when text is an absolute path, so
            // such a name is used as it stands.
            const std::string fault = ReadSourceFile(check.SourceFolder() / text, entry.bytes);
            if (!fault.empty()) {
                check.Error(fields.At("file"), fault);
                good = false;
            }
        } else {
            good = false;
        }
        // A faulty entry is left out; its fault is already in check.
        if (good) entries.push_back(std::move(entry));
    }
}

void FilesSection::Write(Output& out) const {
    for (const Entry& entry : entries) out.WriteFile(entry.path, entry.bytes, entry.key);
}

}  // namespace kestu::pack
