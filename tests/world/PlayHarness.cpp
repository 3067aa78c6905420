// The play harness: start-up on the headless host, the character definitions and their sheet,
// characters, play frames, the digest and the walkers.
#include "tests/world/PlayHarness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "app/PlayFrame.h"
#include "platform/DisplayMode.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/NativeWindow.h"
#include "platform/Random.h"
#include "platform/ScreenBuffers.h"
#include "platform/host/Font.h"
#include "scenario/GroupData.h"
#include "scenario/Sheets.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/TargetOrigin.h"
#include "world/model/UseLog.h"
#include "world/rules/CharaControl.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/window/SystemResources.h"

namespace worldtest {

namespace {

// Runs the game's play loop on a headless host, so that tests can step it frame by frame and
// compare runs by a hash. Specs are turned into definition records, a sheet is painted with a
// picture for their frames, and characters made from them are put on a map. Each frame ends in
// Fold, which mixes a digest of the world into a running hash. The fight and crowd runs work on a
// harness they refer to, add groups and definitions, and replace the fallen before each update.
// Nearly all state is global and the random numbers form one sequence, so the order of set-up,
// seeding and draws decides the result.
constexpr int kCharaSlotWidth = 80;

// Leaves the count unset, so MakeSet uses the number of frames listed.
MotionSpec Chain(std::initializer_list<FrameSpec> frames) {
    return MotionSpec{std::vector<FrameSpec>(frames), std::nullopt};
}

// FNV-1a, 64 bits, continued from `hash`.
uint64_t Fnv(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        // The exclusive or comes before the multiplication, which is what makes this the 1a
        // variant. The product wraps at 64 bits, as unsigned arithmetic defines.
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

// Hashes the bytes of the value as they lie in memory, so the width of T is part of the result: an
// int32_t and an int64_t of the same value hash differently. Callers cast to a fixed type for that
// reason. A type with padding must not be passed, as its padding bytes are not defined.
template <class T>
uint64_t Mix(uint64_t hash, T value) {
    return Fnv(hash, &value, sizeof value);
}

// The position in `motions` is the slot number. Motions past the last slot are dropped.
CCharaGraphicSet* MakeSet(const std::vector<MotionSpec>& motions) {
    auto* set = new CCharaGraphicSet;
    for (size_t m = 0; m < motions.size() && m < size_t(CCharaGraphicSet::kSlotCount); ++m) {
        // `link` is the place where the next frame's pointer goes, first the slot itself and then
        // each frame's `next`, so an empty chain needs no special case. The cast holds only while
        // CRecord sits at the start of CCharaGraphic.
        CRecord** link = reinterpret_cast<CRecord**>(&set->frames[m]);
        for (const FrameSpec& f : motions[m].frames) {
            auto* frame = new CCharaGraphic;
            frame->duration = f.duration;
            frame->height = f.height;
            frame->large = f.large ? 1 : 0;
            *link = frame;
            link = &frame->next;
        }
        // A spec may state a count of its own, which lets a test have a count that differs from
        // the length of the chain.
        set->frameCount[m] = motions[m].count.value_or(uint32_t(motions[m].frames.size()));
    }
    return set;
}

// The record comes back unlinked; the caller puts it in the scenario's list. Its pictures have no
// place in the sheet until BuildCharaSheet has run.
CCharaData* MakeDef(const CharaSpec& spec) {
    auto* def = new CCharaData(spec.name.c_str());
    def->id = spec.id;
    CRecord** link = reinterpret_cast<CRecord**>(&def->graphicSets);
    for (const auto& motions : spec.sets) {
        CCharaGraphicSet* set = MakeSet(motions);
        *link = set;
        link = &set->next;
    }
    def->graphicSetCount = spec.setCount.value_or(uint32_t(spec.sets.size()));
    def->highestLevel.value = spec.maxLevel;
    def->dashSpeed.value = spec.dash;
    def->deathText.Assign(spec.deathText.c_str());
    def->halfTransparent.value = spec.halfTransparent ? 1 : 0;
    def->growth[CCharaData::kActionGauge] = CGrowthParam(spec.actionMax, spec.actionMax, 1.0f);
    def->growth[CCharaData::kLife] = CGrowthParam(spec.lifeMax, spec.lifeMax, 1.0f);
    def->growth[CCharaData::kMagicGauge] = CGrowthParam(spec.magicMax, spec.magicMax, 1.0f);
    def->growth[CCharaData::kWalkSpeed] = spec.speed;
    def->growth[CCharaData::kAttack] = CGrowthParam(10, 10, 1.0f);
    def->growth[CCharaData::kDefense] = CGrowthParam(5, 5, 1.0f);
    def->growth[CCharaData::kHitRate] = CGrowthParam(90, 90, 1.0f);
    def->growth[CCharaData::kMagicHitRate] = CGrowthParam(80, 80, 1.0f);
    return def;
}

// A figure of the quarter view: an upright body half the frame's width in its middle, its
// corners cut, a darker head band, and a mark on the side toward `vd` (0 up-left, 1 up-right,
// 2 down-right, 3 down-left).
void DrawFigure(CBitmap& sheet, int x0, int y0, int w, int h, uint32_t colour, int vd) {
    // Halves each colour channel. The mask drops the bit that the shift carries in from the
    // channel above: 0x40FF40 shifts to 0x207FA0 and is masked to 0x207F20.
    const uint32_t band = (colour >> 1) & 0x7F7F7F;
    // For a width of 40 this is 9, which makes the body 18 pixels wide, columns 11 to 28.
    const double half = w / 4.0 - 1;
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const double across = std::abs(px + 0.5 - w / 2.0);
            // Cuts the outer three pixels on each side in the top two and bottom two rows.
            const bool corner = (py < 2 || py >= h - 2) && across > half - 3;
            const bool inside = across < half && !corner;
            // Pixels outside the body are written too, with the key colour, so the whole w by h
            // rectangle is covered.
            uint32_t pixel = kSheetKey;
            if (inside) pixel = py < h / 4 ? band : colour;
            sheet.pixels[size_t(y0 + py) * sheet.width + x0 + px] = pixel;
        }
    }
    // For a width of 40 the mark is centred on column 15 or 25, and for a height of 41 on row 13
    // or 27. It is 5 by 5, so it stays inside the body.
    const int mx = (vd == 0 || vd == 3) ? w / 2 - w / 8 : w / 2 + w / 8;
    const int my = (vd == 0 || vd == 1) ? h / 3 : 2 * h / 3;
    for (int py = my - 2; py <= my + 2; ++py)
        for (int px = mx - 2; px <= mx + 2; ++px)
            sheet.pixels[size_t(y0 + py) * sheet.width + x0 + px] = kMarkColor;
}

// Every fallen character that left the map is taken off the list, and `enter` puts one of the
// same definition and group in its place; answers how many came. The replacement goes last in
// the list, so the walk meets it after the others.
template <class Enter>
int ReplaceFallenBy(Enter enter) {
    int replaced = 0;
    for (CCharaList* node = g_mapCharas; node != nullptr;) {
        CChara* c = node->Chara();
        // Moves on before the removal, which takes the current node off the list.
        node = node->Next();
        // A character whose life is gone but which still has a cell is left alone until it has
        // left the map.
        if (c->life > 0 || c->cell != nullptr) continue;
        // Definition and group are read before RemoveMapChara, after which `c` must not be used.
        CCharaData* def = c->data;
        CGroup* group = c->group;
        RemoveMapChara(c);
        // When `enter` finds no place the fallen one is still gone, so the population shrinks by
        // one.
        if (enter(def, group) != nullptr) ++replaced;
    }
    return replaced;
}

}  // namespace

CharaSpec WalkerSpec() {
    CharaSpec spec;
    spec.id = kWalker;
    spec.name = "walker";
    spec.deathText = "down";
    // One set of seven motions, whose order is the slot order MakeSet uses. The empty entry must
    // stay, or the motions after it would move down a slot.
    spec.sets = {{
        Chain({{8, 2}, {8, 2}}),  // standing
        {},                       // no action pictures: it lunges
        Chain({{1, 2}}),          // pose
        Chain({{1, 2}, {1, 2}}),  // walking, either foot
        Chain({{1, 2}, {1, 2}}),
        Chain({{1, 2}}),  // dashing
        Chain({{1, 2}}),
    }};
    return spec;
}

CharaSpec FighterSpec() {
    CharaSpec spec = WalkerSpec();
    spec.id = kFighter;
    spec.name = "fighter";
    spec.speed = CGrowthParam(10, 10, 1.0f);
    spec.sets[0][1] = Chain({{2, 2}, {2, 2}, {2, 2}});
    // A copy, so that changing its standing motion leaves the first set as it was. Only that
    // motion differs: its frames are large and of height 3, which gives pictures of 80 by 71.
    std::vector<MotionSpec> second = spec.sets[0];
    second[0] = Chain({{8, 3, true}, {8, 3, true}});
    spec.sets.push_back(second);
    return spec;
}

// The remainders keep every channel at 0xEF or below, so none spills into the next. Definition 1,
// set 1, motion 2, element 1 gives 0xBF, 0x68 and 0x7D, that is 0xBF687D.
uint32_t CharaFrameColour(int32_t def, int set, int motion, int element) {
    const uint32_t r = 0x40 + uint32_t(def * 37 + set * 90) % 0xB0;
    const uint32_t g = 0x30 + uint32_t(motion * 28) % 0xC0;
    const uint32_t b = 0x50 + uint32_t(element * 45) % 0xA0;
    return r << 16 | g << 8 | b;
}

// Works in two passes over the same frames: the first counts slots and finds the tallest picture,
// the second paints and writes each place back into its frame. Both must compute a picture's
// height the same way, or figures would be drawn past the sheet. The whole sheet is rebuilt each
// time, so it has to run again after the list of definitions changes.
void BuildCharaSheet(CScenarioData& root) {
    int slots = 0;
    int tallest = 21;
    for (CRecord* r = root.charaList; r; r = r->next) {
        for (CRecord* s = static_cast<CCharaData*>(r)->graphicSets; s; s = s->next) {
            for (CCharaGraphic* chain : static_cast<CCharaGraphicSet*>(s)->frames) {
                for (CRecord* f = chain; f; f = f->next) {
                    const auto* frame = static_cast<CCharaGraphic*>(f);
                    slots += CCharaGraphic::kDirections;
                    // Frames of silly heights get no picture of that height.
                    const int units = int(std::min<uint32_t>(frame->height, 8));
                    tallest = std::max(tallest, units * 10 + (frame->large ? 41 : 21));
                }
            }
        }
    }
    // At least one slot and a height of 21 remain even when no definition has a frame, so the
    // sheet is never empty.
    g_charaSheet.Create(kCharaSlotWidth * std::max(slots, 1), tallest);
    // Small and short figures do not fill their slot, and the rest has to hold the key colour.
    std::fill(g_charaSheet.pixels,
              g_charaSheet.pixels + size_t(g_charaSheet.width) * g_charaSheet.height, kSheetKey);
    g_charaSheet.colorKey = kSheetKey;
    int slot = 0;
    for (CRecord* r = root.charaList; r; r = r->next) {
        auto* def = static_cast<CCharaData*>(r);
        int set = 0;
        for (CRecord* s = def->graphicSets; s; s = s->next, ++set) {
            auto* graphicSet = static_cast<CCharaGraphicSet*>(s);
            for (int motion = 0; motion < CCharaGraphicSet::kSlotCount; ++motion) {
                int element = 0;
                for (CRecord* f = graphicSet->frames[motion]; f; f = f->next, ++element) {
                    auto* frame = static_cast<CCharaGraphic*>(f);
                    const int units = int(std::min<uint32_t>(frame->height, 8));
                    // A large picture fills the 80 pixels of a slot and a small one uses the left
                    // 40. Equal slots let the place be worked out from the slot number alone.
                    const int w = frame->large ? 80 : 40;
                    const int h = units * 10 + (frame->large ? 41 : 21);
                    // `slot` runs on across frames, sets and definitions, so each direction of
                    // each frame gets its own picture.
                    for (int vd = 0; vd < CCharaGraphic::kDirections; ++vd, ++slot) {
                        frame->sheetX[vd] = uint32_t(slot * kCharaSlotWidth);
                        frame->sheetY[vd] = 0;
                        DrawFigure(g_charaSheet, slot * kCharaSlotWidth, 0, w, h,
                                   CharaFrameColour(def->id, set, motion, element), vd);
                    }
                }
            }
        }
    }
}

// ---- PlayHarness -----------------------------------------------------------------------------

PlayHarness::PlayHarness() {
    host.SetBoxSink(nullptr);
    // Reaching a host limit ends the test with an exception that names the limit.
    host.SetLimitHandler([](const std::string& which) { throw std::runtime_error(which); });
    // The class has to be registered before the main window is made, and the display mode after
    // that needs the window's handle.
    if (RegisterMainWindowClass(nullptr) == 0)
        throw std::runtime_error("the main window class is not registered");
    g_mainWindow = new CMainWindow(nullptr);
    InitJoystick();
    InitDisplayMode(g_mainWindow->hwnd);
    CreateScreenBuffers();
    SetFrameRate(30);
    g_lastFrameTime = g_fpsMarkTime = g_measuredFPS = 0;
    g_fpsFrameCount = 0;
    g_fullscreen = false;
    // Key states are global. Clearing both the present and the previous ones keeps a key from an
    // earlier harness from counting as pressed or just released.
    std::fill(std::begin(g_keyNow), std::end(g_keyNow), 0);
    std::fill(std::begin(g_keyPrev), std::end(g_keyPrev), 0);
    SetDefaultActionBindings();

    world_ = std::make_unique<WorldHarness>();
    // The harness draws into the window's screen surface, so each present shows the frame.
    g_screen = &g_mainWindow->backBuffer;
    CScenarioData& root = Scenario();
    root.systemSounds[3].Assign("cursor.wav");
    root.systemColors[0] = kSheetKey;
    root.systemColors[6] = 0x101010;  // shadow
    root.systemColors[13] = kDeathTextColour;
    const float rates[] = {kApStand, kApWalk, kApDash, kMpStand, kMpWalk, kMpDash};
    // The loop runs over kRegenCount entries, so the list above must have at least that many, in
    // the order of regenRates.
    for (int i = 0; i < CScenarioData::kRegenCount; ++i) root.regenRates[i].SetFloat(rates[i]);
    // AddDef searches the list by ascending id, so definitions must be linked here in that order.
    root.charaList = MakeDef(WalkerSpec());
    root.charaList->next = MakeDef(FighterSpec());
    worldtest::BuildCharaSheet(root);

    kestu::FontRequest request;
    request.height = 16;
    g_systemFont = host.CreateFont(request);
    MakeShadeSprites();
    g_scrollMargin = kDefaultScrollMargin;
    g_fixRenderDir = false;
    UseFlatMap(8, 8, 1);
    g_renderDir = 0;
    g_renderCenterX = g_renderCenterY = 4;
    g_renderCenterZ = 1;
    SetRenderCenterCell(4, 4, 1);
    // Seeded last, so whatever start-up drew, every harness begins with the same sequence.
    SeedRandom(1);
}

// The globals that point at characters are cleared before the characters, and the characters
// before the world with its definitions. The window goes after the world, whose g_screen was set
// to the window's back buffer.
PlayHarness::~PlayHarness() {
    g_currentChara = nullptr;
    g_targetOrigin = nullptr;
    ClearTargetCharas();
    ClearMapCharas();
    ClearRegisteredCharas();
    ClearUseRecords();
    ClearSpriteParticles();
    ClearLineParticles();
    ClearTextParticles();
    g_systemFont.reset();
    g_charaSheet.Free();
    world_.reset();
    // The handle is copied first, because the window object that holds it is deleted before
    // DestroyWindow is called.
    WindowHandle window = g_mainWindow->hwnd;
    delete g_mainWindow;  // unlinked first, so destroying the window runs no shutdown
    g_mainWindow = nullptr;
    DestroyWindow(window);
    g_uiFont.reset();
    // The view is global and would otherwise carry over into the next harness.
    g_renderDir = 0;
    g_renderOriginX = g_renderOriginY = 0;
    g_renderCenterX = g_renderCenterY = g_renderCenterZ = 0;
    g_scrollMargin = kDefaultScrollMargin;
    g_animateFlag = 0;
}

CCharaData* PlayHarness::Def(int32_t id) const {
    return static_cast<CCharaData*>(CRecord::FindById(world_->Scenario().charaList, id));
}

// A definition with a new id is inserted at its place; one with an id already present takes the
// old one's place in the list. Characters point at their definition, so none made from the old
// record may be in use when it is replaced.
CCharaData* PlayHarness::AddDef(const CharaSpec& spec) {
    CScenarioData& root = Scenario();
    // Kept in ascending ids, as the scenario's lists are.
    CRecord** link = &root.charaList;
    while (*link != nullptr && static_cast<CNamedRecord*>(*link)->id < spec.id)
        link = &(*link)->next;
    CCharaData* def = MakeDef(spec);
    if (*link != nullptr && static_cast<CNamedRecord*>(*link)->id == spec.id) {
        CRecord* old = *link;
        def->next = old->next;
        // Unhooked before the deletion, so that deleting the old record cannot reach the rest of
        // the list, which now follows `def`.
        old->next = nullptr;
        delete old;
    } else {
        def->next = *link;
    }
    *link = def;
    worldtest::BuildCharaSheet(root);
    return def;
}

CMap& PlayHarness::UseMap(CMap* map) {
    // A current character that is not registered is dropped before the map's characters are
    // cleared, so the global does not outlast it. A registered one stays current.
    if (g_currentChara != nullptr && !g_currentChara->registered) g_currentChara = nullptr;
    ClearMapCharas();
    return world_->UseMap(map);
}

CMap& PlayHarness::UseFlatMap(int32_t width, int32_t height, int32_t groundHeight) {
    auto* map = new CMap(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            PutStack(*map, x, y, NewSurface(*world_, x, y, 0, groundHeight, kGround));
    return UseMap(map);
}

// Answers null when the id is unknown or the place is refused; in the second case the character is
// deleted again. SetUpWalkerRun counts on this to try another cell.
CChara* PlayHarness::Spawn(int32_t def, int32_t x, int32_t y, int32_t dir, int32_t level, int mode,
                           int32_t z) {
    CCharaData* data = Def(def);
    if (data == nullptr) return nullptr;
    auto* chara = new CChara(data, level);
    if (!chara->PutOnMap(x, y, z, dir, mode)) {
        delete chara;
        return nullptr;
    }
    return chara;
}

void PlayHarness::Operate(CChara* chara) {
    g_currentChara = chara;
    // With null only the current character is cleared and the view stays where it is.
    if (chara == nullptr) return;
    chara->CenterView();
    SetRenderCenterCell(chara->x, chara->y, chara->z);
}

void PlayHarness::Update() {
    PeekAllMessage();
    // Cleared at the start and not at the end, so the records of an update can still be read until
    // the next one.
    ClearUseRecords();
    UpdateMapCharas();
}

void PlayHarness::Render() {
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 1);
}

void PlayHarness::Particles() {
    UpdateSpriteParticles(1);
    UpdateLineParticles(1);
    UpdateTextParticles(1);
}

void PlayHarness::Present() {
    SyncFrame();
    FlipScreen();
}

void PlayHarness::Fold() {
    // A hash of 0 means that nothing has been folded yet. Each digest is mixed on top of the
    // earlier ones, so two runs agree only if all their frames agree in the same order.
    runHash_ = Mix(runHash_ == 0 ? kFnvBasis : runHash_, Digest());
    ++frames_;
}

// Goes through the game's own NormalProcess, where WorldFrame calls the separate steps itself.
void PlayHarness::Frame() {
    PeekAllMessage();
    NormalProcess(1);
    Fold();
}

void PlayHarness::Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
}

// The world moves before it is drawn, and the digest is taken last, after the particles have moved
// too.
void PlayHarness::WorldFrame() {
    Update();
    Render();
    Particles();
    Present();
    Fold();
}

void PlayHarness::WorldFrames(int count) {
    for (int i = 0; i < count; ++i) WorldFrame();
}

void PlayHarness::Hold(int action) {
    // `action` is an index into the bindings, so the key follows whatever is bound. It stays down
    // until Release is called for the same action.
    host.KeyDown(g_actionKeys[action]);
}

void PlayHarness::Release(int action) {
    host.KeyUp(g_actionKeys[action]);
}

void PlayHarness::Tap(int action) {
    host.Tap(g_actionKeys[action]);
}

// The order of mixing is part of the result, and so is the order of the character list. Adding,
// removing or moving a value here changes every hash a test has on record.
uint64_t PlayHarness::Digest() const {
    uint64_t hash = kFnvBasis;
    hash = Mix(hash, int32_t(CRecord::Count(g_mapCharas)));
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        for (int32_t v : {c->x, c->y, c->z, c->dir, c->stepFrame, c->stepLength, c->speedMode,
                          c->stepFoot, c->actionFrame, c->idleFrame})
            hash = Mix(hash, v);
        for (float v : {c->fade, c->actionGauge, c->life, c->magicGauge, c->stepCarry})
            hash = Mix(hash, v);
        // Only whether there is a cell is mixed in, since an address differs from run to run.
        hash = Mix(hash, uint8_t(c->cell != nullptr));
        // The fight: damage and gains of the last attack, kills, experience and levels, money
        // and the drops carried.
        for (int32_t v : {c->level, c->kills, c->deaths}) hash = Mix(hash, v);
        for (float v : {c->exp, c->lifeChange, c->magicChange}) hash = Mix(hash, v);
        // A character without an inventory mixes in three zeros, so every character adds the same
        // number of values.
        const CItemContainer* items = c->inventory;
        for (int32_t v : {items != nullptr ? items->money : 0, items != nullptr ? items->load : 0,
                          items != nullptr ? int32_t(CRecord::Count(items->stacks)) : 0})
            hash = Mix(hash, v);
    }
    // Attacks, hits and misses: their sounds, sprays, shots and popups.
    hash = Mix(hash, uint64_t(host.AudioLineCount()));
    for (const CRecord* list : {static_cast<const CRecord*>(g_spriteParticles),
                                static_cast<const CRecord*>(g_lineParticles),
                                static_cast<const CRecord*>(g_textParticles)})
        hash = Mix(hash, int32_t(CRecord::Count(list)));
    // Catches a draw too many or too few in the very frame it happens, even when nothing else has
    // changed yet.
    hash = Mix(hash, GetRandomState());
    hash = Mix(hash, g_renderOriginX);
    hash = Mix(hash, g_renderOriginY);
    return hash;
}

// ---- The walkers -----------------------------------------------------------------------------

void QueueWalks(const CCharaData* only) {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        CChara* c = node->Chara();
        // Characters that still have something queued draw no random number, so a change in how
        // long a queue lasts shifts all later draws.
        if (c->animQueue != nullptr || !(c->life > 0) || (only != nullptr && c->data != only))
            continue;
        // Four of the eight values queue one to three steps in a random direction, one queues a
        // random direction with count 0, and three queue direction -1 with a count of 1 to 15.
        const int kind = RandomInt(8);
        if (kind < 4) {
            // One draw a statement: the order of a call's arguments is the compiler's.
            const int32_t dir = RandomInt(4);
            const int32_t count = 1 + RandomInt(3);
            // One time in four the mode is 2, otherwise 1.
            const int32_t mode = RandomInt(4) == 0 ? 2 : 1;
            c->PushAnim(dir, count, mode);
        } else if (kind == 4) {
            c->PushAnim(RandomInt(4), 0, 1);
        } else {
            c->PushAnim(-1, 1 + RandomInt(15), 1);
        }
    }
}

void SetUpWalkerRun(PlayHarness& h, int32_t side, int count) {
    h.UseMap(GenerateBenchMap(h.World(), side, 2024));
    // Seeded after the map is generated, so the walkers' draws do not depend on how many the map
    // took.
    SeedRandom(kWalkerRunSeed);
    CChara* first = nullptr;
    // Cells are drawn until every walker has found a free place (a map this size has plenty).
    for (int placed = 0, tries = 0; placed < count && tries < count * 100; ++tries) {
        // All three draws are made before the place is tried, so a refused cell uses up as many as
        // a free one. Tries end at 100 per walker, after which fewer than `count` may stand on the
        // map.
        const int32_t x = RandomInt(side);
        const int32_t y = RandomInt(side);
        const int32_t dir = RandomInt(4);
        CChara* walker = h.Spawn(kWalker, x, y, dir, 1, 0);
        if (walker == nullptr) continue;
        if (first == nullptr) first = walker;
        ++placed;
    }
    h.Operate(first);
}

// Both ways fold exactly once; without `present` the steps are called one by one and nothing is
// shown.
void WalkerFrame(PlayHarness& h, bool present) {
    QueueWalks();
    if (present) {
        h.Frame();
        return;
    }
    h.Update();
    h.Render();
    h.Particles();
    h.Fold();
}

// ---- The fight run ---------------------------------------------------------------------------

void MakeFightScenario(CScenarioData& root) {
    auto group = [](int32_t id, const char* name) {
        auto* g = new CGroupData(name);
        g->id = id;
        return g;
    };
    auto relation = [](CGroupData* other, int32_t value) {
        auto* entry = new CGroupRelationNode;
        // Both the id and the resolved record are set, since these entries are made by hand and
        // not read from a scenario.
        entry->ref.value = other->id;
        entry->ref.record = other;
        entry->relation.value = value;
        return entry;
    };
    CGroupData* a = group(kFightGroupA, "A");
    CGroupData* b = group(kFightGroupB, "B");
    CGroupData* f = group(kFightGroupF, "F");
    // A relation is stored on one side only, so A and B each need an entry for the other. F names
    // A as friendly, while A has no entry for F.
    a->relations = relation(b, CGroupRelationNode::kHostile);
    b->relations = relation(a, CGroupRelationNode::kHostile);
    f->relations = relation(a, CGroupRelationNode::kFriendly);
    a->next = b;
    b->next = f;
    f->next = root.groupList;
    root.groupList = a;
    // Called once the three groups are linked in, because FindGroup is later asked for them by
    // key.
    InitGroups();
    const int32_t settings[] = {5, 150, 100, 125, 150};
    for (int i = 0; i < 5; ++i) root.settings[i].value = settings[i];
}

void AddFightDefs(PlayHarness& h) {
    MakeFightScenario(h.Scenario());
    for (int32_t type : kFightTypes) {
        CharaSpec spec = WalkerSpec();
        // The type is part of the id, so the runs can find a definition again from kFightDefBase
        // and the type.
        spec.id = kFightDefBase + type;
        spec.name = "fighter";
        spec.speed = FighterSpec().speed;
        CCharaData* def = h.AddDef(spec);
        // These values can be set after AddDef has painted the sheet, because no picture depends
        // on them.
        def->behaviourType.value = type;
        def->sightRange.value = kFightSight;
        def->growth[CCharaData::kExperience] = CGrowthParam(0, 2000, 1.0f);
        def->growth[CCharaData::kExperienceReward] = CGrowthParam(30, 30, 1.0f);
        def->growth[CCharaData::kMoneyReward] = CGrowthParam(3, 3, 1.0f);
    }
}

FightRun::FightRun(PlayHarness& h, int32_t side, int perGroup) : h_(h), side_(side) {
    h.UseFlatMap(side, side, 1);
    AddFightDefs(h);
    g_currentChara = nullptr;
    SeedRandom(kFightRunSeed);
    // All of A enters before B, and the types repeat every four: six a side gives entries 0, 1, 2,
    // 3, 0, 1. A fighter that finds no place is left out.
    for (int32_t key : {kFightGroupA, kFightGroupB})
        for (int i = 0; i < perGroup; ++i)
            Enter(h.Def(kFightDefBase + kFightTypes[i % 4]), FindGroup(key));
}

// Characters hold pointers to their groups, so they are cleared first.
FightRun::~FightRun() {
    g_currentChara = nullptr;
    ClearMapCharas();
    ClearGroups();
}

CChara* FightRun::Enter(CCharaData* def, CGroup* group) {
    // A's side lies left of the centre, B's right of it; a type-4 fighter stands nearest.
    const bool left = GetGroupKey(group) == kFightGroupA;
    const bool front = def->behaviourType.value == 4;
    const int32_t centre = side_ / 2;
    // The sides grow with the field: rows up to a quarter of it either way of the centre.
    const int32_t rows = std::max(5, side_ / 4);
    // On a field of side 40 the centre is 20 and `rows` is 10: a front fighter stands 1 to 3 cells
    // from the centre column and the others 3 to 10. On a side of 16 the others reach 7.
    const int32_t near = front ? 1 : 3, far = front ? 3 : std::max(7, rows);
    for (int tries = 0; tries < 100; ++tries) {
        const int32_t depth = near + RandomInt(far - near + 1);
        const int32_t x = left ? centre - depth : centre + depth;
        // Gives rows from centre - rows to centre + rows, both included.
        const int32_t y = centre - rows + RandomInt(2 * rows + 1);
        auto* chara = new CChara(def, 1);
        if (chara->PutOnMap(x, y, -1, left ? 2 : 0, 0)) {
            chara->SetGroup(group);
            return chara;
        }
        // Each try makes its own character, so a refused one is deleted before the next draw.
        // After 100 refusals the answer is null.
        delete chara;
    }
    return nullptr;
}

int FightRun::ReplaceFallen() {
    return ReplaceFallenBy([this](CCharaData* def, CGroup* group) { return Enter(def, group); });
}

void FightRun::Frame() {
    // Replacing comes before the update, so a newcomer already acts in the frame it enters.
    ReplaceFallen();
    h_.Update();
    h_.Render();
    h_.Particles();
    h_.Fold();
}

// ---- The crowd -------------------------------------------------------------------------------

CrowdRun::CrowdRun(PlayHarness& h, int32_t side, uint32_t seed) : h_(h), side_(side) {
    h.UseFlatMap(side, side, 1);
    AddFightDefs(h);
    // A level reached draws and presents the whole map: in a crowd that fights on, the
    // fighters stay at their first level.
    for (int32_t type : kFightTypes) h.Def(kFightDefBase + type)->highestLevel.value = 1;
    g_currentChara = nullptr;
    // The seed comes after the map and the definitions, so only the draws of the crowd itself
    // follow from it.
    SeedRandom(seed);
}

CrowdRun::~CrowdRun() {
    g_currentChara = nullptr;
    ClearMapCharas();
    ClearGroups();
}

int CrowdRun::Populate(int count, int fighters) {
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        const bool fighter = i < fighters;
        // Groups alternate with `i` and the type changes every second fighter, so of eight
        // fighters each side gets one of each type. Everyone from `fighters` on is a walker
        // without a group.
        CCharaData* def = h_.Def(fighter ? kFightDefBase + kFightTypes[(i / 2) % 4] : kWalker);
        CGroup* group = fighter ? FindGroup(i % 2 == 0 ? kFightGroupA : kFightGroupB) : nullptr;
        placed += Enter(def, group) != nullptr;
    }
    return placed;
}

// Places fighters in the square of `size` cells a side whose lowest corner is (x, y). Each gets a
// single try, so the answer can be less than `count`.
int CrowdRun::Horde(int count, CGroup* group, int32_t x, int32_t y, int32_t size) {
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        auto* chara = new CChara(h_.Def(kFightDefBase + kFightTypes[i % 4]), 1);
        // One draw a statement: the order of a call's arguments is the compiler's.
        const int32_t cx = x + RandomInt(size);
        const int32_t cy = y + RandomInt(size);
        const int32_t dir = RandomInt(4);
        if (chara->PutOnMap(cx, cy, -1, dir, 2)) {
            chara->SetGroup(group);
            ++placed;
        } else {
            delete chara;
        }
    }
    return placed;
}

// Unlike the fight run, one character is kept through all the tries. The first four use mode 0 and
// the fifth mode 2; if that fails too, the character is deleted and the answer is null.
CChara* CrowdRun::Enter(CCharaData* def, CGroup* group) {
    auto* chara = new CChara(def, 1);
    for (int tries = 0; tries < 5; ++tries) {
        const int32_t x = RandomInt(side_);
        const int32_t y = RandomInt(side_);
        const int32_t dir = RandomInt(4);
        if (chara->PutOnMap(x, y, -1, dir, tries < 4 ? 0 : 2)) {
            chara->SetGroup(group);
            return chara;
        }
    }
    delete chara;
    return nullptr;
}

int CrowdRun::ReplaceFallen() {
    return ReplaceFallenBy([this](CCharaData* def, CGroup* group) { return Enter(def, group); });
}

void CrowdRun::QueueWalks() {
    // The qualified name is needed, as the member of the same name hides the free function. Only
    // walkers are given walks; the fighters are left to their own behaviour.
    worldtest::QueueWalks(h_.Def(kWalker));
}

void CrowdRun::Frame() {
    ReplaceFallen();
    // Comes after the replacing and before the update, so a walker that has just entered gets its
    // walk and starts on it in the same frame.
    QueueWalks();
    h_.Update();
    h_.Render();
    h_.Particles();
    h_.Fold();
}

}  // namespace worldtest
