// CString: the one string class; its operators are the string semantics of the script language.
#include "platform/CString.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/DataFile.h"
#include "platform/PlatformTexts.h"

namespace {

char* NewText(int64_t len) {
    // A text longer than the signed 32-bit length can count is an allocation failure.
    if (len < 0 || len >= std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    char* p = new char[static_cast<size_t>(len) + 1];
    p[0] = '\0';
    return p;
}

char* CopyText(const char* s, int32_t& len) {
    const size_t n = std::strlen(s);
    char* p = NewText(static_cast<int64_t>(n));
    std::memcpy(p, s, n + 1);
    len = static_cast<int32_t>(n);
    return p;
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

CString::CString() : text(NewText(0)), length(0) {}

CString::CString(const char* s) : length(0) {
    text = CopyText(s, length);
}

CString::CString(const CString& other) : length(0) {
    text = CopyText(other.text, length);
}

CString::CString(int value) : length(0) {
    char buf[kNumberTextSize];
    FormatInt(buf, value);
    text = CopyText(buf, length);
}

CString::CString(double value) : length(0) {
    char buf[kNumberTextSize];
    FormatDouble(buf, value);
    text = CopyText(buf, length);
}

CString::CString(ScriptAddr ptr) : length(0) {
    char buf[kNumberTextSize];
    if (ptr == kNullScriptAddr) {
        text = CopyText(kNullPointerText, length);
        return;
    }
    FormatAddr(buf, ptr);
    text = CopyText(buf, length);
}

CString::CString(int len, char* buffer) : text(buffer), length(len) {
    if (text == nullptr) text = NewText(len);
}

CString::~CString() {
    delete[] text;
    text = nullptr;
}

void CString::Adopt(char* buffer, int32_t len) {
    delete[] text;
    text = buffer;
    length = len;
}

void CString::Assign(const char* s) {
    int32_t len = 0;
    char* p = CopyText(s, len);  // copy first: s may point into the old text
    Adopt(p, len);
}

void CString::Assign(const CString& other) {
    char* p = NewText(other.length);
    std::memcpy(p, other.text, static_cast<size_t>(other.length) + 1);
    Adopt(p, other.length);
}

CString& CString::operator=(const CString& other) {
    if (&other != this) Assign(other);
    return *this;
}

CString& CString::operator=(int value) {
    char buf[kNumberTextSize];
    FormatInt(buf, value);
    Assign(buf);
    return *this;
}

CString& CString::operator=(double value) {
    char buf[kNumberTextSize];
    FormatDouble(buf, value);
    Assign(buf);
    return *this;
}

CString& CString::operator=(ScriptAddr ptr) {
    char buf[kNumberTextSize];
    if (ptr == kNullScriptAddr) {
        Assign(kNullPointerText);
        return *this;
    }
    FormatAddr(buf, ptr);
    Assign(buf);
    return *this;
}

namespace {

// strcmp order: unsigned bytes up to the first difference or a shared NUL.
int CompareBytes(const char* a, const char* b) {
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa != 0 && *pa == *pb) {
        ++pa;
        ++pb;
    }
    return static_cast<int>(*pa) - static_cast<int>(*pb);
}

}  // namespace

bool CString::operator==(const CString& other) const {
    return CompareBytes(text, other.text) == 0;
}
bool CString::operator!=(const CString& other) const {
    return CompareBytes(text, other.text) != 0;
}
bool CString::operator<(const CString& other) const {
    return CompareBytes(text, other.text) < 0;
}
bool CString::operator>(const CString& other) const {
    return CompareBytes(text, other.text) > 0;
}
bool CString::operator<=(const CString& other) const {
    return CompareBytes(text, other.text) <= 0;
}
bool CString::operator>=(const CString& other) const {
    return CompareBytes(text, other.text) >= 0;
}

CString CString::operator+(const CString& other) const {
    CString work(length + static_cast<int64_t>(other.length) > std::numeric_limits<int32_t>::max()
                     ? -1
                     : length + other.length,
                 nullptr);
    std::memcpy(work.text, text, static_cast<size_t>(length) + 1);
    std::memcpy(work.text + length, other.text, static_cast<size_t>(other.length) + 1);
    return CString(work);  // a copy counts its length anew
}

CString CString::operator+(int value) const {
    char buf[kNumberTextSize];
    FormatInt(buf, value);
    return *this + CString(buf);
}

CString CString::operator+(double value) const {
    char buf[kNumberTextSize];
    FormatDouble(buf, value);
    return *this + CString(buf);
}

CString CString::operator+(ScriptAddr ptr) const {
    char buf[kNumberTextSize];
    FormatAddr(buf, ptr);  // the null address is eight zeros here, not the null text
    return *this + CString(buf);
}

void CString::AppendBytes(const char* s, int32_t len) {
    // The new buffer is filled before the old one is freed, so s may be this very text.
    char* p = NewText(static_cast<int64_t>(length) + len);
    std::memcpy(p, text, static_cast<size_t>(length));
    std::memcpy(p + length, s, static_cast<size_t>(len));
    p[length + len] = '\0';
    Adopt(p, length + len);
}

CString& CString::operator+=(const CString& other) {
    AppendBytes(other.text, other.length);
    return *this;
}

CString& CString::operator+=(int value) {
    char buf[kNumberTextSize];
    FormatInt(buf, value);
    AppendBytes(buf, static_cast<int32_t>(std::strlen(buf)));
    return *this;
}

CString& CString::operator+=(double value) {
    char buf[kNumberTextSize];
    FormatDouble(buf, value);
    AppendBytes(buf, static_cast<int32_t>(std::strlen(buf)));
    return *this;
}

CString& CString::operator+=(ScriptAddr ptr) {
    char buf[kNumberTextSize];
    FormatAddr(buf, ptr);
    AppendBytes(buf, static_cast<int32_t>(std::strlen(buf)));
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

void CString::FormatInt(char* out, int value) {
    std::snprintf(out, kNumberTextSize, "%d", value);
}

void CString::FormatDouble(char* out, double value) {
    std::snprintf(out, kNumberTextSize, "%f", value);
}

void CString::FormatAddr(char* out, ScriptAddr ptr) {
    std::snprintf(out, kNumberTextSize, "%08X", static_cast<unsigned>(ToOffset(ptr)));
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
    Adopt(NewText(0), 0);  // a failed load leaves a valid empty text
    uint32_t stored = 0;
    if (!file.Read(&stored, 4)) return false;
    // Compare with what remains before allocating: a damaged length never allocates, and
    // 0xFFFFFFFF cannot wrap round to a zero-byte buffer.
    if (static_cast<uint64_t>(stored) + 1 > file.Remaining()) return false;
    if (stored >= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
    char* p = NewText(stored);
    if (!file.Read(p, stored + 1)) {
        delete[] p;
        return false;
    }
    // A text with a NUL inside, or without its final NUL, is the bytes before the first NUL.
    p[stored] = '\0';
    Adopt(p, static_cast<int32_t>(std::strlen(p)));
    return true;
}

bool CString::Save(CDataFile& file) {
    if (length < 0) Adopt(NewText(0), 0);
    const uint32_t stored = static_cast<uint32_t>(length);
    if (!file.Write(&stored, 4)) return false;
    return file.Write(text, stored + 1);
}
