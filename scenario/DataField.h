// CDataValue and CDataField: the raw 4-byte value and the integer field of scenario records.
#pragma once

#include <cstdint>
#include <cstring>

class CDataFile;

// A plain 4-byte value that its user declares an i32 or an f32. The bytes are kept exactly as
// read, so an f32 (NaN patterns included) saves back bit for bit; it is converted only where
// it is used.
struct CDataValue {
    uint32_t bits = 0;

    void Clear() { bits = 0; }
    int32_t AsInt() const { return static_cast<int32_t>(bits); }
    float AsFloat() const {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    void SetInt(int32_t v) { bits = static_cast<uint32_t>(v); }
    void SetFloat(float f) { std::memcpy(&bits, &f, 4); }

    bool Load(CDataFile& file);
    bool Save(CDataFile& file) const;
};

// An integer field of a record.
class CDataField {
public:
    int32_t value = 0;

    CDataField() = default;
    explicit CDataField(int32_t initial) : value(initial) {}
    CDataField(const CDataField&) = default;
    CDataField& operator=(const CDataField&) = default;
    virtual ~CDataField() = default;

    void Assign(const CDataField& other) { value = other.value; }
    bool Load(CDataFile& file);  // 4 bytes; the read's result
    bool Save(CDataFile& file) const;
};
