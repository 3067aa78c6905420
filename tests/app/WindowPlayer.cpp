// The desktop player for the tests on a real display: the player itself on the SDL host, with
// two changes a test needs. It keeps its trace in the file KESTU_TEST_TRACE names, one line at
// a time, with the steady-clock time at the start and at the end of the shutdown (as the
// headless player's --end-times writes them); and its folder is KESTU_TEST_EXE_FOLDER, so that
// a normal start (no command line) plays a project there, several side by side, each without
// the lock of one player per user.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/Trace.h"
#include "platform/host/Host.h"
#include "platform/host/sdl/SdlHost.h"

namespace {

class TestHost final : public kestu::SdlHost {
public:
    std::string ExeFolder() override {
        const char* folder = std::getenv("KESTU_TEST_EXE_FOLDER");
        return folder != nullptr ? std::string(folder) + "/" : SdlHost::ExeFolder();
    }
    bool AcquireInstanceLock(std::string_view) override { return true; }
};

// Kept for the whole process: the shutdown ends it from deep inside the player.
std::ofstream* g_trace = nullptr;

void TraceLine(const std::string& line) {
    *g_trace << line << '\n';
    if (line == "shutdown DeleteCallFrames" || line == "shutdown PostQuitMessage") {
        const std::chrono::duration<double, std::milli> now =
            std::chrono::steady_clock::now().time_since_epoch();
        char text[48];
        std::snprintf(text, sizeof text, "monotonic-ms %.3f", now.count());
        *g_trace << text << '\n';
    }
    g_trace->flush();
}

}  // namespace

int main(int argc, char** argv) {
    static TestHost host;
    kestu::ScopedHost scoped(host);
    if (const char* trace = std::getenv("KESTU_TEST_TRACE")) {
        g_trace = new std::ofstream(trace);
        SetTraceSink(TraceLine);
    }
    const std::string commandLine = JoinArguments(argc, argv);
    return WinMain(commandLine.c_str());
}
