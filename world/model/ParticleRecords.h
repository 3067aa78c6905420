// The records of the short-lived effects over the map: line particles (the flash along a shot),
// sprite particles (soft discs of a hit spray) and text particles (floating numbers and words).
// Each kind lives in a list of its own, newest first. What happens makes them; the view draws,
// moves and removes them (world/view/Particles.h), which is where their Update is defined.
//
// Positions are world positions in cell units (x, y of a cell's corner, z in height units),
// projected with the current render origin and direction.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/HugePagePool.h"
#include "platform/Record.h"

// A line that shows for one update: a short piece of the line from `from` to `to`.
class CLineParticle : public CRecord {
public:
    uint32_t colour = 0;
    float fromX = 0, fromY = 0, fromZ = 0;
    float toX = 0, toY = 0, toZ = 0;

    // Put at the head of g_lineParticles.
    explicit CLineParticle(uint32_t colour);
    CLineParticle(const CLineParticle& other) = default;  // the fields, never the list
    // Every kind of particle comes from a pool of huge pages: a battle raises them by the ten
    // thousand in a frame (a number over everyone hit).
    static void* operator new(size_t size) { return kestu::PooledNew<CLineParticle>(size); }
    static void operator delete(void* block, size_t size) {
        kestu::PooledDelete<CLineParticle>(block, size);
    }

    CRecord* Clone() const override;
    CRecord* CreateNext(CDataFile& file) override { return nullptr; }  // never stored

    CLineParticle* Next() const { return static_cast<CLineParticle*>(next); }
    // Draws and deletes itself: answers its successor, which takes its place in the list.
    CLineParticle* Update();
};

// A soft disc of a shade sprite that flies, falls and shrinks.
class CSpriteParticle : public CRecord {
public:
    uint32_t colour = 0;
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float radius = 0;
    float shrink = 0;

    // Put at the head of g_spriteParticles.
    explicit CSpriteParticle(uint32_t colour);
    CSpriteParticle(const CSpriteParticle& other) = default;
    static void* operator new(size_t size) { return kestu::PooledNew<CSpriteParticle>(size); }
    static void operator delete(void* block, size_t size) {
        kestu::PooledDelete<CSpriteParticle>(block, size);
    }

    CRecord* Clone() const override;
    CRecord* CreateNext(CDataFile& file) override { return nullptr; }

    CSpriteParticle* Next() const { return static_cast<CSpriteParticle*>(next); }
    // Draws, moves while animation is on, and deletes itself once its radius is spent (a NaN
    // radius counts as spent). Answers itself, or its successor when it has gone.
    CSpriteParticle* Update();
};

// A floating text that rises and fades.
class CTextParticle : public CRecord {
public:
    CString text;
    uint32_t colour = 0;
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float life = 0;   // 1.0 and above draws at full weight
    float decay = 0;  // life lost per animated update
    // The pointer that refers to this particle (a disorder's popup), or null: the destructor
    // sets it to null, so its owner knows the popup is gone.
    CTextParticle** owner = nullptr;

    // Put at the head of g_textParticles, with position, velocity, life, decay and owner 0.
    CTextParticle(const char* text, uint32_t colour);
    // The fields without the owner link: only one particle may null an owner's pointer.
    CTextParticle(const CTextParticle& other);
    ~CTextParticle() override;
    static void* operator new(size_t size) { return kestu::PooledNew<CTextParticle>(size); }
    static void operator delete(void* block, size_t size) {
        kestu::PooledDelete<CTextParticle>(block, size);
    }

    CRecord* Clone() const override;
    CRecord* CreateNext(CDataFile& file) override { return nullptr; }

    CTextParticle* Next() const { return static_cast<CTextParticle*>(next); }
    // Draws with its shadow, moves and fades while animation is on, and deletes itself once its
    // life is spent (NaN counts as spent). Answers itself, or its successor when it has gone.
    CTextParticle* Update();
};

// The three lists, newest first; each owns its particles.
extern CLineParticle* g_lineParticles;
extern CSpriteParticle* g_spriteParticles;
extern CTextParticle* g_textParticles;

// Delete the whole list (a map load, a new game, the shutdown).
void ClearLineParticles();
void ClearSpriteParticles();
void ClearTextParticles();
