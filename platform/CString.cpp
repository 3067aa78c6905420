// CString: the one string class; its operators are the string semantics of the script language.
#include "platform/CString.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/DataFile.h"
#include "platform/PlatformTexts.h"

namespace {

// A text longer than the signed 32-bit length can count is an allocation failure.
void CheckLength(int64_t len) {
    if (len < 0 || len >= std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
}

char* NewBuffer(int64_t capacity) {
    return new char[static_cast<size_t>(capacity) + 1];
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number conversions are the C locale's whatever the process sets.
locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// The longest prefix of s (after white space) that the "%f" grammar takes: sign, digits,
// optional fraction, optional exponent. No hex, no "inf" or "nan". Empty when none.
std::string FloatPrefix(const char* s) {
    while (IsSpace(*s)) ++s;
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (IsDigit(*p)) ++p;
    bool any = p != digits;
    if (*p == '.') {
        const char* frac = ++p;
        while (IsDigit(*p)) ++p;
        any = any || p != frac;
    }
    if (!any) return std::string();
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            p = e;
        }
    }
    return std::string(s, p);
}

}  // namespace

// The text of an int ("-2147483648") and of an address always fits inside the object.
static_assert(CString::kInlineCapacity >= 11);

CString::CString() noexcept : text(m_inline), length(0), m_capacity(kInlineCapacity) {
    m_inline[0] = '\0';
}

CString::CString(const char* s) : CString() {
    AssignBytes(s, static_cast<int64_t>(std::strlen(s)));
}

CString::CString(const CString& other) : CString() {
    AssignBytes(other.text, static_cast<int64_t>(std::strlen(other.text)));
}

CString::CString(CString&& other) noexcept : CString() {
    if (other.IsInline()) {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        length = static_cast<int32_t>(std::strlen(text));
        return;
    }
    text = other.text;
    length = static_cast<int32_t>(std::strlen(text));
    m_capacity = other.m_capacity;
    other.SetEmpty();
}

CString::CString(int value) : CString() {
    length = FormatInt(m_inline, value);  // at most 11 bytes: always inline
}

CString::CString(double value) : CString() {
    char buf[kNumberTextSize];
    AssignBytes(buf, FormatDouble(buf, value));
}

CString::CString(ScriptAddr ptr) : CString() {
    if (ptr == kNullScriptAddr) {
        AssignBytes(kNullPointerText, static_cast<int64_t>(std::strlen(kNullPointerText)));
        return;
    }
    length = FormatAddr(m_inline, ptr);  // eight bytes: always inline
}

CString::CString(int len, char* buffer) : CString() {
    if (buffer != nullptr) {
        Adopt(buffer, len);
        return;
    }
    CheckLength(len);
    if (len > kInlineCapacity) {
        text = NewBuffer(len);
        text[0] = '\0';
        m_capacity = len;
    }
    length = len;
}

CString::~CString() {
    Release();
    text = nullptr;
}

void CString::Release() noexcept {
    if (!IsInline()) delete[] text;
}

void CString::SetEmpty() noexcept {
    text = m_inline;
    m_inline[0] = '\0';
    length = 0;
    m_capacity = kInlineCapacity;
}

void CString::Adopt(char* buffer, int32_t len) {
    Release();
    text = buffer;
    length = len;
    m_capacity = len < 0 ? 0 : len;
}

void CString::AssignBytes(const char* s, int64_t len) {
    CheckLength(len);
    const auto n = static_cast<size_t>(len);
    if (len <= m_capacity) {
        std::memmove(text, s, n);  // s may point into this very text
    } else {
        // The new buffer is filled before the old one is freed, so s may be the old text.
        char* p = NewBuffer(len);
        std::memcpy(p, s, n);
        Release();
        text = p;
        m_capacity = static_cast<int32_t>(len);
    }
    text[n] = '\0';
    length = static_cast<int32_t>(len);
}

void CString::Assign(const char* s) {
    AssignBytes(s, static_cast<int64_t>(std::strlen(s)));
}

void CString::Assign(const char* s, int32_t len) {
    AssignBytes(s, len);
}

void CString::Assign(const CString& other) {
    AssignBytes(other.text, other.length);
}

CString& CString::operator=(const CString& other) {
    if (&other != this) Assign(other);
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (&other == this) return *this;
    if (other.IsInline()) {
        // A short text fits the buffer held or else the inline one: nothing is allocated.
        if (other.length > m_capacity) {
            Release();
            SetEmpty();
        }
        std::memcpy(text, other.text, static_cast<size_t>(other.length) + 1);
        length = other.length;
        return *this;
    }
    Release();
    text = other.text;
    length = other.length;
    m_capacity = other.m_capacity;
    other.SetEmpty();
    return *this;
}

CString& CString::operator=(int value) {
    char buf[kNumberTextSize];
    AssignBytes(buf, FormatInt(buf, value));
    return *this;
}

CString& CString::operator=(double value) {
    char buf[kNumberTextSize];
    AssignBytes(buf, FormatDouble(buf, value));
    return *this;
}

CString& CString::operator=(ScriptAddr ptr) {
    if (ptr == kNullScriptAddr) {
        Assign(kNullPointerText);
        return *this;
    }
    char buf[kNumberTextSize];
    AssignBytes(buf, FormatAddr(buf, ptr));
    return *this;
}

bool CString::operator==(const CString& other) const {
    return std::strcmp(text, other.text) == 0;
}
bool CString::operator!=(const CString& other) const {
    return std::strcmp(text, other.text) != 0;
}
bool CString::operator<(const CString& other) const {
    return std::strcmp(text, other.text) < 0;
}
bool CString::operator>(const CString& other) const {
    return std::strcmp(text, other.text) > 0;
}
bool CString::operator<=(const CString& other) const {
    return std::strcmp(text, other.text) <= 0;
}
bool CString::operator>=(const CString& other) const {
    return std::strcmp(text, other.text) >= 0;
}

CString CString::Join(const char* a, int32_t aLength, const char* b, int32_t bLength) {
    CString work(aLength + static_cast<int64_t>(bLength) > std::numeric_limits<int32_t>::max()
                     ? -1
                     : aLength + bLength,
                 nullptr);
    std::memcpy(work.text, a, static_cast<size_t>(aLength));
    std::memcpy(work.text + aLength, b, static_cast<size_t>(bLength) + 1);
    // The length is counted anew, as a copy counts it: a NUL inside the left text ends it.
    work.length = static_cast<int32_t>(std::strlen(work.text));
    return work;
}

CString CString::operator+(const CString& other) const {
    return Join(text, length, other.text, other.length);
}

CString CString::operator+(int value) const {
    char buf[kNumberTextSize];
    return Join(text, length, buf, FormatInt(buf, value));
}

CString CString::operator+(double value) const {
    char buf[kNumberTextSize];
    return Join(text, length, buf, FormatDouble(buf, value));
}

CString CString::operator+(ScriptAddr ptr) const {
    char buf[kNumberTextSize];
    // The null address is eight zeros here, not the null text.
    return Join(text, length, buf, FormatAddr(buf, ptr));
}

void CString::AppendBytes(const char* s, int32_t len) {
    const int64_t total = static_cast<int64_t>(length) + len;
    CheckLength(total);
    if (total > m_capacity) {
        // Room for twice the text at least, so that appending again and again allocates
        // only now and then. The new buffer is filled before the old one is freed, so s may
        // be this very text.
        const int64_t room =
            std::max(total, std::min(2 * static_cast<int64_t>(m_capacity),
                                     int64_t{std::numeric_limits<int32_t>::max() - 1}));
        char* p = NewBuffer(room);
        std::memcpy(p, text, static_cast<size_t>(length));
        std::memcpy(p + length, s, static_cast<size_t>(len));
        Release();
        text = p;
        m_capacity = static_cast<int32_t>(room);
    } else {
        std::memmove(text + length, s, static_cast<size_t>(len));
    }
    text[total] = '\0';
    length = static_cast<int32_t>(total);
}

CString& CString::operator+=(const CString& other) {
    AppendBytes(other.text, other.length);
    return *this;
}

CString& CString::operator+=(int value) {
    char buf[kNumberTextSize];
    AppendBytes(buf, FormatInt(buf, value));
    return *this;
}

CString& CString::operator+=(double value) {
    char buf[kNumberTextSize];
    AppendBytes(buf, FormatDouble(buf, value));
    return *this;
}

CString& CString::operator+=(ScriptAddr ptr) {
    char buf[kNumberTextSize];
    AppendBytes(buf, FormatAddr(buf, ptr));
    return *this;
}

int CString::FirstChar() const {
    if (text == nullptr) return 0;
    return static_cast<signed char>(text[0]);
}

int CString::ToInt() const {
    return text == nullptr ? 0 : ScanInt(text);
}
float CString::ToFloat() const {
    return text == nullptr ? 0.0f : ScanFloat(text);
}
double CString::ToDouble() const {
    return text == nullptr ? 0.0 : ScanDouble(text);
}

int CString::FormatInt(char* out, int value) {
    // "%d": a minus sign, then the digits of the magnitude, taken in unsigned arithmetic so
    // that the most negative value has one.
    uint32_t magnitude = static_cast<uint32_t>(value);
    char* p = out;
    if (value < 0) {
        *p++ = '-';
        magnitude = 0u - magnitude;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    while (n > 0) *p++ = digits[--n];
    *p = '\0';
    return static_cast<int>(p - out);
}

int CString::FormatDouble(char* out, double value) {
    // "%f": fixed notation, six decimals, correctly rounded (ties to even on the exact binary
    // value) as the C library writes it; "inf", "-inf", "nan" and "-nan" alike.
    const std::to_chars_result r =
        std::to_chars(out, out + kNumberTextSize - 1, value, std::chars_format::fixed, 6);
    *r.ptr = '\0';
    return static_cast<int>(r.ptr - out);
}

int CString::FormatAddr(char* out, ScriptAddr ptr) {
    // "%08X": always eight digits for a 32-bit value.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const uint32_t bits = ToOffset(ptr);
    for (int i = 0; i < 8; ++i) out[i] = kHex[(bits >> (28 - 4 * i)) & 0xFu];
    out[8] = '\0';
    return 8;
}

int CString::ScanInt(const char* s) {
    while (IsSpace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // Accumulates in unsigned 32-bit arithmetic: overflow wraps as the 32-bit scan does.
    uint32_t value = 0;
    while (IsDigit(*s)) value = value * 10u + static_cast<uint32_t>(*s++ - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

float CString::ScanFloat(const char* s) {
    const std::string number = FloatPrefix(s);
    if (number.empty()) return 0.0f;
    return strtof_l(number.c_str(), nullptr, CLocale());  // one rounding, straight to float
}

double CString::ScanDouble(const char* s) {
    const std::string number = FloatPrefix(s);
    if (number.empty()) return 0.0;
    return strtod_l(number.c_str(), nullptr, CLocale());
}

bool CString::Load(CDataFile& file) {
    // A failed load leaves a valid empty text; the buffer held is kept while the text fits.
    text[0] = '\0';
    length = 0;
    uint32_t stored = 0;
    if (!file.Read(&stored, 4)) return false;
    // Compare with what remains before allocating: a damaged length never allocates, and
    // 0xFFFFFFFF cannot wrap round to a zero-byte buffer.
    if (static_cast<uint64_t>(stored) + 1 > file.Remaining()) return false;
    if (stored >= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
    if (static_cast<int64_t>(stored) > m_capacity) {
        Release();
        SetEmpty();
        text = NewBuffer(stored);
        text[0] = '\0';
        m_capacity = static_cast<int32_t>(stored);
    }
    if (!file.Read(text, stored + 1)) {
        Release();
        SetEmpty();
        return false;
    }
    // A text with a NUL inside, or without its final NUL, is the bytes before the first NUL.
    text[stored] = '\0';
    length = static_cast<int32_t>(std::strlen(text));
    return true;
}

bool CString::Save(CDataFile& file) {
    if (length < 0) {
        text[0] = '\0';
        length = 0;
    }
    const uint32_t stored = static_cast<uint32_t>(length);
    if (!file.Write(&stored, 4)) return false;
    return file.Write(text, stored + 1);
}
