// One frame of the world on the headless host, phase by phase. The map render: CMap::Render of
// generated maps of 128 x 128 and 32 x 32 cells (heights 1-3, a quarter stacked above a gap, a
// fifth with objects, walled rooms, 70/20/10 % plain/half/dark or light chips, a tenth
// animated), animated, centred on the middle cell. Its floor is the same chips (those that
// reach the screen) stamped from a list made before the loop, with the same clear of the screen:
// what the frame costs at the least. Counters: mean and 95th percentile of a frame in microseconds
// for both, and their ratios (render over floor). The frame's hash is taken outside the timed
// phases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/MapKindData.h"
#include "scenario/Sheets.h"
#include "tests/world/WorldHarness.h"
#include "world/map/MapRender.h"
#include "world/map/View.h"
#include "world/map/WorldMath.h"

namespace {

using Clock = std::chrono::steady_clock;

// One chip as the render pass stamps it.
struct Chip {
    const CBitmap* sheet;
    int dx, dy, sx, sy, w, h;
    int32_t blend;
};

int32_t Blend(int32_t effect) {
    int32_t m = ChipBlend(effect);
    if (m & 2) m |= 3;
    return m;
}

// The render hands the stamps only chips that reach the screen; the floor's list holds those.
bool Reaches(const Chip& c) {
    const CClipRect& clip = g_screen->clipRect;
    return c.dx < clip.x1 && c.dy < clip.y1 && int64_t{c.dx} + c.w > clip.x0 &&
           int64_t{c.dy} + c.h > clip.y0;
}

void StampChip(const Chip& c) {
    CBitmap& screen = *g_screen;
    switch (c.blend) {
        case 0:
            c.sheet->PlainStamp(screen, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
            break;
        case 1:
            c.sheet->DarkStamp(screen, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
            break;
        case 3:
            c.sheet->LightStamp(screen, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
            break;
        case 16:
            c.sheet->HalfStamp(screen, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
            break;
        case 17:
            c.sheet->DarkHalfStamp(screen, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
            break;
        case 19:
            c.sheet->LightHalfStamp(screen, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
            break;
        default:
            break;
    }
}

// The chips a render pass of `map` in direction d stamps, in its order (the kinds as they are
// now; an animated kind's picture differs from its successor's only in where it lies).
std::vector<Chip> ListChips(const CMap& map, int d, int32_t originX, int32_t originY) {
    static constexpr int kBehind[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    const int dx = kBehind[d][0], dy = kBehind[d][1];
    std::vector<Chip> chips;
    map.ForEachCellInDrawOrder(
        d, originX, originY, [&](int32_t x, int32_t y, int64_t sx, int64_t sy) {
            for (const CMapSurface* s = map.GetCell(x, y); s != nullptr; s = s->Next()) {
                sy -= (int64_t{s->gap} + s->height) * 10;
                if (const CSurfaceData* k = s->kind) {
                    const int64_t index =
                        (k->directional ? int64_t{k->heightCount} * TurnDir(s->dir, d) : 0) +
                        s->height - k->lowestHeight;
                    if (s->height >= k->lowestHeight && s->height <= k->highestHeight &&
                        index >= 0 && index < int64_t(k->frames.Size()))
                        chips.push_back({&g_surfaceSheet, int(sx), int(sy), k->frames.x[index],
                                         k->frames.y[index], 40, 10 * s->height + 21,
                                         Blend(s->effect)});
                }
                int64_t oy = sy;
                for (const CMapObject* o = s->objects; o != nullptr; o = o->Next()) {
                    oy -= (int64_t{o->gap} + o->height) * 10;
                    const CObjectData* k = o->kind;
                    if (k == nullptr) continue;
                    int variant = TurnDir(o->dir, d);
                    int32_t effect = o->effect;
                    if (k->IsWall() && k->cutAwayKind.record != nullptr) {
                        const int a = map.GetWallState(x - dx, y - dy);
                        const int b = map.GetWallState(x - dx, y);
                        const int c = map.GetWallState(x, y - dy);
                        if (a != 2 && b != 2 && c != 2 && (a == 0 || b == 0 || c == 0)) {
                            const bool f1 = d % 2 == 0 ? map.HasWallObject(x + dx, y)
                                                       : map.HasWallObject(x, y + dy);
                            const bool f2 = d % 2 == 0 ? map.HasWallObject(x, y + dy)
                                                       : map.HasWallObject(x + dx, y);
                            variant = f1 ? (f2 ? 0 : 3) : (f2 ? 1 : 2);
                            k = static_cast<const CObjectData*>(k->cutAwayKind.record);
                            effect |= 16;
                        }
                    }
                    const size_t index = k->directional ? size_t(variant) : 0;
                    if (index >= k->frames.Size()) continue;
                    const bool large = k->large != 0;
                    chips.push_back({&g_objectSheet, int(sx) - (large ? 20 : 0),
                                     int(oy) - (large ? 10 : 0), k->frames.x[index],
                                     k->frames.y[index], large ? 80 : 40,
                                     10 * k->height + (large ? 41 : 21), Blend(effect)});
                }
            }
        });
    chips.erase(
        std::remove_if(chips.begin(), chips.end(), [](const Chip& c) { return !Reaches(c); }),
        chips.end());
    return chips;
}

double Percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * 0.95))];
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

void MapRender(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    worldtest::WorldHarness h;
    CMap& map = h.UseMap(worldtest::GenerateBenchMap(h, side, 2024));
    g_renderDir = 0;
    SetRenderCenterCell(side / 2, side / 2, 2);
    const std::vector<Chip> chips = ListChips(map, 0, g_renderOriginX, g_renderOriginY);

    std::vector<double> render;
    std::vector<double> floor;
    uint64_t hash = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        map.Render(g_renderOriginX, g_renderOriginY, 0, 1);
        const double renderSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        hash ^= kestu::HeadlessHost::HashPixels(h.screen.pixels);

        start = Clock::now();
        g_screen->FillRect(0, 0, g_screen->width, g_screen->height, g_backColor);
        for (const Chip& c : chips) StampChip(c);
        const double floorSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        hash ^= kestu::HeadlessHost::HashPixels(h.screen.pixels);

        render.push_back(renderSeconds * 1e6);
        floor.push_back(floorSeconds * 1e6);
        state.SetIterationTime(renderSeconds);
    }
    benchmark::DoNotOptimize(hash);
    const double renderMean = Mean(render), floorMean = Mean(floor);
    const double renderP95 = Percentile95(render), floorP95 = Percentile95(floor);
    state.counters["render_mean_us"] = renderMean;
    state.counters["render_p95_us"] = renderP95;
    state.counters["floor_mean_us"] = floorMean;
    state.counters["floor_p95_us"] = floorP95;
    state.counters["ratio_mean"] = floorMean > 0 ? renderMean / floorMean : 0;
    state.counters["ratio_p95"] = floorP95 > 0 ? renderP95 / floorP95 : 0;
    state.counters["chips"] = double(chips.size());
    state.SetLabel(std::to_string(side) + " x " + std::to_string(side));
}

}  // namespace

BENCHMARK(MapRender)->Arg(128)->Arg(32)->UseManualTime()->Iterations(500)->Unit(
    benchmark::kMicrosecond);
