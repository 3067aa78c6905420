// Test byte builder: writes little-endian words and stored texts by hand, so expected record
// bytes come from the stored-form tables and never from the record code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kestu::test {

class ByteBuilder {
public:
    ByteBuilder& U32(uint32_t v) {
        const uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes_.insert(bytes_.end(), le, le + 4);
        return *this;
    }
    ByteBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    // The float's 4 bytes as they are, so a NaN pattern travels unchanged.
    ByteBuilder& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    ByteBuilder& F32Bits(uint32_t bits) { return U32(bits); }
    ByteBuilder& U8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    // A stored text: u32 length n, the n bytes (Shift-JIS as given), then a NUL.
    ByteBuilder& Str(const std::string& sjis) {
        U32(static_cast<uint32_t>(sjis.size()));
        bytes_.insert(bytes_.end(), sjis.begin(), sjis.end());
        bytes_.push_back(0);
        return *this;
    }
    ByteBuilder& Raw(const std::vector<uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    // Presence word, id and name: the header every named record begins with.
    ByteBuilder& Named(uint32_t presence, int32_t id, const std::string& name) {
        return U32(presence).I32(id).Str(name);
    }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace kestu::test
