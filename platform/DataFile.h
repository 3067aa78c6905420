// CDataFile: a data file read whole into memory or written whole, and its keyed envelope.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class AtomicWriter;

// Read mode holds the file's bytes and a cursor. Write mode collects the bytes in memory;
// only Close commits them, through the atomic writer, so the old file survives any failure
// and an object destroyed or reopened without Close changes nothing on disk.
class CDataFile {
public:
    static constexpr uint32_t kHeaderSize = 260;  // length word + check block
    static constexpr uint32_t kKeyBlockSize = 256;

    CDataFile();
    ~CDataFile();
    CDataFile(const CDataFile&) = delete;
    CDataFile& operator=(const CDataFile&) = delete;

    // Path relative to the resolver's current folder. Write mode checks at once that the
    // temporary file can be made. Read mode refuses files of 4 GiB or more.
    bool Open(const char* path, bool write);
    // Read mode over bytes already in memory (the fuzz targets and the tests).
    void OpenMemory(std::vector<uint8_t> bytes);
    // Write mode: commits what was written when every write and Scramble succeeded, and
    // answers whether the file now holds it. Read mode: frees the buffer, answers true.
    bool Close();

    bool Read(void* destination, uint32_t n);
    bool Write(const void* source, uint32_t n);  // null source: n zero bytes

    bool Scramble(const char* key);    // write mode, after the last Write
    bool Unscramble(const char* key);  // read mode, right after Open

    bool Read32(int32_t& value) { return Read(&value, 4); }
    bool Read32(uint32_t& value) { return Read(&value, 4); }
    bool Write32(uint32_t value) { return Write(&value, 4); }
    bool WriteFloat(float value) { return Write(&value, 4); }
    bool ReadFloat(float& value) { return Read(&value, 4); }

    uint32_t GetSize() const { return size; }
    uint32_t GetPosition() const { return position; }
    uint32_t Remaining() const { return size - position; }  // read mode
    bool IsWriting() const { return writer != nullptr; }

    // The envelope on a plain byte image, for the project writer and the tests.
    static std::vector<uint8_t> ScrambleBytes(const uint8_t* payload, uint32_t length,
                                              const char* key);
    // The check block made from a key text (at offset 4 of the unscrambled image).
    static void BuildKeyBlock(const char* key, uint8_t block[kKeyBlockSize]);
    // The two stages of keyed rotations on a ready image (length word, check block, payload,
    // filler) whose size is a rectangle of the envelope; false when it is not one.
    static bool ScrambleImage(std::vector<uint8_t>& image, const char* key);
    // The payload, or false (and `payload` empty) for a buffer that is no envelope of this key.
    static bool UnscrambleBytes(const uint8_t* data, size_t size, const char* key,
                                std::vector<uint8_t>& payload);
    // The same in place: on success `image` holds the payload; on failure its bytes are
    // undefined.
    static bool UnscrambleImage(std::vector<uint8_t>& image, const char* key);

private:
    std::unique_ptr<AtomicWriter> writer;  // write mode: the pending replacement
    std::vector<uint8_t> buffer;           // read: the file (the payload); write: the bytes
    const uint8_t* cursor = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    bool writeFailed = false;  // a refused Write or a failed Scramble: Close commits nothing
};
