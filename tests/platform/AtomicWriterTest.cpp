// AtomicWriter: a failure at any step keeps the old file whole and leaves no temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "tests/platform/CoreTestSupport.h"

namespace {

using Step = AtomicWriter::Step;

TEST(AtomicWriter, AFailureAtAnyStepKeepsTheOldFile) {
    const Bytes old{'o', 'l', 'd', 0, 0xFF};
    for (Step step : {Step::Create, Step::Write, Step::Flush, Step::Rename}) {
        TempProject project;
        project.Put("Global.ks", old);
        AtomicWriter::FailNext(step);
        const Bytes payload(1000, 0x5A);
        EXPECT_FALSE(
            AtomicWriter::WriteFile(project.path() + "Global.ks", payload.data(), payload.size()))
            << int(step);
        EXPECT_EQ(project.Get("Global.ks"), old);
        EXPECT_EQ(project.List(), std::vector<std::string>{"Global.ks"});  // no temporary file

        // The same through a data file: Open or Close reports it.
        AtomicWriter::FailNext(step);
        CDataFile f;
        const bool opened = f.Open("Global.ks", true);
        EXPECT_EQ(opened, step != Step::Create);
        f.Write(payload.data(), 1000);
        f.Scramble("key");
        EXPECT_FALSE(opened && f.Close()) << int(step);
        EXPECT_EQ(project.Get("Global.ks"), old);
        EXPECT_EQ(project.List(), std::vector<std::string>{"Global.ks"});

        // The failure was used up: the next write goes through.
        EXPECT_TRUE(AtomicWriter::WriteFile(project.path() + "Global.ks", payload.data(), 1000));
        EXPECT_EQ(project.Get("Global.ks"), payload);
    }
}

TEST(AtomicWriter, ReplacesTheEntryThatMatchesWithoutCase) {
    TempProject project;
    project.Put("CONFIG.DAT", "old");
    CDataFile f;
    ASSERT_TRUE(f.Open("Config.dat", true));
    f.Write("new!", 4);
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(project.List(), std::vector<std::string>{"CONFIG.DAT"});
    EXPECT_EQ(project.Get("CONFIG.DAT"), (Bytes{'n', 'e', 'w', '!'}));
}

TEST(AtomicWriter, KeepsTheOldFilesPermissions) {
    TempProject project;
    project.Put("Local0001.ks", "old");
    const std::string path = project.path() + "Local0001.ks";
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(AtomicWriter::WriteFile(path, "new", 3));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file gets the ordinary mode, not the temporary file's private one.
    const mode_t mask = umask(022);
    ASSERT_TRUE(AtomicWriter::WriteFile(project.path() + "fresh.bmp", "x", 1));
    umask(mask);
    ASSERT_EQ(stat((project.path() + "fresh.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicWriter, AnUncommittedWriterRemovesItsTemporaryFile) {
    TempProject project;
    {
        AtomicWriter w(project.path() + "a.dat");
        ASSERT_TRUE(w.Create());
        ASSERT_TRUE(w.Write("abc", 3));
        EXPECT_EQ(project.List().size(), 1u);  // the temporary file
    }
    EXPECT_TRUE(project.List().empty());
    AtomicWriter w(project.path() + "missing/a.dat");
    EXPECT_FALSE(w.Create());
    EXPECT_FALSE(w.Write("abc", 3));
    EXPECT_FALSE(w.Commit());
}

// The temporary file is named after the target; what a killed write left there, a file or a
// link to somewhere else, is replaced and the place it pointed at is not touched.
TEST(AtomicWriter, TheTemporaryFileIsNamedAfterTheTargetAndReplacesALeftover) {
    TempProject project;
    project.Put("outside.txt", "keep");
    project.Put(".Global.ks.kestu-write", "left by a kill");
    {
        AtomicWriter w(project.path() + "Global.ks");
        ASSERT_TRUE(w.Create());
        ASSERT_TRUE(w.Write("new", 3));
        EXPECT_EQ(project.List(),
                  (std::vector<std::string>{".Global.ks.kestu-write", "outside.txt"}));
        ASSERT_TRUE(w.Commit());
    }
    EXPECT_EQ(project.Get("Global.ks"), (Bytes{'n', 'e', 'w'}));
    ASSERT_EQ(symlink((project.path() + "outside.txt").c_str(),
                      (project.path() + ".Global.ks.kestu-write").c_str()),
              0);
    ASSERT_TRUE(AtomicWriter::WriteFile(project.path() + "Global.ks", "again", 5));
    EXPECT_EQ(project.Get("Global.ks"), (Bytes{'a', 'g', 'a', 'i', 'n'}));
    EXPECT_EQ(project.Get("outside.txt"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(project.List(), (std::vector<std::string>{"Global.ks", "outside.txt"}));
}

// A failure asked for one file waits for that file's writer, whatever the case of its name.
TEST(AtomicWriter, AFailureForANamedFileSkipsTheOthers) {
    TempProject project;
    project.Put("local0001.ks", "old");
    AtomicWriter::FailNext(Step::Rename, "Local0001.ks");
    EXPECT_TRUE(AtomicWriter::WriteFile(project.path() + "Global.ks", "g", 1));
    EXPECT_FALSE(AtomicWriter::WriteFile(project.path() + "local0001.ks", "new", 3));
    EXPECT_EQ(project.Get("local0001.ks"), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(AtomicWriter::WriteFile(project.path() + "local0001.ks", "new", 3));
}

// The stages in order; the old file stands until the rename.
TEST(AtomicWriter, TheStageHookSeesEachStageInOrder) {
    TempProject project;
    project.Put("Config.dat", "old");
    std::vector<std::string> seen;
    AtomicWriter::SetStageHook([&](const std::string& path, AtomicWriter::Stage stage) {
        const Bytes now = project.Get("Config.dat");
        seen.push_back(path.substr(project.path().size()) + " " + AtomicWriter::StageName(stage) +
                       " " + std::string(now.begin(), now.end()));
    });
    const bool written = AtomicWriter::WriteFile(project.path() + "Config.dat", "new", 3);
    AtomicWriter::SetStageHook(nullptr);
    ASSERT_TRUE(written);
    EXPECT_EQ(seen, (std::vector<std::string>{"Config.dat created old", "Config.dat written old",
                                              "Config.dat synced old", "Config.dat renamed new"}));
}

}  // namespace
