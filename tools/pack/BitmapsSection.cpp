// The "bitmaps" section: pictures from flat areas and marker pixels or BMP files, saved through
// CBitmap::SaveFile, scrambled when a key is given.
#include "tools/pack/BitmapsSection.h"

#include <fstream>
#include <iterator>

#include "platform/Bitmap.h"
#include "tools/pack/Output.h"
#include "tools/pack/PictureScrambler.h"

namespace kestu::pack {

namespace {

// Turns a JSON array into pictures held whole in memory as 32-bit pixels, then writes them out as
// bitmap files. Parse fills each entry either from a source BMP or by drawing rectangles and
// points, reports faults through the Checker, and appends the entry only when nothing in it was at
// fault. Write later copies each entry into a CBitmap, scrambles that copy if there is a key, and
// saves it. Code may also put entries in through Add without Parse, so Write compares size and
// pixel count once more.
const RegisterSection<BitmapsSection> registration;

constexpr int32_t kMaxColor = 0x00FFFFFF;  // the system's colours have top byte 0
// Reading a source BMP: no picture of ours is larger (32-bit rows of 2^26 pixels and headers).
constexpr uintmax_t kMaxSourceBytes = (uintmax_t(kMaxBitmapPixels) * 4) + 2048;

// Parse refuses these beside "file"; a new drawing field must be listed here too, or the clash
// goes unnoticed.
constexpr const char* kDrawnFields[] = {"width", "height", "fill", "areas", "pixels"};

// The bitmap of a BMP source file; empty text when fine, else the fault.
std::string ReadPicture(const std::filesystem::path& file, BitmapsSection::Entry& entry) {
    // With an error code, file_size does not throw, so a missing file becomes a fault text.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return "cannot read " + file.string() + ": " + error.message();
    // Tested before reading, so an oversized file is never loaded into memory.
    if (size > kMaxSourceBytes) return file.string() + " is too large for a picture";
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // A stream that failed to open or stopped early yields fewer bytes than file_size gave.
    if (bytes.size() != size) return "cannot read " + file.string();
    CBitmap bitmap;
    if (!bitmap.LoadFromMemory(bytes.data(), bytes.size()))
        return file.string() + " is no BMP picture of 8, 24 or 32 bits";
    entry.width = bitmap.width;
    entry.height = bitmap.height;
    entry.pixels.assign(bitmap.pixels, bitmap.pixels + size_t(bitmap.width) * bitmap.height);
    return {};
}

// One rectangle of "areas" or one point of "pixels" (w = h = 1), checked to lie inside.
bool ReadPlace(Fields& f, const BitmapsSection::Entry& e, bool area, int32_t& x, int32_t& y,
               int32_t& w, int32_t& h, int32_t& color) {
    w = h = 1;
    bool good = f.Int("x", x, 0, e.width - 1, Need::Required);
    good = f.Int("y", y, 0, e.height - 1, Need::Required) && good;
    if (area) {
        // The limit depends on x, so w is read only once x and y are good: in a picture 10 wide, x
        // = 7 allows w up to 3.
        good = good && f.Int("w", w, 1, e.width - x, Need::Required);
        good = good && f.Int("h", h, 1, e.height - y, Need::Required);
    }
    // Read before looking at good, so a bad colour is reported even beside a bad position.
    return f.Int("color", color, 0, kMaxColor, Need::Required) && good;
}

// Draws "areas" then "pixels" of the entry's JSON object; false when something was at fault.
bool ReadDrawing(Fields& fields, const JsonPath& at, Checker& check, BitmapsSection::Entry& e) {
    bool good = true;
    for (const bool area : {true, false}) {
        const char* name = area ? "areas" : "pixels";
        const Json* list = fields.Take(name);
        if (!list) continue;
        if (!IsArray(*list, at.Field(name), check)) {
            good = false;
            continue;
        }
        for (size_t i = 0; i < list->size(); ++i) {
            Fields f((*list)[i], at.Field(name).Index(i), check);
            int32_t x = 0, y = 0, w = 0, h = 0, color = 0;
            if (!f.IsObject() || !ReadPlace(f, e, area, x, y, w, h, color)) {
                // The bad item is not drawn, but the rest of the list is still checked.
                good = false;
                continue;
            }
            // With width 10, x = 7, y = 2 and w = 3, the first row fills indexes 27 to 29, the end
            // of row 2. ReadPlace's limits keep this inside the vector.
            for (int32_t row = y; row < y + h; ++row)
                std::fill_n(e.pixels.begin() + (size_t(row) * e.width + x), w, uint32_t(color));
        }
    }
    return good;
}

}  // namespace

BitmapsSection::Entry& BitmapsSection::Add(std::string path, int32_t width, int32_t height,
                                           uint32_t fill) {
    entries.push_back({std::move(path), width, height,
                       std::vector<uint32_t>(size_t(width) * size_t(height), fill), std::nullopt});
    // The reference holds only until entries next grows, since push_back may move the elements.
    return entries.back();
}

void BitmapsSection::Parse(const Json& value, const JsonPath& path, Checker& check) {
    if (!IsArray(value, path, check)) return;
    for (size_t i = 0; i < value.size(); ++i) {
        const JsonPath at = path.Index(i);
        Fields fields(value[i], at, check);
        if (!fields.IsObject()) continue;
        Entry entry;
        bool good = fields.Path("path", entry.path, Need::Required) &&
                    check.ClaimFile(entry.path, fields.At("path"));
        if (!fields.Key("key", entry.key)) good = false;

        if (fields.Has("file")) {
            bool drawn = false;
            // Take stands left of || so that it runs for every name, even after one was found.
            for (const char* name : kDrawnFields) drawn = fields.Take(name) || drawn;
            std::string file;
            if (drawn) {
                check.Error(at, "takes either \"file\" or a drawn picture, not both");
                good = false;
            } else if (!fields.Utf8("file", file)) {
                good = false;
            } else if (const std::string fault = ReadPicture(check.SourceFolder() / file, entry);
                       !fault.empty()) {
                check.Error(fields.At("file"), fault);
                good = false;
            }
        } else {
            // Both are read, so that each bad one is reported.
            const bool widthGood =
                fields.Int("width", entry.width, 1, kMaxBitmapSide, Need::Required);
            const bool heightGood =
                fields.Int("height", entry.height, 1, kMaxBitmapSide, Need::Required);
            const bool sized = widthGood && heightGood;
            int32_t fill = 0;
            if (fields.Has("fill") && !fields.Int("fill", fill, 0, kMaxColor)) good = false;
            if (!sized) {
                // Without a valid size there are no limits to check places against, so both lists
                // are taken but not examined.
                fields.Take("areas");
                fields.Take("pixels");
                good = false;
            } else if (int64_t(entry.width) * entry.height > kMaxBitmapPixels) {
                // Sides good on their own can still fail together: 32768 by 2048 is exactly 2^26
                // and passes, 32768 by 2049 does not.
                check.Error(at, "has more than 2^26 pixels");
                fields.Take("areas");
                fields.Take("pixels");
                good = false;
            } else {
                entry.pixels.assign(size_t(entry.width) * size_t(entry.height), uint32_t(fill));
                // ReadDrawing comes first so that its faults are reported even when the path or
                // key was already bad.
                good = ReadDrawing(fields, at, check, entry) && good;
            }
        }
        if (good) entries.push_back(std::move(entry));
    }
}

void BitmapsSection::Write(Output& out) const {
    for (const Entry& entry : entries) {
        const std::optional<std::string> name = out.Place(entry.path);
        if (!name) continue;
        CBitmap bitmap;
        // The copy below writes as many pixels as the vector holds, so a longer vector would run
        // past the bitmap.
        if (!bitmap.Create(entry.width, entry.height) ||
            entry.pixels.size() != size_t(entry.width) * size_t(entry.height)) {
            out.Fail(entry.path + ": the picture's size does not match its pixels");
            continue;
        }
        std::copy(entry.pixels.begin(), entry.pixels.end(), bitmap.pixels);
        // Only the CBitmap is scrambled; the entry keeps its plain pixels.
        if (entry.key) ScramblePicture(bitmap, entry.key->c_str());
        if (!bitmap.SaveFile(name->c_str())) out.Fail(entry.path + ": cannot be written");
    }
}

}  // namespace kestu::pack
