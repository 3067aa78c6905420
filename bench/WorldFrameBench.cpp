// One frame of the world on the headless host, phase by phase. The map render: CMap::Render of
// generated maps of 128 x 128 and 32 x 32 cells (heights 1-3, a quarter stacked above a gap, a
// fifth with objects, walled rooms, 70/20/10 % plain/half/dark or light chips, a tenth
// animated), animated, centred on the middle cell. Its floor is the same chips (those that
// reach the screen) stamped from a list made before the loop, with the same clear of the screen:
// what the frame costs at the least. Counters: mean and 95th percentile of a frame in microseconds
// for both, and their ratios (render over floor).
//
// The particles: the sprite, line and text lists updated and drawn over the rendered 32 x 32
// map, at the steady state of a busy fight: hit sprays of 30 blobs (radius 5 to 10, shrink 0.5)
// fifteen a second, two popups a frame (life 2.0, decay 0.1), four shot lines a frame. Counters:
// mean and 95th percentile of the phase and of each list in microseconds, and the mean number
// of particles of each kind. The map render before it is not timed.
//
// The characters: a frame of ordinary play on the play harness less its SyncFrame and FlipScreen
// (the headless present hashes the picture): walkers on queued animations updated, the map
// rendered with them, the particles updated, fed at a fight's rate to about 500 sprites and 50
// texts. The typical case is the determinism run (a 32 x 32 map, 30 walkers); the large one a
// 128 x 128 map with 200. Counters: mean, 95th percentile and maximum of the frame, the mean and
// 95th percentile of each phase, in microseconds, and the mean particle counts; the label
// carries the run hash, and for the typical case also the hash of the determinism test's own
// run (untimed, without the fed particles), which must be the one that test pins.
//
// The casting: the real casting (as the AI casts, no window) of a 360-degree area attack on the
// 128 x 128 map, at the clamp maximum of 10,201 trails (range 9-60 for styles 0 and 1, 17-120
// for style 3; style 2's fan has 101 rays of 10 points) and densely around the caster (range
// 0-8). Each frame of the trail loop is timed from the end of one present to the start of the
// next, by a host that notes the clock in its present; the present's hash is timed apart.
// One casting before the timed ones warms the heap. Counters: mean and maximum of a trail-loop
// frame; of the first frames (which make the trails) and the maximum of the others apart, in
// microseconds; and the trails made.
//
// The fight: the same frame with two hostile groups of fighters on their own decisions, the
// hit sprays on and the particles topped up to about 500 sprites and 50 texts. The typical
// case is the fight soak's run (a 16 x 16 field, 6 a side), the large one a 64 x 64 field with
// 60 a side; counters as for the characters, with the attacks a frame.
//
// The crowds: the characters' frame with thousands on the map, half of them fighters of two
// hostile groups on their own decisions spread over the whole field, half walkers on queued
// walks: 1,000, 5,000 and 20,000 on a 128 x 128 field, and 65,536 fighters (the handle table's
// size) on a 512 x 512 one. The hit sprays are off (a crowd's hundreds of hits a frame would
// weigh the particles, not the characters) and the host drops its sound lines as the
// windowed one does (a line for each of those hits would weigh the test log); the fallen are
// replaced and the walks queued outside the timed phases. The placement (making and putting every
// character on the map) is timed once, before the frames. Counters: the frame's mean, 95th
// percentile and maximum in wall time and in the thread's CPU time (the machine may be shared), the
// update's and the render's means, the placement in milliseconds (wall and CPU), the attacks a
// frame; the label carries the run hash. KESTU_CROWD_FRAMES, when set, runs that many frames
// instead (for runs of code that takes seconds a frame). Crowds of 20,000 and more also report
// how fast the machine's memory answered, the mean of a measure just before their placement and
// one just after their frames (MeasureMemory): on a virtual machine it changes by the minute,
// and the crowd's frames with it.
//
// The dense crowds: the crowds' frame with a horde of one group packed on the 10 x 10 cells in
// the middle of the 128 x 128 field (5,000 and 20,000, sharing places) and a party of four
// beside it that is no foe to it, alone or with 100 of a hostile group far off in a corner;
// and the packed swarm, the handle table's size of one group on a 2 x 2 field around a single
// foe. Counters as the crowds'.
//
// The frame's hash is taken outside the timed phases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "platform/host/Font.h"
#include "platform/host/Host.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/GroupData.h"
#include "scenario/MagicData.h"
#include "scenario/MapKindData.h"
#include "scenario/Sheets.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/WorldHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/Party.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/Trails.h"
#include "world/view/View.h"
#include "world/window/SystemResources.h"
#include "world/window/WorldMath.h"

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

// The frame's times and those of its three stages, in microseconds: mean and 95th percentile
// of each, and the slowest frame.
void ReportFrameTimes(benchmark::State& state, const std::vector<double>& frame,
                      const std::vector<double>& update, const std::vector<double>& render,
                      const std::vector<double>& particles) {
    state.counters["frame_mean_us"] = Mean(frame);
    state.counters["frame_p95_us"] = Percentile95(frame);
    state.counters["frame_max_us"] = *std::max_element(frame.begin(), frame.end());
    state.counters["update_mean_us"] = Mean(update);
    state.counters["update_p95_us"] = Percentile95(update);
    state.counters["render_mean_us"] = Mean(render);
    state.counters["render_p95_us"] = Percentile95(render);
    state.counters["particles_mean_us"] = Mean(particles);
    state.counters["particles_p95_us"] = Percentile95(particles);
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

// What a fight adds in a frame, at 30 frames a second: a spray every other frame, two popups
// and four shots every frame.
void SpawnFightFrame(int frame, std::mt19937& random, int32_t side) {
    std::uniform_real_distribution<float> cell(float(side) / 2 - 6, float(side) / 2 + 6);
    std::uniform_real_distribution<float> unit(-0.5f, 0.5f);
    std::uniform_real_distribution<float> size(5.0f, 10.0f);
    if (frame % 2 == 0) {
        const float x = cell(random), y = cell(random);
        for (int i = 0; i < 30; ++i) {
            auto* blob = new CSpriteParticle(0xC02020);
            blob->x = x + unit(random);
            blob->y = y + unit(random);
            blob->z = 2 + unit(random);
            blob->vx = unit(random) * 0.3f;
            blob->vy = unit(random) * 0.3f;
            blob->vz = unit(random) * 0.3f;
            blob->radius = size(random);
            blob->shrink = 0.5f;
        }
    }
    for (int i = 0; i < 2; ++i) {
        auto* popup = new CTextParticle(std::to_string(random() % 300).c_str(), 0xFFE040);
        popup->x = cell(random);
        popup->y = cell(random);
        popup->z = 4;
        popup->vz = 0.1f;
        popup->life = 2.0f;
        popup->decay = 0.1f;
    }
    for (int i = 0; i < 4; ++i) {
        auto* shot = new CLineParticle(0);
        shot->fromX = cell(random);
        shot->fromY = cell(random);
        shot->fromZ = 2;
        shot->toX = cell(random);
        shot->toY = cell(random);
        shot->toZ = 2;
    }
}

void Particles(benchmark::State& state) {
    constexpr int32_t kSide = 32;
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    worldtest::WorldHarness h;
    CMap& map = h.UseMap(worldtest::GenerateBenchMap(h, kSide, 2024));
    kestu::FontRequest request;
    request.height = 16;
    g_systemFont = host.CreateFont(request);
    MakeShadeSprites();
    g_renderDir = 0;
    SetRenderCenterCell(kSide / 2, kSide / 2, 2);
    std::mt19937 random(7);
    // Into the steady state first: a spray lives about 20 updates, a popup 20.
    for (int frame = 0; frame < 60; ++frame) {
        SpawnFightFrame(frame, random, kSide);
        UpdateSpriteParticles(1);
        UpdateLineParticles(1);
        UpdateTextParticles(1);
    }

    std::vector<double> phase, sprites, lines, texts;
    double spriteCount = 0, lineCount = 0, textCount = 0;
    uint64_t hash = 0;
    int frame = 60;
    for (auto _ : state) {
        SpawnFightFrame(frame++, random, kSide);
        spriteCount += CRecord::Count(g_spriteParticles);
        lineCount += CRecord::Count(g_lineParticles);
        textCount += CRecord::Count(g_textParticles);
        map.Render(g_renderOriginX, g_renderOriginY, 0, 1);

        const auto start = Clock::now();
        UpdateSpriteParticles(1);
        const auto afterSprites = Clock::now();
        UpdateLineParticles(1);
        const auto afterLines = Clock::now();
        UpdateTextParticles(1);
        const auto end = Clock::now();
        hash ^= kestu::HeadlessHost::HashPixels(h.screen.pixels);

        auto us = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count() * 1e6; };
        phase.push_back(us(start, end));
        sprites.push_back(us(start, afterSprites));
        lines.push_back(us(afterSprites, afterLines));
        texts.push_back(us(afterLines, end));
        state.SetIterationTime(phase.back() / 1e6);
    }
    benchmark::DoNotOptimize(hash);
    ClearSpriteParticles();
    ClearLineParticles();
    ClearTextParticles();
    g_systemFont.reset();
    const double frames = double(phase.size());
    state.counters["particles_mean_us"] = Mean(phase);
    state.counters["particles_p95_us"] = Percentile95(phase);
    state.counters["sprites_mean_us"] = Mean(sprites);
    state.counters["lines_mean_us"] = Mean(lines);
    state.counters["texts_mean_us"] = Mean(texts);
    state.counters["sprites"] = spriteCount / frames;
    state.counters["lines"] = lineCount / frames;
    state.counters["texts"] = textCount / frames;
}

// What a fight adds around the view's centre in a frame: a spray of 34 blobs every frame and
// five popups every other, from a generator of their own (the shared one stays the
// characters').
void FeedFight(int frame, std::mt19937& random) {
    std::uniform_real_distribution<float> cell(-6.0f, 6.0f);
    std::uniform_real_distribution<float> unit(-0.5f, 0.5f);
    std::uniform_real_distribution<float> size(5.0f, 10.0f);
    const float cx = float(g_renderCenterX), cy = float(g_renderCenterY);
    const float x = cx + cell(random);
    const float y = cy + cell(random);
    for (int i = 0; i < 34; ++i) {
        auto* blob = new CSpriteParticle(0xC02020);
        blob->x = x + unit(random);
        blob->y = y + unit(random);
        blob->z = 2 + unit(random);
        blob->vx = unit(random) * 0.3f;
        blob->vy = unit(random) * 0.3f;
        blob->vz = unit(random) * 0.3f;
        blob->radius = size(random);
        blob->shrink = 0.5f;
    }
    if (frame % 2 != 0) return;
    for (int i = 0; i < 5; ++i) {
        auto* popup = new CTextParticle(std::to_string(random() % 300).c_str(), 0xFFE040);
        popup->x = cx + cell(random);
        popup->y = cy + cell(random);
        popup->z = 4;
        popup->vz = 0.1f;
        popup->life = 2.0f;
        popup->decay = 0.1f;
    }
}

// The determinism test's own run, untimed and without the fed particles: its hash must be the
// one the test pins, in this build as in the test's.
uint64_t WalkerRunHash() {
    worldtest::PlayHarness h;
    worldtest::SetUpWalkerRun(h, worldtest::kWalkerRunSide, worldtest::kWalkerRunCount);
    for (int frame = 0; frame < worldtest::kWalkerRunFrames; ++frame)
        worldtest::WalkerFrame(h, true);
    return h.RunHash();
}

void CharaFrame(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    const int count = int(state.range(1));
    const bool typical = side == worldtest::kWalkerRunSide && count == worldtest::kWalkerRunCount;
    const uint64_t walkerRunHash = typical ? WalkerRunHash() : 0;
    worldtest::PlayHarness h;
    worldtest::SetUpWalkerRun(h, side, count);
    std::mt19937 random(7);

    std::vector<double> frame, update, render, particles;
    double spriteCount = 0, textCount = 0;
    int index = 0;
    for (auto _ : state) {
        FeedFight(index++, random);
        spriteCount += CRecord::Count(g_spriteParticles);
        textCount += CRecord::Count(g_textParticles);
        const auto start = Clock::now();
        worldtest::QueueWalks();
        h.Update();
        const auto afterUpdate = Clock::now();
        h.Render();
        const auto afterRender = Clock::now();
        h.Particles();
        const auto end = Clock::now();
        h.Fold();

        auto us = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count() * 1e6; };
        frame.push_back(us(start, end));
        update.push_back(us(start, afterUpdate));
        render.push_back(us(afterUpdate, afterRender));
        particles.push_back(us(afterRender, end));
        state.SetIterationTime(frame.back() / 1e6);
    }
    const double frames = double(frame.size());
    ReportFrameTimes(state, frame, update, render, particles);
    state.counters["sprites"] = spriteCount / frames;
    state.counters["texts"] = textCount / frames;
    state.counters["charas"] = double(CRecord::Count(g_mapCharas));
    char label[160];
    int n = std::snprintf(label, sizeof label,
                          "%d x %d, %d walkers, run hash %016" PRIx64 " after %d frames", side,
                          side, count, h.RunHash(), h.FramesRun());
    if (typical && n > 0 && size_t(n) < sizeof label) {
        std::snprintf(label + n, sizeof label - size_t(n),
                      "; the determinism run's hash %016" PRIx64, walkerRunHash);
    }
    state.SetLabel(label);
}

// Times the frames of a casting's trail loop: from the end of one present to the start of the
// next while trails run (and the frame that ends the last of them), the hash of each present
// apart.
class TrailLoopClock : public kestu::HeadlessHost {
public:
    void PresentFrame(const uint32_t* pixels) override {
        const auto start = Clock::now();
        const int trails = CRecord::Count(g_trails);
        if (trails > 0 || hadTrails_) {
            frames.push_back(std::chrono::duration<double>(start - lastEnd_).count() * 1e6);
            if (!hadTrails_) made.push_back(trails);
            (hadTrails_ ? later : firsts).push_back(frames.back());
        }
        hadTrails_ = trails > 0;
        const auto hashStart = Clock::now();
        HeadlessHost::PresentFrame(pixels);
        lastEnd_ = Clock::now();
        hashUs += std::chrono::duration<double>(lastEnd_ - hashStart).count() * 1e6;
    }

    std::vector<double> frames;  // microseconds, every loop frame of every casting
    std::vector<int> made;       // trails alive at each casting's first loop frame
    std::vector<double> firsts;  // each casting's first loop frame (it makes the trails)
    std::vector<double> later;   // the other loop frames
    double hashUs = 0;

private:
    Clock::time_point lastEnd_ = Clock::now();
    bool hadTrails_ = false;
};

// A caster in the middle of the 128 x 128 map with a foe in reach; state.range: style,
// minimum range, maximum range.
void Casting(benchmark::State& state) {
    constexpr int32_t kSide = 128;
    const int32_t style = int32_t(state.range(0));
    const int32_t minRange = int32_t(state.range(1));
    const int32_t maxRange = int32_t(state.range(2));
    worldtest::PlayHarness h;
    h.UseMap(worldtest::GenerateBenchMap(h.World(), kSide, 2024));
    CGroupData ourRecord("Ours"), theirRecord("Theirs");
    CGroup ours(&ourRecord), theirs(&theirRecord);
    ours.SetRelation(&theirs, RELATION_HOSTILE);
    CChara* caster = nullptr;
    for (int32_t d = 0; caster == nullptr && d < 16; ++d)
        caster = h.Spawn(worldtest::kFighter, kSide / 2 + d, kSide / 2, 0, 1, 0);
    // Foes all around, near and far, so the band of every case holds one.
    std::vector<CChara*> foes;
    for (int32_t r : {2, 4, 6, 10, 14, 20, 30, 40, 50}) {
        for (int32_t d = 0; d < 8; ++d) {
            CChara* foe = h.Spawn(worldtest::kWalker, caster->x + r, caster->y + d, 0, 1, 0);
            if (foe == nullptr) continue;
            foe->SetGroup(&theirs);
            foes.push_back(foe);
            break;
        }
    }
    caster->SetGroup(&ours);
    h.Operate(caster);
    CAreaAttackMagicData magic{CMagicData("Storm")};
    magic.area.powerRate.value = 0;  // nobody dies: every casting finds the same foes
    magic.area.minRange.value = minRange;
    magic.area.maxRange.value = maxRange;
    magic.area.rangeFactor.value = 0;
    magic.area.spreadAngle.value = 360;
    magic.area.effectPattern.value = style;
    magic.area.effectColor1 = 0x40A0FF;
    magic.area.effectColor2 = 0xFFA040;

    TrailLoopClock clock;
    // One casting before the timed ones: the first in a fresh process also pays for the heap
    // growing under ten thousand new trails (some 15 ms more in its first frame).
    {
        TrailLoopClock warmUp;
        kestu::ScopedHost scoped(warmUp);
        magic.Execute(-1, -1, caster, 1, 1.0f, false);
    }
    int cast = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            kestu::ScopedHost scoped(clock);
            cast += magic.Execute(-1, -1, caster, 1, 1.0f, false);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    for (CChara* foe : foes) foe->SetGroup(nullptr);
    caster->SetGroup(nullptr);
    const auto max = [](const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    const auto mean = [](const std::vector<double>& v) { return v.empty() ? 0 : Mean(v); };
    state.counters["casts"] = double(cast);
    state.counters["loop_frames"] = double(clock.frames.size());
    state.counters["frame_mean_us"] = mean(clock.frames);
    state.counters["frame_max_us"] = max(clock.frames);
    state.counters["first_mean_us"] = mean(clock.firsts);
    state.counters["first_max_us"] = max(clock.firsts);
    state.counters["later_max_us"] = max(clock.later);
    state.counters["hash_mean_us"] =
        clock.frames.empty() ? 0 : clock.hashUs / double(clock.frames.size());
    state.counters["trails"] = clock.made.empty() ? 0 : double(clock.made.front());
    char label[64];
    std::snprintf(label, sizeof label, "style %d, range %d-%d", style, minRange, maxRange);
    state.SetLabel(label);
}

// What a fight adds beyond its own sprays and popups, to keep about 500 sprites and 50 texts
// alive: a spray of 34 blobs at a random fighter while fewer sprites live, two popups while
// fewer texts do; from a generator of their own.
void TopUpFight(std::mt19937& random) {
    constexpr int kSprites = 500;
    constexpr int kTexts = 50;
    std::uniform_real_distribution<float> unit(-0.5f, 0.5f);
    std::uniform_real_distribution<float> size(5.0f, 10.0f);
    const int fighters = CRecord::Count(g_mapCharas);
    if (fighters == 0) return;
    auto anyone = [&] {
        const auto* node = static_cast<CCharaList*>(
            CRecord::GetAt(g_mapCharas, int(random() % uint32_t(fighters))));
        float x = 0, y = 0, z = 0;
        node->Chara()->GetWorldPos(&x, &y, &z);
        return std::array<float, 3>{x, y, z};
    };
    if (CRecord::Count(g_spriteParticles) < kSprites) {
        const auto at = anyone();
        for (int i = 0; i < 34; ++i) {
            auto* blob = new CSpriteParticle(0xC02020);
            blob->x = at[0] + unit(random);
            blob->y = at[1] + unit(random);
            blob->z = at[2] + 1 + unit(random);
            blob->vx = unit(random) * 0.3f;
            blob->vy = unit(random) * 0.3f;
            blob->vz = unit(random) * 0.3f;
            blob->radius = size(random);
            blob->shrink = 0.5f;
        }
    }
    if (CRecord::Count(g_textParticles) < kTexts) {
        for (int i = 0; i < 2; ++i) {
            const auto at = anyone();
            auto* popup = new CTextParticle(std::to_string(random() % 300).c_str(), 0xFFE040);
            popup->x = at[0];
            popup->y = at[1];
            popup->z = at[2] + 3;
            popup->vz = 0.1f;
            popup->life = 2.0f;
            popup->decay = 0.1f;
        }
    }
}

// The fight: two hostile groups of fighters of the types 0, 1, 2 and 4 on their own decisions
// (the soak's fight run, the fallen replaced outside the timed phases), the hit sprays on, the
// particles topped up to about 500 sprites and 50 texts. The typical case is the soak's
// (a 16 x 16 field, 6 a side), the large one a 64 x 64 field with 60 a side. Counters as the
// characters' frame, with the attacks a frame; the label carries the run hash.
void FightFrame(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    const int perGroup = int(state.range(1));
    worldtest::PlayHarness h;
    worldtest::FightRun run(h, side, perGroup);
    g_showBlood = 1;
    std::mt19937 random(7);

    std::vector<double> frame, update, render, particles;
    double spriteCount = 0, textCount = 0, attacks = 0;
    for (auto _ : state) {
        run.ReplaceFallen();
        TopUpFight(random);
        spriteCount += CRecord::Count(g_spriteParticles);
        textCount += CRecord::Count(g_textParticles);
        const auto start = Clock::now();
        h.Update();
        const auto afterUpdate = Clock::now();
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            attacks += node->Chara()->actionFrame == 0;
        const auto beforeRender = Clock::now();
        h.Render();
        const auto afterRender = Clock::now();
        h.Particles();
        const auto end = Clock::now();
        h.Fold();

        auto us = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count() * 1e6; };
        frame.push_back(us(start, afterUpdate) + us(beforeRender, end));
        update.push_back(us(start, afterUpdate));
        render.push_back(us(beforeRender, afterRender));
        particles.push_back(us(afterRender, end));
        state.SetIterationTime(frame.back() / 1e6);
    }
    const double frames = double(frame.size());
    ReportFrameTimes(state, frame, update, render, particles);
    state.counters["sprites"] = spriteCount / frames;
    state.counters["texts"] = textCount / frames;
    state.counters["attacks"] = attacks / frames;
    state.counters["charas"] = double(CRecord::Count(g_mapCharas));
    char label[96];
    std::snprintf(label, sizeof label,
                  "%d x %d, %d a side, run hash %016" PRIx64 " after %d frames", side, side,
                  perGroup, h.RunHash(), h.FramesRun());
    state.SetLabel(label);
}

// The CPU time this thread has used.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// How fast this machine's memory answers now: the nanoseconds of a read that waits on the one
// before (one chain), and the nanoseconds a line when 32 such chains run side by side, through
// random lines of 256 MiB, about as far apart as a large crowd's frame reads them. The memory of
// a virtual machine slows down and recovers by the minute with the load of its host, and a
// crowd's frame with it; so a crowd's figures are read beside these, taken just before its
// placement and just after its frames.
struct MemorySpeed {
    double latencyNs;
    double nsPerLine;
};

MemorySpeed MeasureMemory() {
    constexpr size_t kLine = 64;
    constexpr size_t kLines = (size_t{256} << 20) / kLine;
    constexpr size_t kVisited = size_t{1} << 20;  // lines of the cycle the chains run through
    constexpr size_t kChains = 32;
    constexpr size_t kSteps = size_t{1} << 16;  // reads of each chain
    struct alignas(kLine) Line {
        uint32_t next;
    };
    std::vector<Line> lines(kLines);
    std::vector<uint32_t> cycle(kLines);
    for (size_t i = 0; i < kLines; ++i) cycle[i] = uint32_t(i);
    std::mt19937 random(7);
    std::shuffle(cycle.begin(), cycle.end(), random);
    for (size_t i = 0; i < kVisited; ++i) lines[cycle[i]].next = cycle[(i + 1) % kVisited];
    // Nanoseconds a read of `chains` chains side by side.
    const auto run = [&](size_t chains) {
        std::array<uint32_t, kChains> at{};
        for (size_t c = 0; c < chains; ++c) at[c] = cycle[c * (kVisited / kChains)];
        const auto start = Clock::now();
        for (size_t step = 0; step < kSteps; ++step)
            for (size_t c = 0; c < chains; ++c) at[c] = lines[at[c]].next;
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        uint32_t sum = 0;
        for (uint32_t line : at) sum += line;
        benchmark::DoNotOptimize(sum);
        return ns / double(kSteps * chains);
    };
    const double latency = run(1);
    return {latency, run(kChains)};
}

int CrowdFrames(int frames) {
    const char* given = std::getenv("KESTU_CROWD_FRAMES");
    const int n = given != nullptr ? std::atoi(given) : 0;
    return n > 0 ? n : frames;
}

// A crowd's frames, after `place` put its characters on the field: the fallen replaced and the
// walks queued outside the timed phases. The placement is timed once, before the frames; the
// counters are the crowds' (see the top), the label `what` and the run hash.
template <class Place>
void TimeCrowd(benchmark::State& state, worldtest::PlayHarness& h, worldtest::CrowdRun& run,
               int32_t side, int count, Place place, const std::string& what) {
    // Only the crowds that wait on memory.
    constexpr int kProbedCrowd = 20000;
    const MemorySpeed memoryBefore = count >= kProbedCrowd ? MeasureMemory() : MemorySpeed{};
    const int32_t blood = g_showBlood;
    g_showBlood = 0;
    g_renderDir = 0;
    SetRenderCenterCell(side / 2, side / 2, 1);

    const auto placeStart = Clock::now();
    const double placeCpuStart = ThreadCpuSeconds();
    const int placed = place();
    const double placeCpu = ThreadCpuSeconds() - placeCpuStart;
    const double placeWall = std::chrono::duration<double>(Clock::now() - placeStart).count();

    std::vector<double> frame, cpu, update, render;
    double attacks = 0, replaced = 0;
    for (auto _ : state) {
        replaced += run.ReplaceFallen();
        run.QueueWalks();
        const double cpuStart = ThreadCpuSeconds();
        const auto start = Clock::now();
        h.Update();
        const auto afterUpdate = Clock::now();
        h.Render();
        const auto afterRender = Clock::now();
        h.Particles();
        const auto end = Clock::now();
        const double cpuEnd = ThreadCpuSeconds();
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            attacks += node->Chara()->actionFrame == 0;
        h.Fold();

        auto us = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count() * 1e6; };
        frame.push_back(us(start, end));
        cpu.push_back((cpuEnd - cpuStart) * 1e6);
        update.push_back(us(start, afterUpdate));
        render.push_back(us(afterUpdate, afterRender));
        state.SetIterationTime(frame.back() / 1e6);
    }
    g_showBlood = blood;
    if (count >= kProbedCrowd) {
        const MemorySpeed memoryAfter = MeasureMemory();
        state.counters["memory_latency_ns"] = (memoryBefore.latencyNs + memoryAfter.latencyNs) / 2;
        state.counters["memory_ns_line"] = (memoryBefore.nsPerLine + memoryAfter.nsPerLine) / 2;
    }
    const double frames = double(frame.size());
    state.counters["frame_mean_us"] = Mean(frame);
    state.counters["frame_p95_us"] = Percentile95(frame);
    state.counters["frame_max_us"] = *std::max_element(frame.begin(), frame.end());
    state.counters["cpu_mean_us"] = Mean(cpu);
    state.counters["cpu_p95_us"] = Percentile95(cpu);
    state.counters["cpu_max_us"] = *std::max_element(cpu.begin(), cpu.end());
    state.counters["update_mean_us"] = Mean(update);
    state.counters["render_mean_us"] = Mean(render);
    state.counters["place_ms"] = placeWall * 1e3;
    state.counters["place_cpu_ms"] = placeCpu * 1e3;
    state.counters["placed"] = double(placed);
    state.counters["attacks"] = attacks / frames;
    state.counters["replaced"] = replaced / frames;
    char label[160];
    std::snprintf(label, sizeof label, "%s, run hash %016" PRIx64 " after %d frames", what.c_str(),
                  h.RunHash(), h.FramesRun());
    state.SetLabel(label);
}

constexpr uint32_t kCrowdSeed = 4242;

// state.range: the field's side, the characters, the percentage of them fighting.
void CrowdFrame(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    const int count = int(state.range(1));
    const int fighters = int(int64_t{count} * state.range(2) / 100);
    worldtest::PlayHarness h;
    h.host.KeepAudioLines(false);
    worldtest::CrowdRun run(h, side, kCrowdSeed);
    char what[96];
    std::snprintf(what, sizeof what, "%d x %d, %d characters, %d fighting", side, side, count,
                  fighters);
    TimeCrowd(
        state, h, run, side, count, [&] { return run.Populate(count, fighters); }, what);
}

// The dense crowds: a horde of one group (A) packed on the 10 x 10 cells in the middle of the
// 128 x 128 field, sharing places, with a party of four of the group F (friendly towards A,
// neutral back) standing beside it, the first one operated; and, with state.range(1) above 0,
// that many of the group B, hostile to A, far off in a corner. state.range(0): the horde.
void DenseFrame(benchmark::State& state) {
    constexpr int32_t kSide = 128;
    constexpr int32_t kHordeSide = 10;
    constexpr int32_t kHordeCorner = (kSide - kHordeSide) / 2;
    constexpr int kPartySize = 4;
    const int count = int(state.range(0));
    const int far = int(state.range(1));
    worldtest::PlayHarness h;
    h.host.KeepAudioLines(false);
    worldtest::CrowdRun run(h, kSide, kCrowdSeed);
    auto* party = new CParty("party");
    AddParty(1, party);
    const auto place = [&] {
        int placed = run.Horde(count, FindGroup(worldtest::kFightGroupA), kHordeCorner,
                               kHordeCorner, kHordeSide);
        for (int i = 0; i < kPartySize; ++i) {
            CChara* member =
                h.Spawn(worldtest::kFightDefBase, kHordeCorner - 6, kHordeCorner + 2 * i, 2, 1, 0);
            if (member == nullptr) continue;
            member->SetGroup(FindGroup(worldtest::kFightGroupF));
            member->SetParty(party, true);
            if (i == 0) g_currentChara = member;
            ++placed;
        }
        return placed + run.Horde(far, FindGroup(worldtest::kFightGroupB), 4, 4, kHordeSide);
    };
    char what[96];
    std::snprintf(what, sizeof what, "%d on 10 x 10 of 128 x 128, party beside, %d foes far off",
                  count, far);
    TimeCrowd(state, h, run, kSide, count, place, what);
    g_currentChara = nullptr;
    ClearMapCharas();
    ClearParties();
}

// The packed swarm: state.range(0) characters of the group A on a 2 x 2 field, all four cells
// shared, and a single foe of the group B among them (a fallen one replaced).
void SwarmFrame(benchmark::State& state) {
    constexpr int32_t kSide = 2;
    const int count = int(state.range(0));
    worldtest::PlayHarness h;
    h.host.KeepAudioLines(false);
    worldtest::CrowdRun run(h, kSide, kCrowdSeed);
    const auto place = [&] {
        return run.Horde(count, FindGroup(worldtest::kFightGroupA), 0, 0, kSide) +
               run.Horde(1, FindGroup(worldtest::kFightGroupB), 0, 0, kSide);
    };
    char what[96];
    std::snprintf(what, sizeof what, "%d on 2 x 2 around a single foe", count);
    TimeCrowd(state, h, run, kSide, count, place, what);
}

}  // namespace

BENCHMARK(MapRender)->Arg(128)->Arg(32)->UseManualTime()->Iterations(500)->Unit(
    benchmark::kMicrosecond);
BENCHMARK(Particles)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);
// 600 frames: the determinism run's length.
BENCHMARK(CharaFrame)
    ->Args({worldtest::kWalkerRunSide, worldtest::kWalkerRunCount})
    ->Args({128, 200})
    ->UseManualTime()
    ->Iterations(worldtest::kWalkerRunFrames)
    ->Unit(benchmark::kMicrosecond);
// The clamp maximum of every style, and a dense casting around the caster.
BENCHMARK(Casting)
    ->Args({0, 9, 60})
    ->Args({1, 9, 60})
    ->Args({2, 9, 60})
    ->Args({3, 17, 120})
    ->Args({0, 0, 8})
    ->Args({1, 0, 8})
    ->Args({2, 0, 8})
    ->Args({3, 0, 8})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// 3000 frames: the soak's length.
BENCHMARK(FightFrame)
    ->Args({worldtest::kFightRunSide, worldtest::kFightRunPerGroup})
    ->Args({64, 60})
    ->UseManualTime()
    ->Iterations(worldtest::kFightRunFrames)
    ->Unit(benchmark::kMicrosecond);
// The crowds, each at its frame count: 1,000, 5,000 and 20,000 characters, half fighting, on the
// 128 x 128 field; 65,536 fighting on the 512 x 512 one.
BENCHMARK(CrowdFrame)
    ->Args({128, 1000, 50})
    ->UseManualTime()
    ->Iterations(CrowdFrames(300))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CrowdFrame)
    ->Args({128, 5000, 50})
    ->UseManualTime()
    ->Iterations(CrowdFrames(150))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CrowdFrame)
    ->Args({128, 20000, 50})
    ->UseManualTime()
    ->Iterations(CrowdFrames(60))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CrowdFrame)
    ->Args({512, 65536, 100})
    ->UseManualTime()
    ->Iterations(CrowdFrames(30))
    ->Unit(benchmark::kMicrosecond);
// The dense crowds: 5,000 and 20,000 packed, each alone and with 100 foes far off.
BENCHMARK(DenseFrame)
    ->Args({5000, 0})
    ->Args({5000, 100})
    ->UseManualTime()
    ->Iterations(CrowdFrames(150))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseFrame)
    ->Args({20000, 0})
    ->Args({20000, 100})
    ->UseManualTime()
    ->Iterations(CrowdFrames(60))
    ->Unit(benchmark::kMicrosecond);
// The handle table's size of characters packed on 2 x 2 around a single foe.
BENCHMARK(SwarmFrame)
    ->Arg(65536)
    ->UseManualTime()
    ->Iterations(CrowdFrames(30))
    ->Unit(benchmark::kMicrosecond);
