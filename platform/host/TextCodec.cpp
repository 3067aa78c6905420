// CP932 <-> UTF-8 through iconv, and the CP932-to-Unicode table for glyph lookup.
#include "platform/host/TextCodec.h"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kestu {

namespace {

// "CP932", never "SHIFT_JIS": the latter turns 0x5C into a yen sign and breaks paths.
constexpr const char* kCp932 = "CP932";
constexpr const char* kUtf8 = "UTF-8";
// UTF-8 of U+FFFD, shown for bytes that are no CP932 character.
constexpr std::string_view kReplacement = "\uFFFD";

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "kestu2: iconv cannot convert %s to %s\n", from, to);
            std::abort();
        }
        asciiIdentity_ = MapsAsciiToItself();
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can. Answers 0 when all was converted, else the errno that
    // stopped it; `in` then points at the offending bytes.
    int Run(std::string_view& in, std::string& out) {
        if (asciiIdentity_ && IsAscii(in)) {
            out.append(in);
            in.remove_prefix(in.size());
            return 0;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        int error = 0;
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                error = errno;
                break;
            }
        }
        if (error == 0) {
            // Flush any shift state (none for these encodings, but cheap to be exact).
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
        }
        in = std::string_view(src, srcLeft);
        return error;
    }

private:
    static bool IsAscii(std::string_view text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    }
    // Both encodings keep the 7-bit codes as they are (CP932's 0x5C stays a backslash), so
    // such a text, most names of files and sounds, is copied without a call into iconv. Asked
    // of the converter itself once, so a library that mapped them otherwise keeps its answer.
    bool MapsAsciiToItself() {
        std::string all;
        for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
        std::string converted;
        std::string_view in = all;
        return Run(in, converted) == 0 && converted == all;
    }

    iconv_t cd_;
    bool asciiIdentity_ = false;
};

Converter& FromCp932() {
    thread_local Converter converter(kUtf8, kCp932);
    return converter;
}

Converter& ToCp932() {
    thread_local Converter converter(kCp932, kUtf8);
    return converter;
}

// Decodes one UTF-8 sequence; 0 when it is not exactly one code point.
char32_t DecodeOne(const std::string& utf8) {
    if (utf8.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    size_t n = utf8.size();
    if (n == 1 && b(0) < 0x80) return b(0);
    if (n == 2 && (b(0) & 0xE0) == 0xC0) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (n == 3 && (b(0) & 0xF0) == 0xE0)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if (n == 4 && (b(0) & 0xF8) == 0xF0)
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return 0;
}

// Every CP932 code (single byte, or lead * 256 + trail) to its code point.
using CodeTable = std::vector<char32_t>;

std::unique_ptr<CodeTable> BuildCodeTable() {
    auto table = std::make_unique<CodeTable>(0x10000, 0);
    auto convert = [](std::string_view bytes) -> char32_t {
        std::string utf8;
        if (!Cp932ToUtf8(bytes, utf8)) return 0;
        return DecodeOne(utf8);
    };
    for (unsigned c = 1; c < 0x100; ++c) {
        char byte = static_cast<char>(c);
        (*table)[c] = convert(std::string_view(&byte, 1));
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead < 0xE0) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            (*table)[lead * 256 + trail] = convert(std::string_view(pair, 2));
        }
    }
    return table;
}

}  // namespace

namespace {

// All or nothing: a text that does not convert whole gives no part of itself.
bool ConvertWhole(Converter& converter, std::string_view in, std::string& out) {
    out.clear();
    if (converter.Run(in, out) != 0) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string& out) {
    return ConvertWhole(FromCp932(), cp932, out);
}

bool Utf8ToCp932(std::string_view utf8, std::string& out) {
    return ConvertWhole(ToCp932(), utf8, out);
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
    std::string out;
    while (FromCp932().Run(cp932, out) != 0) {
        out += kReplacement;
        if (cp932.empty()) break;
        cp932.remove_prefix(1);
    }
    return out;
}

namespace {

// Bytes of the UTF-8 sequence that starts at text[0]: its lead byte and as many continuation
// bytes as that lead asks for; 1 for a byte that starts no whole sequence, so a stray byte
// never takes the '/' or the letter after it along.
size_t SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

std::string Utf8ToCp932Lossy(std::string_view utf8, std::string_view replacement) {
    std::string out;
    if (Utf8ToCp932(utf8, out)) return out;
    // One character at a time, so one that CP932 lacks loses only itself.
    std::string one;
    while (!utf8.empty()) {
        const size_t length = SequenceLength(utf8);
        if (Utf8ToCp932(utf8.substr(0, length), one))
            out += one;
        else
            out += replacement;
        utf8.remove_prefix(length);
    }
    return out;
}

std::string Cp932Literal(std::string_view utf8) {
    std::string out;
    if (!Utf8ToCp932(utf8, out)) {
        std::fprintf(stderr, "kestu2: text literal not representable in CP932: %.*s\n",
                     static_cast<int>(utf8.size()), utf8.data());
        std::abort();
    }
    return out;
}

char32_t Cp932CodeToUnicode(uint32_t code) {
    static const std::unique_ptr<CodeTable> table = BuildCodeTable();
    if (code == 0 || code >= table->size()) return 0;
    return (*table)[code];
}

}  // namespace kestu
