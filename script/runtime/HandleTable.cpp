// The handle table: slots with generations, reused first in, first out.
#include "script/runtime/HandleTable.h"

// Gives out numbers in place of object pointers and turns them back while they are current.
// Register packs a slot's index and generation into the number, and Release changes the
// generation, so Resolve then answers null. The objects themselves are never deleted here.
CHandleTable g_handleTable;

// The cap keeps every slot index within the handle's 16 slot bits.
CHandleTable::CHandleTable(uint32_t capacity)
    : m_capacity(capacity < kMaxSlots ? capacity : kMaxSlots) {}

uint32_t CHandleTable::Register(void* object, uint32_t type) {
    if (!object) return 0;
    uint32_t slot;
    if (m_slots.size() < m_capacity) {
        slot = uint32_t(m_slots.size());
        m_slots.emplace_back();
    } else if (!m_freed.empty()) {
        slot = m_freed.front();
        m_freed.pop_front();
    } else {
        return 0;
    }
    Slot& entry = m_slots[slot];
    entry.object = object;
    entry.type = type;
    entry.live = true;
    // Slot 5 in generation 2 gives 0x70020005.
    return kTag | (uint32_t(entry.generation) << kGenerationShift) | slot;
}

void CHandleTable::Release(uint32_t handle) {
    const uint32_t slot = handle & kSlotMask;
    if (!IsHandleValue(handle) || slot >= m_slots.size()) return;
    Slot& entry = m_slots[slot];
    const uint32_t generation = (handle >> kGenerationShift) & kGenerationMask;
    // A second release of one handle stops here, so no slot is queued twice in m_freed.
    if (!entry.live || entry.generation != generation) return;
    entry.object = nullptr;
    entry.live = false;
    // The mask takes 4095 back to 0, so the generation never spills into the tag bits.
    entry.generation = uint16_t((entry.generation + 1) & kGenerationMask);
    m_freed.push_back(slot);
}

void* CHandleTable::Resolve(uint32_t handle, uint32_t type) const {
    if (!IsHandleValue(handle)) return nullptr;
    const uint32_t slot = handle & kSlotMask;
    if (slot >= m_slots.size()) return nullptr;
    const Slot& entry = m_slots[slot];
    const uint32_t generation = (handle >> kGenerationShift) & kGenerationMask;
    if (!entry.live || entry.generation != generation || entry.type != type) return nullptr;
    return entry.object;
}

void CHandleTable::Clear() {
    // Releasing rather than forgetting keeps the generations, so no old handle comes back.
    for (uint32_t slot = 0; slot < m_slots.size(); ++slot) {
        const Slot& entry = m_slots[slot];
        // Built from the slot's current generation, the handle passes Release's checks.
        if (entry.live) Release(kTag | (uint32_t(entry.generation) << kGenerationShift) | slot);
    }
}
