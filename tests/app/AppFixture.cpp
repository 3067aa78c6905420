// Test projects and the runner of the headless player.
#include "tests/app/AppFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/ExeFolder.h"
#include "platform/host/TextCodec.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"

namespace apptest {

// Builds data files for test projects, runs the headless player as a child process and collects
// its exit status, output and trace. The payload functions save through the player's own writers
// into a scratch file and patch the version word; the Write functions scramble those bytes into
// the project. RunPlayer goes through a shell and waits, while RunHeadlessAndSend forks, polls the
// player's output and acts on it in mid-run. Scratch names differ only by kind and process id, so
// calls of one kind must not overlap within a process.
std::vector<uint8_t> ScenarioPayload(const ScenarioSpec& spec) {
    // Saved through the scenario's own writer into a plain scratch file, then read back.
    const fs::path scratch =
        fs::temp_directory_path() / ("a1-scenario-" + std::to_string(::getpid()) + ".bin");
    // The file is opened by its bare name below, so the project folder is pointed at the scratch
    // folder first. It stays there after the call.
    GetPathResolver().SetProjectFolder(scratch.parent_path().string() + "/");
    {
        CScenarioData data;
        data.scenarioKey = CString(spec.id.c_str());
        data.title = CString(kestu::Cp932Literal(spec.titleUtf8).c_str());
        data.titleFunction = CString(spec.titleFunction.c_str());
        CDataFile file;
        // Close is part of the condition, so a failure reported only on closing also aborts before
        // the file is read back.
        if (!file.Open(scratch.filename().c_str(), true) || !data.Save(file) || !file.Close())
            std::abort();
    }
    std::string bytes = ReadFile(scratch);
    fs::remove(scratch);
    std::vector<uint8_t> payload(bytes.begin(), bytes.end());
    // The version word follows the key text (length word, text, NUL).
    const size_t versionAt = 4 + spec.id.size() + 1;
    // Overwrites the version the writer stored. With the default ten-character id the word lies at
    // 4 + 10 + 1 = 15.
    std::memcpy(payload.data() + versionAt, &spec.version, 4);
    return payload;
}

std::vector<uint8_t> ScriptPayload(const ScriptSpec& spec) {
    // Saved through the player's own tree writer into a plain scratch file.
    const fs::path scratch =
        fs::temp_directory_path() / ("a1-scripts-" + std::to_string(::getpid()) + ".bin");
    GetPathResolver().SetProjectFolder(scratch.parent_path().string() + "/");
    {
        CScriptFolder root(nullptr, "Script");
        const std::string text = kestu::Cp932Literal(spec.sourceUtf8);
        auto* source = static_cast<CScriptSource*>(root.NewSource("Title.ks"));
        // The tree is put together by hand: this one source becomes the root's list, and
        // hasSources is set to match.
        root.firstSource = source;
        root.hasSources = 1;
        source->SetText(text.data(), static_cast<int32_t>(text.size()));
        CDataFile file;
        if (!file.Open(scratch.filename().c_str(), true) || !SaveScriptTree(&root, file) ||
            !file.Close())
            std::abort();
    }
    std::string bytes = ReadFile(scratch);
    fs::remove(scratch);
    std::vector<uint8_t> payload(bytes.begin(), bytes.end());
    std::memcpy(payload.data(), &spec.version, 4);  // the version word comes first
    // Cut last, so the four version bytes are patched into a full payload even when fewer are
    // kept. The default, npos, is larger than any payload and cuts nothing.
    if (spec.keepBytes < payload.size()) payload.resize(spec.keepBytes);
    return payload;
}

void WriteScriptFile(const fs::path& projectFolder, const ScriptSpec& spec) {
    const std::vector<uint8_t> payload = ScriptPayload(spec);
    const std::vector<uint8_t> image = CDataFile::ScrambleBytes(
        payload.data(), static_cast<uint32_t>(payload.size()), spec.key.c_str());
    fs::create_directories(projectFolder / "DATA");
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    std::ofstream(projectFolder / "DATA" / "Script.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
}

void WriteScenarioFile(const fs::path& file, const ScenarioSpec& spec) {
    const std::vector<uint8_t> payload = ScenarioPayload(spec);
    const std::string key = spec.envelopeKey.empty() ? kScenarioFileKey : spec.envelopeKey;
    const std::vector<uint8_t> image = CDataFile::ScrambleBytes(
        payload.data(), static_cast<uint32_t>(payload.size()), key.c_str());
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
}

namespace {

// Makes one shell word of any text. Within single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> RunResult::TraceLines() const {
    return Lines(trace);
}
std::vector<std::string> RunResult::OutLines() const {
    return Lines(out);
}

// Found relative to the folder of the test executable, so it depends on the build tree's layout.
// The path is worked out once, at the first call.
const fs::path& HeadlessPlayer() {
    static const fs::path player =
        fs::path(kestu::ReadExeFolder()) / "../../app/kestu2run-headless";
    return player;
}

RunResult RunHeadless(const fs::path& cwd, const std::vector<std::string>& options,
                      const std::vector<std::string>& systemArgs,
                      const std::vector<std::string>& prefix, bool trace) {
    return RunPlayer(HeadlessPlayer(), cwd, options, systemArgs, prefix, trace);
}

// Builds one shell command: cd, the prefix, the player, its options, "--", the system arguments
// and the redirections. If cd fails the player never starts, and the missing output files read as
// empty.
RunResult RunPlayer(const fs::path& player, const fs::path& cwd,
                    const std::vector<std::string>& options,
                    const std::vector<std::string>& systemArgs,
                    const std::vector<std::string>& prefix, bool trace) {
    const fs::path scratch = fs::temp_directory_path() / ("a1-run-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const fs::path out = scratch / "out", err = scratch / "err", traceFile = scratch / "trace";
    std::string command = "cd " + Quote(cwd.string()) + " && ";
    if (!prefix.empty()) {
        // The shell opens the two redirections as this user, but the player creates the trace file
        // itself, perhaps as another user under the prefix, so the folder must be writable by all.
        fs::permissions(scratch, fs::perms::all);
        for (const std::string& p : prefix) command += Quote(p) + " ";
    }
    command += Quote(player.string());
    if (trace) command += " --trace " + Quote(traceFile.string());
    for (const std::string& o : options) command.append(" ").append(Quote(o));
    command += " --";
    for (const std::string& a : systemArgs) command.append(" ").append(Quote(a));
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    RunResult result;
    const int raw = std::system(command.c_str());
    // This is the shell's status. A player killed by a signal usually shows up as 128 plus the
    // signal number, such as 139 for SIGSEGV, rather than as -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    // Empty when no trace was asked for, as the file then does not exist.
    result.trace = ReadFile(traceFile);
    fs::remove_all(scratch);
    return result;
}

// The steady clock has an arbitrary starting point, so a value only means something next to
// another reading of the same clock.
double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

pid_t StartProcess(std::vector<std::string> args, const std::vector<std::string>& environment,
                   const fs::path& cwd, const fs::path& outFile, const fs::path& errFile) {
    // Made before the fork: the child only calls what is safe there.
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the child has
    // called execve.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables(environment);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit, so it neither flushes stdio buffers copied from the test
        // process nor runs its exit handlers. As in shells, 126 means the setup failed and 127
        // that the program could not be started.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        // Does not search PATH, so the first argument must be a path, and a relative one is
        // resolved in the new folder. It returns only on failure.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Only the parent gets here. The expectation does not stop the test, so callers must still
    // check for -1.
    EXPECT_GT(pid, 0);
    return pid;
}

SentRun RunHeadlessAndSend(const fs::path& cwd, const std::vector<std::string>& options,
                           const std::vector<std::string>& systemArgs, const std::string& wanted,
                           bool onStderr, int afterMs, const std::function<void(pid_t)>& send,
                           const std::vector<std::string>& environment) {
    const fs::path scratch = fs::temp_directory_path() / ("a1-sent-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const fs::path traceFile = scratch / "trace", outFile = scratch / "out",
                   errFile = scratch / "err";
    std::vector<std::string> args = {HeadlessPlayer().string(), "--trace", traceFile.string()};
    // No shell is involved here, so the arguments need no quoting.
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("--");
    args.insert(args.end(), systemArgs.begin(), systemArgs.end());

    SentRun sent;
    const pid_t pid = StartProcess(std::move(args), environment, cwd, outFile, errFile);
    if (pid <= 0) return sent;
    // The trace is written a line at a time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool ended = false;
    // A line of the trace, or any text of stderr.
    std::string line = onStderr ? "" : "\n";
    // For the trace, "ready" is sought as "\nready", which matches only at the start of a line.
    // The newline put before the text read below lets the very first line match too.
    line += wanted;
    while (std::chrono::steady_clock::now() < deadline) {
        // Returns 0 while the player runs. Once it returns the pid the child is reaped, and the
        // flag then prevents a second wait and a send to a pid that is no longer the player's.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::string seen = "\n";  // appended: g++ 12 warns falsely of "\n" + a string
        seen += ReadFile(onStderr ? errFile : traceFile);
        if (seen.find(line) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached with the player unreaped, either because the text appeared or because the wait ran
    // out. If the player ended by itself, send is not called and sentMs stays -1.
    if (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        // Read before the call, so nothing that send causes can carry an earlier time.
        sent.sentMs = SteadyMs();
        send(pid);
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the player did not end after what was sent";
                kill(pid, SIGKILL);
                // Blocks until the killed child is reaped; its status then counts as no normal
                // exit and gives -1.
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The player is a direct child here, so death by a signal gives -1, unlike in RunPlayer, where
    // a shell stands between.
    sent.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    sent.result.out = ReadFile(outFile);
    sent.result.err = ReadFile(errFile);
    sent.result.trace = ReadFile(traceFile);
    fs::remove_all(scratch);
    return sent;
}

// Paths are relative to the folder, so copies of a tree in different places compare equal. Folders
// themselves are not recorded, so an added empty one goes unnoticed.
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).string(), ReadFile(entry.path()));
    }
    // Directory iteration has no fixed order; sorting lets two snapshots be compared directly.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened gives an empty string, the same as an empty file. The polling loop
// relies on this, since it may read before the player has created its trace. Binary mode keeps the
// bytes as they are.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Utf8(const std::string& cp932) {
    return kestu::Cp932ToUtf8Lossy(cp932);
}

}  // namespace apptest
