// CString: the one string class; its operators are the string semantics of the script language.
#pragma once

#include <cstdint>

#include "platform/ScriptAddress.h"

class CDataFile;
class CEditWindow;

// A Shift-JIS byte text with its length. Every new text gets a fresh buffer of exactly
// length + 1 bytes; copies are deep. The class knows nothing of double-byte characters.
class CString {
public:
    char* text;      // owned (new[]), never null after construction, NUL at [length]
    int32_t length;  // bytes before the first NUL

    CString();
    CString(const char* s);
    CString(const CString& other);
    explicit CString(int value);       // "%d"
    explicit CString(double value);    // "%f"
    explicit CString(ScriptAddr ptr);  // "%p", or "(ぬるぽ)" for the null address
    // Adopts `buffer` (allocated with new[]) as a text of `len` bytes; a null buffer gets
    // a fresh one of len + 1 bytes whose first byte is NUL (the work buffer of joining).
    CString(int len, char* buffer);
    ~CString();

    void Assign(const char* s);
    void Assign(const CString& other);
    // Frees the old text and keeps, as its own, the fresh buffer and length of the edit's
    // CEditWindow::GetText (Window.cpp).
    void AssignFromEdit(CEditWindow& edit);
    CString& operator=(const CString& other);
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
    // least kNumberTextSize bytes); shared with the script engine's formatting.
    static constexpr int kNumberTextSize = 512;  // "%f" of DBL_MAX is 316 characters
    static void FormatInt(char* out, int value);
    static void FormatDouble(char* out, double value);
    static void FormatAddr(char* out, ScriptAddr ptr);  // eight upper-case hex digits

    // The scanners behind ToInt/ToFloat/ToDouble, for any NUL-terminated text.
    static int ScanInt(const char* s);
    static float ScanFloat(const char* s);
    static double ScanDouble(const char* s);

private:
    void Adopt(char* buffer, int32_t len);
    void AppendBytes(const char* s, int32_t len);
};
