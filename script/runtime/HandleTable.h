// CHandleTable: 32-bit handles with a generation count for host objects that scripts hold.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

// A handle is 0x7GGGSSSS: the tag 7, a 12-bit generation and a 16-bit slot. It lies in a part
// of the address map that is never readable memory and is positive as an int. Releasing bumps
// the slot's generation, so the old handle is stale; released slots are reused first in, first
// out, after every fresh slot has been used once, to keep stale handles distinct for long.
class CHandleTable {
public:
    static constexpr uint32_t kTag = 0x70000000;
    static constexpr uint32_t kTagMask = 0xF0000000;
    static constexpr uint32_t kGenerationShift = 16;
    static constexpr uint32_t kGenerationMask = 0xFFF;  // 12 bits: wraps after 4096 releases
    static constexpr uint32_t kSlotMask = 0xFFFF;
    static constexpr uint32_t kMaxSlots = 0x10000;

    explicit CHandleTable(uint32_t capacity = kMaxSlots);

    // A new handle for `object` of the caller's `type`; 0 when the table is full or the object
    // is null.
    uint32_t Register(void* object, uint32_t type);
    // Makes the handle stale; a stale or foreign value changes nothing.
    void Release(uint32_t handle);
    // The object when the tag, slot, generation and type all match, else null.
    void* Resolve(uint32_t handle, uint32_t type) const;
    template <class T>
    T* Resolve(uint32_t handle, uint32_t type) const {
        return static_cast<T*>(Resolve(handle, type));
    }
    // Releases every live handle.
    void Clear();

    static constexpr bool IsHandleValue(uint32_t value) { return (value & kTagMask) == kTag; }

private:
    struct Slot {
        void* object = nullptr;
        uint32_t type = 0;
        uint16_t generation = 0;
        bool live = false;
    };
    uint32_t m_capacity;
    std::vector<Slot> m_slots;     // grows up to the capacity
    std::deque<uint32_t> m_freed;  // released slots, oldest first
};

// The table of the objects that scripts hold as handles (characters).
extern CHandleTable g_handleTable;
