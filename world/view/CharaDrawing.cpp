// The drawing of characters: one frame from the character sheet (which graphic set, which motion
// chain and which frame of it, the frame timers of the standing and action motions, the lunge of
// an action without pictures of its own, the stamp for the mode and fade), and a character as
// the map pass meets it on the parts it stands on, with the advance of its motion that each pass
// makes.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "scenario/CharaData.h"
#include "scenario/MapKindData.h"
#include "scenario/Sheets.h"
#include "world/model/Chara.h"
#include "world/view/MapRender.h"
#include "world/window/WorldMath.h"

namespace {

enum Motion : int {
    kStanding = 0,
    kAction = 1,
    kPose = 2,
    kWalkA = 3,
    kWalkB = 4,
    kDashA = 5,
    kDashB = 6,
};

// Element `index` of a chain, null below 0 or past its end.
template <class Node>
const Node* Nth(const Node* chain, int64_t index) {
    if (index < 0) return nullptr;
    const CRecord* node = chain;
    for (int64_t i = 0; node != nullptr && i < index; ++i) node = node->next;
    return static_cast<const Node*>(node);
}

const CCharaGraphic* FrameAt(const CCharaGraphic* chain, int64_t index) {
    return Nth(chain, index);
}

// The standing chain of a set, the first set's when the set has none.
const CCharaGraphic* StandingChain(const CCharaGraphicSet& set, const CCharaGraphicSet& first) {
    return set.frames[kStanding] != nullptr ? set.frames[kStanding] : first.frames[kStanding];
}

// A frame timer's turn: it restarts at `restart` when it has run out, runs down by one, and
// answers whether it has run out now. The restart is at least 0, so the count never wraps.
bool TimerRunsOut(int* timer, int32_t restart) {
    if (*timer < 1) *timer = restart;
    *timer -= 1;
    return *timer < 1;
}

int32_t Duration(const CCharaGraphic& frame) {
    return frame.duration > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frame.duration);
}

// The frame of a step: p is the step's progress (1 to n), n its length.
const CCharaGraphic* StepFrame(const CCharaGraphicSet& set, const CCharaGraphicSet& first,
                               int motion, int64_t p, int64_t n) {
    const CCharaGraphic* standing = StandingChain(set, first);
    const bool inStep = n >= 1 && p >= 1 && p <= n;
    if (motion >= kDashA) {
        const int other = motion == kDashA ? kDashB : kDashA;
        const int used = set.frames[motion] != nullptr  ? motion
                         : set.frames[other] != nullptr ? other
                                                        : -1;
        if (used >= 0) {
            if (!inStep) return standing;
            const CCharaGraphic* frame =
                FrameAt(set.frames[used], int64_t{set.frameCount[used]} * (p - 1) / n);
            // A count beyond the chain gives an element past it: the standing frame.
            return frame != nullptr ? frame : standing;
        }
        motion = motion == kDashA ? kWalkA : kWalkB;
    }
    const int other = motion == kWalkA ? kWalkB : kWalkA;
    const int used = set.frames[motion] != nullptr  ? motion
                     : set.frames[other] != nullptr ? other
                                                    : -1;
    if (used < 0 || !inStep) return standing;
    // The count is a u32: (count + 1) x (p - 1) stays below 2^63.
    const int64_t count = set.frameCount[used];
    const int64_t element = (count + 1) * (p - 1) / n;
    if (element == count) return standing;  // the last part of the step stands
    const CCharaGraphic* frame = FrameAt(set.frames[used], element);
    return frame != nullptr ? frame : standing;
}

// Stamps the frame for vd at (sx, sy), the frame's foot, under the mode and alpha.
void StampFrame(const CCharaGraphic& frame, int64_t sx, int64_t sy, int vd, int mode, float alpha) {
    const int64_t rise = int64_t{frame.height} * 10;
    // A large frame is twice as wide and stands further left and higher, as a large object.
    const bool large = frame.large != 0;
    const int64_t x = large ? sx - 20 : sx;
    const int64_t y = large ? sy - rise - 10 : sy - rise;
    const int64_t w = large ? 80 : 40;
    const int64_t h = rise + (large ? 41 : 21);
    const CClipRect& clip = g_screen->clipRect;
    if (x >= clip.x1 || y >= clip.y1 || x + w <= clip.x0 || y + h <= clip.y0) return;
    const int dx = ScreenCoord(x);
    const int dy = ScreenCoord(y);
    const int srcX = ClampToInt(frame.sheetX[vd]);
    const int srcY = ClampToInt(frame.sheetY[vd]);
    const int width = static_cast<int>(w);
    const int height = ClampToInt(h);
    const int mark = (mode >> 8) & 0xF;
    if (mark == 1 || mark == 2) {
        DrawKindPicture(g_charaSheet, *g_screen, dx, dy, srcX, srcY, width, height, mark, 0);
        return;
    }
    int32_t blend = ChipBlend(mode & 0xFF);
    if (blend & 2) blend |= 3;
    if (alpha < 1.0f) {
        const double weight = (blend & 16) ? double{alpha} * 128 : double{alpha} * 256;
        g_charaSheet.AlphaStamp(*g_screen, dx, dy, srcX, srcY, width, height,
                                ToIntSaturated(weight));
        return;
    }
    DrawKindPicture(g_charaSheet, *g_screen, dx, dy, srcX, srcY, width, height, 0, blend);
}

}  // namespace

void CCharaData::DrawGraphic(int sx, int sy, int direction, int mode, int set, int motion,
                             int* frame, int* timer, float alpha) const {
    const auto* first = static_cast<const CCharaGraphicSet*>(graphicSets);
    if (first == nullptr) return;
    // A set outside the count (a save's set number can be any) or one the count promises but the
    // chain lacks: the first set.
    const CCharaGraphicSet* chosen = nullptr;
    if (set >= 0 && static_cast<uint32_t>(set) < graphicSetCount) chosen = Nth(first, set);
    const CCharaGraphicSet& use = chosen != nullptr ? *chosen : *first;
    const int vd = DirIndex(direction);
    const bool animating = g_animateFlag != 0;
    int64_t x = sx;
    int64_t y = sy;
    const CCharaGraphic* picture = nullptr;

    switch (motion) {
        case kStanding: {
            const CCharaGraphic* chain = StandingChain(use, *first);
            picture = FrameAt(chain, *frame);
            if (picture == nullptr) {
                picture = chain;
                if (animating) *frame = 0;
            }
            if (animating && picture != nullptr && TimerRunsOut(timer, Duration(*picture)))
                *frame += 1;
            break;
        }
        case kAction: {
            // Without pictures of its own the action lunges with the standing ones.
            const CCharaGraphic* chain = use.frames[kAction];
            const bool lunge = chain == nullptr;
            if (lunge) {
                chain = use.frames[kStanding];
                if (chain == nullptr)
                    chain = first->frames[kAction] != nullptr ? first->frames[kAction]
                                                              : first->frames[kStanding];
            }
            picture = FrameAt(chain, *frame);
            if (picture == nullptr) {
                // The action is over: the standing picture, and -1 tells the owner so.
                if (animating) *frame = -1;
                picture = StandingChain(use, *first);
                break;
            }
            if (animating && TimerRunsOut(timer, lunge ? 3 : Duration(*picture))) {
                if (lunge)
                    *frame = -1;
                else
                    *frame += 1;
            }
            if (lunge) {
                static constexpr int kLunge[4][2] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
                const int64_t k = 3 - int64_t{*timer};
                x += kLunge[vd][0] * k;
                y += kLunge[vd][1] * k;
            }
            break;
        }
        case kPose:
            picture = use.frames[kPose];
            break;
        case kWalkA:
        case kWalkB:
        case kDashA:
        case kDashB:
            picture = StepFrame(use, *first, motion, *frame, *timer);
            break;
        default:
            return;
    }
    if (picture != nullptr) StampFrame(*picture, x, y, vd, mode, alpha);
}

void CChara::DrawInCell(int cellX, int cellY, int partZ, int sx, int sy, int d, int effectLow) {
    const int vd = TurnDir(facingOverride >= 0 ? facingOverride : dir, d);
    popupCount = 0;
    // A character stands on the top of its part.
    const bool ownCell = cellX == x && cellY == y;
    if (ownCell) z = partZ;
    const int mode = effect | effectLow | ((marks & 0xF) << 8);
    const int64_t rise = int64_t{gap} * 10;
    if (stepFrame != 0) {
        // Linked into two places, it is drawn once: at the second of them the pass meets.
        if (!drawnOnce && leftCell != nullptr) {
            drawnOnce = 1;
            return;
        }
        drawnOnce = 0;
        const int motion = (speedMode <= 1 ? 3 : 5) + (stepFoot & 1);
        int32_t dx = 0;
        int32_t dy = 0;
        GetScreenPos(&dx, &dy, !ownCell);
        int progress = stepFrame;
        int length = stepLength;
        if (data != nullptr)
            data->DrawGraphic(ScreenCoord(int64_t{sx} - dx), ScreenCoord(sy - rise - dy), vd, mode,
                              graphicSet, motion, &progress, &length, fade);
    } else if (data != nullptr) {
        const int x0 = sx;
        const int y0 = ScreenCoord(sy - rise);
        if (actionFrame >= 0)
            data->DrawGraphic(x0, y0, vd, mode, graphicSet, 1, &actionFrame, &actionTimer, fade);
        else
            data->DrawGraphic(x0, y0, vd, mode, graphicSet, 0, &idleFrame, &idleTimer, fade);
    }
    marks = 0;
    UpdateMotion();
}

void CChara::UpdateMotion() {
    if (g_animateFlag && stepFrame != 0) {
        if (stepFrame == stepLength) {
            stepFrame = 0;
            RemoveFromMap(2);
        } else if (life > 0) {
            stepFrame =
                stepFrame < stepLength ? stepFrame + 1 : stepLength;  // a dead one's freezes
        }
    }
    // A summoned creature's time runs out also in passes that stand still.
    if (life > 0 && lifetime > 0) {
        --lifetime;
        if (lifetime == 0) Kill();
    }
    if (g_animateFlag && !(life > 0)) {
        fade -= 0.1f;
        if (fade <= 0) LeaveMap();
    }
}
