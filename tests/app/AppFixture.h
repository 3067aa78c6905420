// Test projects for the player (scenario file, scripts, pictures) and a runner of the headless
// executable that collects its exit status, output and trace.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;

struct ScenarioSpec {
    std::string id = "TESTGAME01";           // the scenario id: key of the scripts and pictures
    std::string titleUtf8 = "テストの冒険";  // the window caption once loaded
    std::string titleFunction;               // empty: none named
    uint32_t version = 203;                  // the stored version word
    std::string envelopeKey;                 // empty: the scenario file's own key
};

// The script data file of a project: one source "Title.ks" in the root folder "Script".
struct ScriptSpec {
    std::string key = "TESTGAME01";        // the envelope key: the scenario id
    std::string sourceUtf8;                // the source's text
    uint32_t version = 203;                // the stored version word
    size_t keepBytes = std::string::npos;  // the payload cut to this many bytes (a damaged tree)
};

// The payload of a script data file: the version word and the tree, texts scrambled.
std::vector<uint8_t> ScriptPayload(const ScriptSpec& spec);
// Writes "<folder>/DATA/Script.dat" as an enveloped script data file.
void WriteScriptFile(const fs::path& projectFolder, const ScriptSpec& spec);

// The payload of a scenario file as the reader reads it (key text, version, fields, lists).
std::vector<uint8_t> ScenarioPayload(const ScenarioSpec& spec);
// Writes "<folder>/<name>" as an enveloped scenario file.
void WriteScenarioFile(const fs::path& file, const ScenarioSpec& spec);

struct RunResult {
    int status = -1;
    std::string out;    // stdout
    std::string err;    // stderr
    std::string trace;  // the trace file
    std::vector<std::string> TraceLines() const;
    std::vector<std::string> OutLines() const;
};

// Runs kestu2run-headless with the options, then "--" and the system's arguments, in `cwd`.
// A `prefix` command (such as one that drops privileges) runs the player; its output files
// are then writable by anyone. Without `trace` no trace file is asked for.
RunResult RunHeadless(const fs::path& cwd, const std::vector<std::string>& options,
                      const std::vector<std::string>& systemArgs,
                      const std::vector<std::string>& prefix = {}, bool trace = true);
// The build's kestu2run-headless.
const fs::path& HeadlessPlayer();
// RunHeadless with another copy of the player, such as one placed beside a project.
RunResult RunPlayer(const fs::path& player, const fs::path& cwd,
                    const std::vector<std::string>& options,
                    const std::vector<std::string>& systemArgs,
                    const std::vector<std::string>& prefix = {}, bool trace = true);

// Starts `args` (the program's path first) in `cwd`, with `environment` ("NAME=value") added to
// this process's and its stdout and stderr written to those files (absolute paths); its pid,
// or -1 (a failure of the test).
pid_t StartProcess(std::vector<std::string> args, const std::vector<std::string>& environment,
                   const fs::path& cwd, const fs::path& outFile, const fs::path& errFile);

// A run of kestu2run-headless as RunHeadless starts it (with its trace), which the test
// interrupts: once the trace shows a line that begins with `wanted` (with `onStderr`, once its
// stderr holds that text), `afterMs` later, `send` gets the player's pid. A run that does not
// end within two minutes of that fails the test and is killed. `environment` ("NAME=value")
// is added to the player's.
struct SentRun {
    RunResult result;
    double sentMs = -1;  // when `send` was called, on the steady clock; -1: never
};
SentRun RunHeadlessAndSend(const fs::path& cwd, const std::vector<std::string>& options,
                           const std::vector<std::string>& systemArgs, const std::string& wanted,
                           bool onStderr, int afterMs, const std::function<void(pid_t)>& send,
                           const std::vector<std::string>& environment = {});
// Milliseconds of the steady clock, which the player's --end-times lines also read.
double SteadyMs();

// Every file under `folder` with its bytes, for "nothing changed" checks.
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& folder);

std::string ReadFile(const fs::path& file);
std::string Utf8(const std::string& cp932);

}  // namespace apptest
