// AtomicWriter: replaces a file by writing a temporary beside it and renaming it over the old one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// A crash or a full disk never destroys the previous file: the new bytes go to a temporary
// file in the same folder, are flushed, and only Commit renames it over the target. An
// uncommitted writer removes its temporary file. The temporary file is named after the target
// (".<name>.kestu-write"), so a kill leaves at most one per file, which the next write of that
// file replaces.
class AtomicWriter {
public:
    explicit AtomicWriter(std::string hostPath);
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    bool Create();  // makes the temporary file
    bool Write(const void* data, size_t n);
    bool Commit();   // flush, rename over the target; false leaves the old file as it was
    void Abandon();  // removes the temporary file

    const std::string& GetPath() const { return path; }

    // Writes a whole file in one go.
    static bool WriteFile(const std::string& hostPath, const void* data, size_t n);

    // Test support: make the next writer of the file named `name` (any file when empty) fail
    // at the given step.
    enum class Step { None, Create, Write, Flush, Rename };
    static void FailNext(Step step, std::string name = {});

    // Test support: a hook told each stage a writer reaches, with the target's path.
    enum class Stage { Created, Written, Synced, Renamed };
    using StageHook = std::function<void(const std::string& path, Stage stage)>;
    static void SetStageHook(StageHook hook);
    static const char* StageName(Stage stage);

private:
    std::string path;
    std::string tempPath;
    int fd = -1;
    bool failed = false;
};
