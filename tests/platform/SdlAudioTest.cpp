// Sound on the SDL host under SDL's dummy audio driver: real time, with and without a device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PathResolver.h"
#include "platform/Sound.h"
#include "platform/host/TextCodec.h"
#include "platform/host/sdl/SdlHost.h"
#include "tools/pack/Project.h"
#include "tools/pack/SoundsSection.h"
#include "tools/pack/TempFolder.h"

namespace kestu {
namespace {

// The SDL host with its box answered at once: the box window itself is another test's concern.
class QuietSdlHost : public SdlHost {
public:
    BoxAnswer ShowBox(std::string_view caption, std::string_view text, BoxButtons) override {
        boxes.push_back(std::string(caption) + "|" + std::string(text));
        return BoxAnswer::Ok;
    }
    std::vector<std::string> boxes;
};

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own driver, whatever the environment holds: a device that is always there
        // and consumes samples in real time.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        pack::Project project;
        project.Get<pack::SoundsSection>().AddTone("SOUND/Long.wav", {440, 300});
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(folder.Path() / "game", errors));
        GetPathResolver().SetProjectFolder((folder.Path() / "game").string());
    }
    void TearDown() override { ShutDownSound(); }

    // Real milliseconds a waited-for request of the 300 ms sound takes.
    double TimedRequest() {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(PlaySoundFile("Long.wav", true));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    pack::TempFolder folder;
    QuietSdlHost host;
    ScopedHost scoped{host};
};

TEST_F(SdlAudioTest, TheDeviceRendersTheMixInRealTime) {
    ASSERT_TRUE(InitSound()) << "SDL_AUDIODRIVER=dummy must open";
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(g_directSound, &GetMixer());
    EXPECT_FALSE(GetMixer().IsClockDriven());
    const double ms = TimedRequest();
    EXPECT_GE(ms, 250.0);  // the device may have taken two buffers (2 x 23 ms) ahead
    EXPECT_LT(ms, 700.0);
}

TEST_F(SdlAudioTest, WithoutADeviceTheClockKeepsTheSameTiming) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool opened = InitSound();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(opened);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], Cp932Literal("エラー|DirectSoundの初期化に失敗しました."));
    EXPECT_EQ(g_directSound, nullptr);
    EXPECT_TRUE(GetMixer().IsClockDriven());
    const double ms = TimedRequest();
    EXPECT_GE(ms, 300.0);
    EXPECT_LT(ms, 700.0);
}

}  // namespace
}  // namespace kestu
