// The player on the headless host, with test options before "--" and the system's command line.
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ProjectLoading.h"
#include "platform/AtomicWriter.h"
#include "platform/Trace.h"
#include "platform/host/InstanceSocket.h"
#include "platform/host/TextCodec.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/compiler/CompileError.h"

namespace {

constexpr int kUsageStatus = 2;

// The single-instance lock across processes: an abstract-namespace socket named as asked, the
// kernel frees it with the process. Without --instance every run may go in parallel.
class HeadlessPlayerHost : public kestu::HeadlessHost {
public:
    std::string instanceName;

    bool AcquireInstanceLock(std::string_view) override {
        if (instanceName.empty() || lockSocket_ >= 0) return true;
        return kestu::BindInstanceSocket(instanceName, lockSocket_) !=
               kestu::InstanceSocketAnswer::Taken;
    }
    void ReleaseInstanceLock() override {}
    // Sound and music requests go to the trace beside the presents and boxes.
    void LogAudio(std::string_view line) override;

private:
    int lockSocket_ = -1;
};

struct Screenshot {
    int present;
    std::string file;
};

struct Options {
    std::string exeFolder;
    std::string inputFile;
    int frames = 0;
    std::vector<Screenshot> screenshots;
    std::string shotFolder;  // --shots: where the schedule's "shot" lines save
    std::string traceFile;
    bool compileLog = false;
    std::string instance;
    bool unansweredOk = false;
    bool endTimes = false;  // --end-times
    std::string holdName;   // --hold-write NAME:STAGE
    std::string holdStage;
    std::vector<const char*> systemArgs;  // argv[0] first
};

bool IsWriteStage(const std::string& name) {
    for (auto stage : {AtomicWriter::Stage::Created, AtomicWriter::Stage::Written,
                       AtomicWriter::Stage::Synced, AtomicWriter::Stage::Renamed}) {
        if (name == AtomicWriter::StageName(stage)) return true;
    }
    return false;
}

// --hold-write: at that stage of the first write of that file the player says so and waits to
// be killed, or for a quit signal, after which the write goes on: a test can end it in the
// middle of a write, or ask it to end there.
void HoldWrites(const std::string& name, const std::string& stage) {
    AtomicWriter::SetStageHook([name, stage, held = false](const std::string& path,
                                                           AtomicWriter::Stage at) mutable {
        const size_t slash = path.rfind('/');
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        if (held || file != name || stage != AtomicWriter::StageName(at)) return;
        held = true;
        std::fprintf(stderr, "headless: holding write \"%s\" %s\n", name.c_str(), stage.c_str());
        std::fflush(stderr);
        while (!kestu::HeadlessHost::QuitSignalPending()) {
            const timespec look{0, 10'000'000};
            nanosleep(&look, nullptr);
        }
        std::fprintf(stderr, "headless: write \"%s\" goes on\n", name.c_str());
    });
}

// A screenshot's line on stdout, or its failure on stderr.
void ReportShot(const std::string& file, bool saved) {
    if (saved)
        std::printf("screenshot %s\n", file.c_str());
    else
        std::fprintf(stderr, "headless: cannot write the screenshot \"%s\"\n", file.c_str());
}

void Usage() {
    std::fprintf(
        stderr,
        "usage: kestu2run-headless [--exe-folder DIR] [--input FILE] [--frames N]\n"
        "         [--screenshot N:FILE.png]... [--shots DIR] [--trace FILE] [--compile-log]\n"
        "         [--instance NAME] [--unanswered-ok] [--hold-write NAME:STAGE] [--end-times]\n"
        "         -- [system command line]\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
    options.systemArgs.push_back(argv[0]);
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--exe-folder") {
            if (!value(options.exeFolder)) return false;
            if (options.exeFolder.empty() || options.exeFolder.back() != '/')
                options.exeFolder += '/';
        } else if (arg == "--input") {
            if (!value(options.inputFile)) return false;
        } else if (arg == "--frames") {
            if (!value(text)) return false;
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (*end != '\0' || n <= 0 || n > kestu::HeadlessHost::kDefaultPresentLimit)
                return false;
            options.frames = static_cast<int>(n);
        } else if (arg == "--screenshot") {
            if (!value(text)) return false;
            const size_t colon = text.find(':');
            if (colon == std::string::npos || colon == 0) return false;
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (end != text.c_str() + colon || n <= 0) return false;
            options.screenshots.push_back({static_cast<int>(n), text.substr(colon + 1)});
        } else if (arg == "--shots") {
            if (!value(options.shotFolder) || options.shotFolder.empty()) return false;
        } else if (arg == "--trace") {
            if (!value(options.traceFile)) return false;
        } else if (arg == "--compile-log") {
            options.compileLog = true;
        } else if (arg == "--instance") {
            if (!value(options.instance)) return false;
        } else if (arg == "--unanswered-ok") {
            options.unansweredOk = true;
        } else if (arg == "--end-times") {
            options.endTimes = true;
        } else if (arg == "--hold-write") {
            if (!value(text)) return false;
            const size_t colon = text.rfind(':');
            if (colon == std::string::npos || colon == 0) return false;
            options.holdName = text.substr(0, colon);
            options.holdStage = text.substr(colon + 1);
            if (!IsWriteStage(options.holdStage)) return false;
        } else {
            return false;
        }
    }
    for (; i < argc; ++i) options.systemArgs.push_back(argv[i]);
    return true;
}

// Kept for the whole process: the shutdown ends it from deep inside the player.
std::unique_ptr<std::ofstream> g_trace;
HeadlessPlayerHost* g_host = nullptr;
bool g_unansweredOk = false;
bool g_endTimes = false;

const std::chrono::steady_clock::time_point g_started = std::chrono::steady_clock::now();

void TraceLine(const std::string& line) {
    if (!g_trace) return;
    *g_trace << line << '\n';
    g_trace->flush();
}

// The player's own lines, which the schedule's "on" lines watch whether or not a trace is
// written; the title's start also notes the real time since the start of main, which the
// start-up benchmark reads.
void TraceAppLine(const std::string& line) {
    if (g_host != nullptr) g_host->NoteTraceLine(line);
    TraceLine(line);
    if (g_endTimes && (line == "shutdown DeleteCallFrames" || line == "shutdown PostQuitMessage")) {
        // --end-times: when the shutdown began and when it ended, on the steady clock, which a
        // test that asked the player to end reads too.
        const std::chrono::duration<double, std::milli> now =
            std::chrono::steady_clock::now().time_since_epoch();
        char text[48];
        std::snprintf(text, sizeof text, "monotonic-ms %.3f", now.count());
        TraceLine(text);
    }
    if (line == "step RunTitle") {
        const std::chrono::duration<double, std::milli> real =
            std::chrono::steady_clock::now() - g_started;
        char text[48];
        std::snprintf(text, sizeof text, "real-ms %.3f", real.count());
        TraceLine(text);
    }
}

void HeadlessPlayerHost::LogAudio(std::string_view line) {
    HeadlessHost::LogAudio(line);
    TraceLine(std::string(line));
}

// --compile-log: the compiler's messages on stderr, as UTF-8.
class StderrCompileLog : public CCompileLog {
public:
    void Write(const char* text, size_t length) override {
        const std::string utf8 = kestu::Cp932ToUtf8Lossy(std::string_view(text, length));
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    }
};

int FinalStatus(int status) {
    if (status == 0 && !g_unansweredOk && g_host != nullptr && g_host->UnansweredBoxes() > 0) {
        std::fprintf(stderr, "headless: %d message box(es) went unanswered\n",
                     g_host->UnansweredBoxes());
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return kUsageStatus;
    }
    static HeadlessPlayerHost host;
    g_host = &host;
    // A desktop session ends a program with SIGTERM: the player ends as when its window closes.
    kestu::HeadlessHost::CatchQuitSignals();
    kestu::ScopedHost scoped(host);
    host.instanceName = options.instance;
    if (!options.exeFolder.empty()) host.SetExeFolder(options.exeFolder);
    if (!options.traceFile.empty()) {
        g_trace = std::make_unique<std::ofstream>(options.traceFile);
        if (!*g_trace) {
            std::fprintf(stderr, "headless: cannot write the trace \"%s\"\n",
                         options.traceFile.c_str());
            return kUsageStatus;
        }
        host.SetTraceSink(TraceLine);
    }
    SetTraceSink(TraceAppLine);
    if (!options.inputFile.empty()) {
        std::string error;
        if (!host.LoadScheduleFile(options.inputFile, error)) {
            std::fprintf(stderr, "headless: %s\n", error.c_str());
            return kUsageStatus;
        }
    }
    if (options.frames > 0) {
        host.SetLimits(options.frames, kestu::HeadlessHost::kDefaultPumpLimit,
                       kestu::HeadlessHost::kDefaultTimeLimitMs);
    }
    host.SetKeptFrames(1);
    for (const Screenshot& shot : options.screenshots) {
        host.AtPresent(shot.present, [file = shot.file](kestu::HeadlessHost& h) {
            ReportShot(file, h.SavePng(h.PresentCount(), file));
        });
    }
    host.SetShotFolder(options.shotFolder, ReportShot);
    static StderrCompileLog compileLog;
    if (options.compileLog) g_loadCompileLog = &compileLog;
    g_unansweredOk = options.unansweredOk;
    g_endTimes = options.endTimes;
    if (!options.holdName.empty()) HoldWrites(options.holdName, options.holdStage);
    g_exitStatusFilter = FinalStatus;
    std::fflush(stdout);
    const std::string commandLine =
        JoinArguments(static_cast<int>(options.systemArgs.size()), options.systemArgs.data());
    return FinalStatus(WinMain(commandLine.c_str()));
}
