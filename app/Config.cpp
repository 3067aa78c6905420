// Reading and writing "Config.dat", and the frame rate of the game-speed setting.
#include "app/Config.h"

#include <iterator>

#include "platform/DataFile.h"
#include "platform/DisplayMode.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/PathResolver.h"
#include "platform/host/VirtualKeys.h"

int32_t g_gameSpeed = kDefaultGameSpeed;
int32_t g_showFPS = 1;
const int32_t g_speedFrameRates[kGameSpeedCount] = {20, 30, 45};

namespace {

constexpr const char kConfigFile[] = "Config.dat";
// Item selection up and down, command, cancel: the actions every menu reads.
constexpr int kMenuActions[] = {4, 5, 6, 7};

// Reads one stored word into `field`; a word the file does not hold whole leaves it as it is.
template <class T>
bool ReadField(CDataFile& file, T& field) {
    T value{};
    if (!file.Read(&value, sizeof value)) return false;
    field = value;
    return true;
}

}  // namespace

bool MenuKeysUsable(const int32_t (&keys)[ACTION_COUNT]) {
    for (size_t i = 0; i < std::size(kMenuActions); ++i) {
        const int32_t key = keys[kMenuActions[i]];
        if (!kestu::IsActionKey(key)) return false;
        for (size_t j = 0; j < i; ++j) {
            if (keys[kMenuActions[j]] == key) return false;
        }
    }
    return true;
}

void ReadConfig(CDataFile& file) {
    uint32_t version = 0;
    if (!file.Read32(version) || version != kConfigVersion) {
        SetDefaultActionBindings();
        return;
    }
    uint32_t fullscreen = 0;
    ReadField(file, g_scrollMargin);
    ReadField(file, g_gameSpeed);
    ReadField(file, g_showFPS);
    const bool fullscreenRead = ReadField(file, fullscreen);
    ReadField(file, g_showBlood);
    for (int32_t& key : g_actionKeys) ReadField(file, key);
    for (int32_t& flag : g_actionButtons) ReadField(file, flag);
    // A table that would lock every menu: those four take their defaults, the rest stays.
    if (!MenuKeysUsable(g_actionKeys)) {
        for (int action : kMenuActions) g_actionKeys[action] = kDefaultActionKeys[action];
    }
    // Both values index tables: a stored value outside them would read past their ends.
    if (g_gameSpeed < 0 || g_gameSpeed >= kGameSpeedCount) g_gameSpeed = kDefaultGameSpeed;
    if (g_scrollMargin < 0 || g_scrollMargin >= kScrollMarginCount) {
        g_scrollMargin = kDefaultScrollMargin;
    }
    if (fullscreenRead) SetFullscreen(fullscreen != 0);
}

void LoadConfig() {
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    if (!file.Open(kConfigFile, false)) {
        SetDefaultActionBindings();
        return;
    }
    ReadConfig(file);
    file.Close();
}

void SaveConfig() {
    GetPathResolver().EnterProjectFolder();
    CDataFile file;
    if (!file.Open(kConfigFile, true)) return;
    file.Write32(kConfigVersion);
    file.Write32(static_cast<uint32_t>(g_scrollMargin));
    file.Write32(static_cast<uint32_t>(g_gameSpeed));
    file.Write32(static_cast<uint32_t>(g_showFPS));
    file.Write32(IsFullscreen() ? 1 : 0);
    file.Write32(static_cast<uint32_t>(g_showBlood));
    for (int32_t key : g_actionKeys) file.Write32(static_cast<uint32_t>(key));
    for (int32_t flag : g_actionButtons) file.Write32(static_cast<uint32_t>(flag));
    file.Close();
}

void ResetFPS() {
    SetFrameRate(g_speedFrameRates[g_gameSpeed]);
}
