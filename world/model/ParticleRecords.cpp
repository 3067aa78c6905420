// The particle records: their lists, their copies and the clearing of the lists.
#include "world/model/ParticleRecords.h"

// Heads of three linked lists that own their particles. A constructor that takes a colour links
// the new particle in front, so after A and then B the list reads B, A; a clone goes through the
// copy constructor and joins no list. The clear functions delete a whole list through its head.
CLineParticle* g_lineParticles = nullptr;
CSpriteParticle* g_spriteParticles = nullptr;
CTextParticle* g_textParticles = nullptr;

// ---- Line particles -------------------------------------------------------------------------

CLineParticle::CLineParticle(uint32_t colour) : colour(colour) {
    next = g_lineParticles;
    g_lineParticles = this;
}

CRecord* CLineParticle::Clone() const {
    return new CLineParticle(*this);  // in no list
}

// ---- Sprite particles -----------------------------------------------------------------------

CSpriteParticle::CSpriteParticle(uint32_t colour) : colour(colour) {
    next = g_spriteParticles;
    g_spriteParticles = this;
}

CRecord* CSpriteParticle::Clone() const {
    return new CSpriteParticle(*this);
}

// ---- Text particles -------------------------------------------------------------------------

CTextParticle::CTextParticle(const char* text, uint32_t colour) : text(text), colour(colour) {
    next = g_textParticles;
    g_textParticles = this;
}

// owner is left out and so starts null: destroying a clone cannot null the pointer that still
// refers to the original.
CTextParticle::CTextParticle(const CTextParticle& other)
    : CRecord(other),
      text(other.text),
      colour(other.colour),
      x(other.x),
      y(other.y),
      z(other.z),
      vx(other.vx),
      vy(other.vy),
      vz(other.vz),
      life(other.life),
      decay(other.decay) {}

CTextParticle::~CTextParticle() {
    if (owner != nullptr) *owner = nullptr;
}

CRecord* CTextParticle::Clone() const {
    return new CTextParticle(*this);
}

// ---- The lists ------------------------------------------------------------------------------

void ClearLineParticles() {
    delete g_lineParticles;  // the record deletes the list behind it in a loop
    // Without the reset the next new particle would link itself in front of freed memory.
    g_lineParticles = nullptr;
}

void ClearSpriteParticles() {
    delete g_spriteParticles;
    g_spriteParticles = nullptr;
}

void ClearTextParticles() {
    // Each text particle's destructor runs here and nulls the pointer its owner holds, so none is
    // left dangling.
    delete g_textParticles;
    g_textParticles = nullptr;
}
