// Trails: a moving head that leaves a tapering ribbon of soft discs behind it, the visible body
// of a magic's shots (straight, falling or homing). The casting creates the trails, starts them
// and sets their motion, then calls UpdateTrails once a frame over a saved picture of the map
// until every trail has died.
//
// Positions are world positions in cell units, like the particles'.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Record.h"

class CTrailEffect : public CRecord {
public:
    uint32_t colour = 0;    // 0x00RRGGBB
    int32_t numPoints = 1;  // points kept; the last one (numPoints - 1) is the head
    int32_t delay = 0;      // frames to wait before the trail draws and moves
    float homing = 0;       // 0 none, up to 1: turn fully towards the target each frame
    // The points; a point whose z is kUnsetPoint is not set yet.
    std::vector<float> x, y, z;
    float vx = 0, vy = 0, vz = 0;
    float tx = 0, ty = 0, tz = 0;  // the target of the homing
    float gravity = 0;
    float drag = 0;
    float width = 0;  // the head's thickness in pixels (its sprite size)
    float widthDecay = 0;
    float fade = 0;  // the head's opacity, 1.0 opaque
    float fadeDecay = 0;

    static constexpr float kUnsetPoint = -3.4028235e38f;

    // Allocates the points (at least the head) and puts the trail at the head of g_trails.
    CTrailEffect(uint32_t colour, int32_t numPoints, int32_t delay);
    CTrailEffect(const CTrailEffect& other) = default;  // the fields, never the list

    CRecord* Clone() const override;
    CRecord* CreateNext(CDataFile&) override { return nullptr; }  // never stored

    CTrailEffect* Next() const { return static_cast<CTrailEffect*>(next); }
    // The head point := (x, y, z); every other point unset.
    void Start(float startX, float startY, float startZ);
    // One frame: waits out the delay, or draws the ribbon and the head, moves and turns the head
    // and thins the trail. Answers itself, or its successor when it has deleted itself.
    CTrailEffect* Update();
};

// The trails, newest first; the list owns them.
extern CTrailEffect* g_trails;

// The stamp every trail is drawn with: 0 alpha, 1 additive, 2 subtractive. A mode outside 0-2
// stamps as 0.
using TrailStampFunc = bool (CBitmap::*)(CBitmap&, int, int, int, int, int, int, uint32_t,
                                         int) const;
extern int32_t g_trailBlendMode;
extern const TrailStampFunc g_trailBlendFuncs[3];

// Updates every trail once; true while any trail remains.
bool UpdateTrails();
