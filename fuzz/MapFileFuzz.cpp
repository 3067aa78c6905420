// Fuzz target: a map file payload (leading text first) read as the map loader reads it, one
// animated render pass and one area pass of what was read, then the map's deletion. A newer
// version ends in the version exception after its message.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DataFile.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/ScenarioData.h"
#include "tests/world/WorldHarness.h"
#include "world/model/Map.h"
#include "world/view/View.h"

namespace {

worldtest::WorldHarness* g_harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_harness = new worldtest::WorldHarness;  // the kinds, their sheets and the screen
    // A quarter of the screen: what lies beyond it is clipped as beyond the whole one, and the
    // clears cost a sixteenth.
    g_harness->screen.Create(160, 120);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Version messages go to a host that answers every box at once and prints nothing; one
    // per input, as a host keeps the lines of its boxes.
    kestu::HeadlessHost host;
    host.SetBoxSink([](const std::string&) {});
    const kestu::ScopedHost scoped(host);
    CDataFile file;
    file.OpenMemory(std::vector<uint8_t>(data, data + size));
    CMap& map = g_harness->UseMap(new CMap);
    CString leading;
    try {
        if (leading.Load(file)) map.Load(file);
    } catch (const CVersionErrorHandler&) {
    }
    // The map's middle cell at the small screen's middle.
    const int d = int(size & 3);
    g_renderDir = d;
    SetRenderCenterCell(map.width / 2, map.height / 2, 1);
    const int32_t x = g_renderOriginX - 240;
    const int32_t y = g_renderOriginY - 180;
    map.Render(x, y, d, 1);
    map.RenderRange(x, y, d, 0, 0, d, 0, 3, 90, 1);
    g_harness->UseMap(new CMap(0, 0));
    return 0;
}
