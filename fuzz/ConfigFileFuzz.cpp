// Fuzz target: the "Config.dat" reader on any bytes; the settings it leaves index their tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/Config.h"
#include "platform/DataFile.h"
#include "platform/FrameStep.h"
#include "platform/host/headless/HeadlessHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kestu::HeadlessHost host;
    static kestu::ScopedHost scoped(host);
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    ReadConfig(file);
    if (g_gameSpeed < 0 || g_gameSpeed >= kGameSpeedCount) std::abort();
    if (g_scrollMargin < 0 || g_scrollMargin >= kScrollMarginCount) std::abort();
    ResetFPS();
    return 0;
}
