// A cell's stack as a short text, to build stacks and to compare them in one line:
//     "1:0+1[3:0+2,8:1+0e5] | 2:2+1d3"
// Surfaces bottom up between " | ", each "kind:gap+height" with its objects in brackets, lowest
// first; a "d<n>" suffix gives a dir other than 4 and an "e<n>" one an effect other than 0.
// Kind 0 is no kind.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/world/WorldHarness.h"

namespace worldtest {

inline std::string PartText(int32_t kind, const CMapPart& p) {
    std::string text =
        std::to_string(kind) + ":" + std::to_string(p.gap) + "+" + std::to_string(p.height);
    if (p.dir != kNoDirection) text.append("d").append(std::to_string(p.dir));
    if (p.effect != 0) text.append("e").append(std::to_string(p.effect));
    return text;
}

inline std::string StackText(const CMapSurface* bottom) {
    std::string text;
    for (const CMapSurface* s = bottom; s != nullptr; s = s->Next()) {
        if (s != bottom) text += " | ";
        text += PartText(s->kind != nullptr ? s->kind->id : 0, *s);
        if (s->objects == nullptr) continue;
        text += "[";
        for (const CMapObject* o = s->objects; o != nullptr; o = o->Next()) {
            if (o != s->objects) text += ",";
            text += PartText(o->kind != nullptr ? o->kind->id : 0, *o);
        }
        text += "]";
    }
    return text;
}

inline std::string CellText(const CMap& map, int32_t x, int32_t y) {
    return StackText(map.GetCell(x, y));
}

namespace stacktext {

// Reads "kind:gap+height[dN][eN]" at `p`, advancing it.
inline void ReadPart(const char*& p, int32_t& kind, CMapPart& part) {
    char* end = nullptr;
    kind = int32_t(std::strtol(p, &end, 10));
    p = end + 1;  // ':'
    part.gap = int32_t(std::strtol(p, &end, 10));
    p = end + 1;  // '+'
    part.height = int32_t(std::strtol(p, &end, 10));
    p = end;
    part.dir = kNoDirection;
    part.effect = 0;
    while (*p == 'd' || *p == 'e') {
        const char field = *p++;
        const int32_t value = int32_t(std::strtol(p, &end, 10));
        p = end;
        (field == 'd' ? part.dir : part.effect) = value;
    }
}

}  // namespace stacktext

// Builds the stack a text describes, of the harness's kinds, at cell (x, y). Object heights
// are as written, not the kinds'.
inline CMapSurface* BuildStack(const WorldHarness& h, int32_t x, int32_t y,
                               const std::string& text) {
    CMapSurface* bottom = nullptr;
    CMapSurface* last = nullptr;
    const char* p = text.c_str();
    while (*p != '\0') {
        int32_t kind = 0;
        CMapPart fields(x, y, 0, 0);
        stacktext::ReadPart(p, kind, fields);
        CMapSurface* s = NewSurface(h, x, y, fields.gap, fields.height, kind, fields.dir);
        s->effect = fields.effect;
        if (last != nullptr)
            last->next = s;
        else
            bottom = s;
        last = s;
        if (*p == '[') {
            ++p;
            CMapObject* lastObject = nullptr;
            while (*p != ']') {
                CMapPart of(x, y, 0, 0);
                stacktext::ReadPart(p, kind, of);
                CMapObject* o = NewObject(h, x, y, of.gap, kind, of.dir);
                o->height = of.height;
                o->effect = of.effect;
                if (lastObject != nullptr)
                    lastObject->next = o;
                else
                    s->objects = o;
                lastObject = o;
                if (*p == ',') ++p;
            }
            ++p;
        }
        if (*p == ' ') p += 3;  // " | "
    }
    return bottom;
}

inline void SetCell(const WorldHarness& h, CMap& map, int32_t x, int32_t y,
                    const std::string& text) {
    PutStack(map, x, y, BuildStack(h, x, y, text));
}

}  // namespace worldtest
