// CString: the one string class; its operators are the string semantics of the script language.
#pragma once

#include <cstdint>

#include "platform/ScriptAddress.h"

class CDataFile;
class CEditWindow;

// A Shift-JIS byte text with its length. A text of up to kInlineCapacity bytes lives inside
// the object; a longer one in a buffer of its own (new[]), which an append grows by doubling
// and an assignment reuses while the new text fits. Copies are deep. The class knows nothing
// of double-byte characters.
class CString {
public:
    static constexpr int32_t kInlineCapacity = 15;

    char* text;      // never null after construction, NUL at [length]; inside the object or owned
    int32_t length;  // bytes before the first NUL

    CString() noexcept;
    CString(const char* s);
    // A copy counts the length of the other's text anew.
    CString(const CString& other);
    // Takes the other's buffer (the other is left empty) or copies an inline text; the length
    // is counted anew as a copy counts it.
    CString(CString&& other) noexcept;
    explicit CString(int value);       // "%d"
    explicit CString(double value);    // "%f"
    explicit CString(ScriptAddr ptr);  // "%p", or "(ぬるぽ)" for the null address
    // Adopts `buffer` (allocated with new[], len + 1 bytes) as a text of `len` bytes; a null
    // buffer gives room for len bytes and a NUL, the first byte NUL (a work buffer).
    CString(int len, char* buffer);
    ~CString();

    void Assign(const char* s);
    // The `len` bytes at s (no NUL among them) and a NUL; s may point into this very text.
    void Assign(const char* s, int32_t len);
    void Assign(const CString& other);
    // Frees the old text and keeps, as its own, the fresh buffer and length of the edit's
    // CEditWindow::GetText (Window.cpp).
    void AssignFromEdit(CEditWindow& edit);
    CString& operator=(const CString& other);
    // Takes the other's buffer (the other is left empty) or assigns an inline text.
    CString& operator=(CString&& other) noexcept;
    CString& operator=(int value);
    CString& operator=(double value);
    CString& operator=(ScriptAddr ptr);

    // Byte-wise unsigned comparison up to the first NUL; no locale, no case folding.
    bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const;
    bool operator<(const CString& other) const;
    bool operator>(const CString& other) const;
    bool operator<=(const CString& other) const;
    bool operator>=(const CString& other) const;

    CString operator+(const CString& other) const;
    CString operator+(int value) const;
    CString operator+(double value) const;
    CString operator+(ScriptAddr ptr) const;  // the null address appends "00000000"
    CString& operator+=(const CString& other);
    CString& operator+=(int value);
    CString& operator+=(double value);
    CString& operator+=(ScriptAddr ptr);

    int FirstChar() const;    // first byte as signed char; 0 for an empty text
    int ToInt() const;        // "%d" scan: sign, digits, 32-bit wrap-around
    float ToFloat() const;    // "%f" scan, rounded once straight to float
    double ToDouble() const;  // "%lf" scan

    // Stored form: u32 length, the bytes, one NUL. A failed Load leaves a valid empty text.
    bool Load(CDataFile& file);
    bool Save(CDataFile& file);

    // Text form of a number exactly as the conversions above write it (into `out`, at
    // least kNumberTextSize bytes, NUL-terminated); shared with the script engine's formatting.
    // Each answers the length of the text.
    static constexpr int kNumberTextSize = 512;  // "%f" of DBL_MAX is 316 characters
    static int FormatInt(char* out, int value);
    static int FormatDouble(char* out, double value);
    static int FormatAddr(char* out, ScriptAddr ptr);  // eight upper-case hex digits

    // The scanners behind ToInt/ToFloat/ToDouble, for any NUL-terminated text.
    static int ScanInt(const char* s);
    static float ScanFloat(const char* s);
    static double ScanDouble(const char* s);

private:
    int32_t m_capacity;                  // bytes the buffer holds before the place of a NUL
    char m_inline[kInlineCapacity + 1];  // the buffer of a short text

    bool IsInline() const { return text == m_inline; }
    void Release() noexcept;
    void SetEmpty() noexcept;
    void Adopt(char* buffer, int32_t len);
    void AssignBytes(const char* s, int64_t len);
    void AppendBytes(const char* s, int32_t len);
    static CString Join(const char* a, int32_t aLength, const char* b, int32_t bLength);
};
