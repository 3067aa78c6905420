// The scenario "use a medicine from a menu" on the play harness: the hurt hero opens the main
// menu with action 7, takes the item page, the potion, its use, and the party's target list;
// the still frames and the particles show, life rises clamped with its popup, one piece goes,
// the gauge empties, every menu closes, and the use is on record until the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "scenario/ItemData.h"
#include "tests/world/MagicFixture.h"
#include "world/menus/ItemMenus.h"
#include "world/menus/MainMenu.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"
#include "world/view/Particles.h"

namespace worldtest {
namespace {

constexpr int kMenuAction = 7;
constexpr uint32_t kRecovery = 0x00FFFF;  // the fixture's recovery colour
constexpr int kStillFrames = 6;
constexpr int kStyleZeroFrames = 30;

class MedicineScenario : public MagicTest {
protected:
    void SetUp() override {
        MagicTest::SetUp();
        CScenarioData& root = h.Scenario();
        root.terms[0].Assign("Item");
        root.terms[8].Assign("Cancel");
        root.terms[64].Assign("Use");
        hero_ = Hero(2, 4, 2);
        hero_->SetName("hero", nullptr);
        ann_ = Hero(3, 4, 2);
        ann_->SetName("Ann", nullptr);
        hero_->SetParty(&party_, true);
        ann_->SetParty(&party_, true);
        h.Operate(hero_);
        g_mainMenuCursor = 0;
        g_itemActionCursor = 0;
        h.host.SetKeptFrames(64);
    }
    void TearDown() override {
        hero_->SetParty(nullptr, true);
        ann_->SetParty(nullptr, true);
        ClearTextParticles();
        MagicTest::TearDown();
    }
    void Schedule(const std::string& text) {
        std::string error;
        ASSERT_TRUE(h.host.LoadSchedule(text, error)) << error;
    }
    static std::string Pick(const std::string& select) {
        return std::string("on \"window select \\\"")
            .append(select)
            .append("\" tap 0xFF\n+2 tap Z\n");
    }
    int CountPrefix(const std::string& prefix) const {
        return int(std::count_if(trace_.begin(), trace_.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        }));
    }
    static std::vector<std::string> Popups() {
        std::vector<std::string> texts;
        for (const CTextParticle* t = g_textParticles; t != nullptr; t = t->Next())
            texts.insert(texts.begin(),
                         std::string(FormatString("#%06X ", t->colour)) + t->text.text);
        return texts;
    }

    CParty party_{"party"};
    CChara* hero_ = nullptr;
    CChara* ann_ = nullptr;
};

TEST_F(MedicineScenario, UseAMedicineFromAMenu) {
    const CItemData base("Potion");
    CMedicineData potion(base);
    potion.lifeAmount.value = 30;  // consumed, as a medicine is unless told otherwise
    potion.useSound.Assign("potion.wav");
    ASSERT_EQ(hero_->inventory->AddItem(&potion, 2), 0);
    hero_->life = 80;  // 30 more would pass the maximum of 100
    ASSERT_EQ(hero_->actionGauge, hero_->actionGaugeMax);

    Schedule(Pick("hero") + Pick("Potion×2") + Pick("Potion") + Pick("使用対象"));
    h.Tap(kMenuAction);
    h.Frame();

    // The way there: the main menu, the item page, the potion's actions, the party's members.
    EXPECT_EQ(CountPrefix("window select \"hero\" 10"), 1);
    EXPECT_EQ(CountPrefix("window select \"Potion×2\" 2"), 1);
    EXPECT_EQ(CountPrefix("window select \"Potion\" 5"), 1);
    EXPECT_EQ(CountPrefix("window select \"使用対象\" 3"), 1);
    // Result 3 (used, consumed) closed every menu: nothing showed again.
    EXPECT_EQ(CountPrefix("window "), 4);

    // Before the frame's own picture: the six still frames of the map as it stood, then style
    // 0's thirty frames with the particles over it.
    const std::vector<kestu::HeadlessHost::Frame>& frames = h.host.Frames();
    const size_t end = frames.size() - 1;  // the frame's own present
    ASSERT_GE(end, size_t(kStillFrames + kStyleZeroFrames));
    const size_t firstStill = end - kStyleZeroFrames - kStillFrames;
    const uint64_t still = frames[firstStill].hash;
    for (size_t i = firstStill; i < firstStill + kStillFrames; ++i)
        EXPECT_EQ(frames[i].hash, still) << i;
    for (size_t i = firstStill + kStillFrames; i + 1 < end; ++i)
        EXPECT_NE(frames[i].hash, still) << i;
    EXPECT_EQ(frames[end - 1].hash, still);         // by the last one every particle has faded
    EXPECT_NE(frames[firstStill - 1].hash, still);  // the target list was on the screen there

    // Life +30 clamped at the maximum; the popup says 30 in the recovery colour.
    EXPECT_EQ(hero_->life, 100.0f);
    EXPECT_EQ(Popups(), std::vector<std::string>{std::string(FormatString("#%06X 30", kRecovery))});
    EXPECT_EQ(ann_->life, 100.0f);
    EXPECT_EQ(hero_->inventory->CountItem(&potion), 1);
    // The use emptied the gauge; the frame's own update has refilled one standing frame's worth.
    EXPECT_EQ(hero_->actionGauge, kApStand);
    const std::vector<std::string> sounds = SoundLines();
    EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const std::string& line) {
        return line.find("potion.wav") != std::string::npos;
    }));

    // The use is on record through the rest of this frame, gone with the next.
    ASSERT_EQ(UseRecords(), 1);
    EXPECT_TRUE(g_useRecords->IsItem(&potion));
    EXPECT_EQ(g_useRecords->user, hero_);
    h.Frame();
    EXPECT_EQ(UseRecords(), 0);
}

// The piece that was the last: the use empties the stack and the menus still close.
TEST_F(MedicineScenario, TheLastPieceUsedFromTheMenuLeavesNoStack) {
    const CItemData base("Potion");
    CMedicineData potion(base);
    potion.lifeAmount.value = 30;
    ASSERT_EQ(hero_->inventory->AddItem(&potion, 1), 0);
    hero_->life = 50;
    Schedule(Pick("hero") + Pick("Potion") + Pick("Potion") + Pick("使用対象"));
    h.Tap(kMenuAction);
    h.Frame();
    EXPECT_EQ(hero_->life, 80.0f);
    EXPECT_EQ(hero_->inventory->stacks, nullptr);
    EXPECT_EQ(hero_->inventory->load, 0);
    EXPECT_EQ(CountPrefix("window "), 4);
}

}  // namespace
}  // namespace worldtest
