// CLiveBlocks: the script arena's table of live blocks by user address.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/runtime/ScriptMemory.h"

struct LiveBlock {
    uint32_t total;  // header + user area
    uint32_t size;   // requested bytes
    BlockTag tag;
};

// Open addressing with linear probing, so that making a block costs no host allocation of its
// own. Key 0 marks a free slot; no block starts at 0, so a search for 0 is answered "no block"
// before it probes, and any other key never equals a free slot's, so a free slot never answers
// a search. Erasing shifts the probe sequence back, so no slot is ever left as a tombstone.
class CLiveBlocks {
public:
    static constexpr uint32_t kFree = 0;

    // The table has slots from the start, so that a search needs no test of its own for an
    // empty table: one test of the key per search keeps the probe loop as short as it can be.
    CLiveBlocks() { Grow(); }

    const LiveBlock* Find(uint32_t user) const {
        const size_t slot = SlotOf(user);
        return slot == kNoSlot ? nullptr : &m_slots[slot].block;
    }

    // `user` must not be present, nor be kFree.
    void Insert(uint32_t user, const LiveBlock& block) {
        assert(user != kFree);
        if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
        size_t i = Home(user);
        while (m_slots[i].user != kFree) i = (i + 1) & Mask();
        m_slots[i] = Slot{user, block};
        ++m_count;
    }

    // Answers false, changing nothing, when `user` is not present.
    bool Erase(uint32_t user) {
        const size_t slot = SlotOf(user);
        if (slot == kNoSlot) return false;
        EraseAt(slot);
        return true;
    }

    // Erases the block at `user` when it carries `tag`, answering it in `taken`: one probe
    // for what Find and then Erase would do. Answers false, changing nothing, otherwise.
    bool Take(uint32_t user, BlockTag tag, LiveBlock& taken) {
        const size_t slot = SlotOf(user);
        if (slot == kNoSlot || m_slots[slot].block.tag != tag) return false;
        taken = m_slots[slot].block;
        EraseAt(slot);
        return true;
    }

    size_t Count() const { return m_count; }
    // How many more blocks fit before the table grows.
    size_t Room() const { return m_slots.size() * 3 / 4 - m_count; }
    // The slot at which the probe for `user` starts (tests use it to make keys that collide).
    size_t Home(uint32_t user) const {
        // User addresses are whole granules; a multiplicative hash spreads them over the table.
        return size_t((uint64_t(user / CScriptMemory::kGranule) * 0x9E3779B97F4A7C15ull) >>
                      (64 - m_bits));
    }

private:
    struct Slot {
        uint32_t user = kFree;
        LiveBlock block{};
    };
    static constexpr size_t kNoSlot = ~size_t{0};
    std::vector<Slot> m_slots;
    size_t m_count = 0;
    int m_bits = 0;

    size_t Mask() const { return m_slots.size() - 1; }

    // The slot holding `user`, or kNoSlot.
    size_t SlotOf(uint32_t user) const {
        if (user == kFree) return kNoSlot;
        for (size_t i = Home(user);; i = (i + 1) & Mask()) {
            if (m_slots[i].user == user) return i;
            if (m_slots[i].user == kFree) return kNoSlot;
        }
    }

    void EraseAt(size_t hole) {
        for (size_t j = (hole + 1) & Mask(); m_slots[j].user != kFree; j = (j + 1) & Mask()) {
            // The entry at j may fill the hole when the hole lies on its probe path.
            const size_t home = Home(m_slots[j].user);
            if (((j - home) & Mask()) >= ((j - hole) & Mask())) {
                m_slots[hole] = m_slots[j];
                hole = j;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
    }

    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_bits = old.empty() ? 10 : m_bits + 1;
        m_slots.assign(size_t(1) << m_bits, Slot{});
        m_count = 0;
        for (const Slot& slot : old) {
            if (slot.user != kFree) Insert(slot.user, slot.block);
        }
    }
};
