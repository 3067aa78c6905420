// Stand-in bodies of the character's movement, control, drawing and view routines, so that the
// world links before they are written. The file goes when the real bodies come.
#include "world/rules/Chara.h"

// Gives the character's control, motion and drawing calls bodies without effect, while actions and
// tests answer false. Only the position getters pass on state, namely the character's coordinates.
// Callers such as UpdateMapCharas therefore run through without changing a character here.
void CChara::ControlByPlayer() {}
void CChara::ControlByAI() {}
bool CChara::Attack() {
    return false;
}
void CChara::UpdateCommon() {}
void CChara::Kill() {}

bool CChara::Step(int32_t, int, int32_t) {
    return false;
}
bool CChara::KnockBack(int32_t) {
    return false;
}
void CChara::PushAnim(int32_t, int32_t, int32_t) {}
void CChara::RunAnimQueue() {}
// Always idle, so AreAllCharaAnimsDone answers true for any map list.
bool CChara::IsIdle() const {
    return true;
}
void CChara::LeaveMap() {}
void CChara::UpdateMotion() {}
// Each output is optional; a null pointer skips that coordinate.
void CChara::GetPos(int32_t* px, int32_t* py, int32_t* pz) const {
    if (px != nullptr) *px = x;
    if (py != nullptr) *py = y;
    if (pz != nullptr) *pz = z;
}
// Writes nothing, so the caller's variables keep their previous values.
void CChara::GetFrontCell(int32_t*, int32_t*) const {}
void CChara::GetFacingVectors(int32_t*, int32_t*, int32_t*, int32_t*) const {}
// The same coordinates as GetPos, converted without scaling: x = 5 gives 5.0.
void CChara::GetWorldPos(float* px, float* py, float* pz) const {
    if (px != nullptr) *px = float(x);
    if (py != nullptr) *py = float(y);
    if (pz != nullptr) *pz = float(z);
}
void CChara::GetScreenPos(int32_t* dx, int32_t* dy, bool) const {
    if (dx != nullptr) *dx = 0;
    if (dy != nullptr) *dy = 0;
}
bool CChara::CheckPos(int32_t, int32_t, int32_t) const {
    return false;
}
bool CChara::CheckRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) const {
    return false;
}
bool CChara::Investigate(int32_t, int32_t, int32_t, int32_t) const {
    return false;
}
bool CChara::SpeakTo(CChara*, bool) {
    return false;
}

void CChara::DrawInCell(int, int, int, int, int, int, int) {}
void CChara::CenterView() const {}
void CChara::FollowWithView() const {}
