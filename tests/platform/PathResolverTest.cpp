// PathResolver: separators, case, Shift-JIS and UTF-8 names, and confinement to the project.
#include <gtest/gtest.h>

#include "platform/PathResolver.h"
#include "tests/platform/CoreTestSupport.h"

namespace {

// "表示.bmp" in Shift-JIS: 表 is 0x95 0x5C, its trail byte the backslash code.
constexpr char kHyoujiSjis[] = "\x95\x5c\x8e\xa6.bmp";
constexpr char kHyoujiUtf8[] = "表示.bmp";

// Turns a miss into "-", so one string comparison covers both outcomes and a failure prints the
// path that was found.
std::string Found(const char* path) {
    std::optional<std::string> p = GetPathResolver().Find(path);
    return p ? *p : std::string("-");
}

TEST(PathResolver, MatchesEachComponentWithoutCaseAcrossBothSeparators) {
    TempProject project;
    project.MakeFolder("data");
    project.Put("data/script.DAT", "x");
    // path() ends in a separator, so expected paths are built by plain joining.
    const std::string root = project.path();
    EXPECT_EQ(Found("DATA\\Script.dat"), root + "data/script.DAT");
    EXPECT_EQ(Found("data/SCRIPT.dat"), root + "data/script.DAT");
    EXPECT_EQ(Found(".\\data\\\\script.dat"), root + "data/script.DAT");  // "." and "\\"
    // A name must match to its full length: "Script.da" is only the start of script.DAT.
    EXPECT_EQ(Found("DATA\\Script.da"), "-");
    EXPECT_EQ(Found("DATA\\Script.dat\\x"), "-");  // a file is no folder
}

TEST(PathResolver, FindsShiftJisNamesStoredAsUtf8OrAsRawBytes) {
    {
        TempProject project;
        project.Put(kHyoujiUtf8, "u");
        EXPECT_EQ(Found(kHyoujiSjis), project.path() + kHyoujiUtf8);
    }
    {
        TempProject project;
        project.Put(kHyoujiSjis, "s");  // a raw CP932 name on disk
        EXPECT_EQ(Found(kHyoujiSjis), project.path() + kHyoujiSjis);
    }
    {
        TempProject project;
        project.Put("\xef\xbc\xa1.txt", "u");  // "Ａ.txt" in UTF-8; full-width letters fold
        EXPECT_EQ(Found("\x82\x81.TXT"), project.path() + "\xef\xbc\xa1.txt");  // "ａ.TXT"
    }
}

// In 95 5C 5C 83 5C only the second 5C is a separator. The first and the last are trail bytes that
// belong to the characters begun by 95 and 83.
TEST(PathResolver, TrailByte5CNeverSplitsAName) {
    TempProject project;
    project.MakeFolder("表");
    project.Put("表/ソ.txt", "x");
    // "表\ソ.txt": both 表 (95 5C) and ソ (83 5C) end in the backslash code.
    EXPECT_EQ(Found("\x95\x5c\\\x83\x5c.txt"), project.path() + "表/ソ.txt");
    EXPECT_EQ(Found("\x95\x5c/\x83\x5c.txt"), project.path() + "表/ソ.txt");
    EXPECT_EQ(Found("\x95"), "-");  // a lead byte at the end
    // The folder 表 matches, but the next component is a lone lead byte, so the whole path fails.
    EXPECT_EQ(Found("\x95\x5c\\\x83"), "-");
}

// Needs a file system that tells case apart, since Data and DATA must exist side by side.
TEST(PathResolver, ExactNameWinsOverACaseFoldedOne) {
    TempProject project;
    project.MakeFolder("Data");
    project.MakeFolder("DATA");
    project.Put("Data/a.txt", "1");
    project.Put("DATA/a.txt", "2");
    EXPECT_EQ(Found("Data\\a.txt"), project.path() + "Data/a.txt");
    EXPECT_EQ(Found("DATA\\a.txt"), project.path() + "DATA/a.txt");
    // Neither folder is spelled "data", so both match only by folding. "DATA" is the smaller
    // because 'A' (0x41) sorts before 'a' (0x61).
    EXPECT_EQ(Found("data\\a.txt"), project.path() + "DATA/a.txt");  // the smallest name
}

TEST(PathResolver, PathsNeverLeaveTheProjectFolder) {
    TempProject project;
    project.MakeFolder("DATA");
    project.Put("x.bmp", "x");
    project.Put("DATA/y.bmp", "y");
    PathResolver& paths = GetPathResolver();
    // Relative rows below start from DATA, so one ".." reaches the project folder, where x.bmp is,
    // and two would leave it.
    ASSERT_TRUE(paths.ChangeDirectory("DATA"));
    struct Case {
        std::string path;
        bool found;
    } cases[] = {
        {"..\\x.bmp", true},
        {"y.bmp", true},
        {"..\\DATA\\..\\x.bmp", true},
        {"..\\..\\x.bmp", false},
        {"..\\..\\..\\etc\\passwd", false},
        {"/x.bmp", false},
        {"\\x.bmp", false},
        {"C:\\x.bmp", false},
        {"c:x.bmp", false},
        {"\\\\srv\\x.bmp", false},
        {"//srv/x.bmp", false},
        {"", false},
        {std::string(256, 'a'), false},
        {"..\\" + std::string(300, 'b') + "\\..\\x.bmp", false},
        {std::string(2000, '.') + "x", false},
        // A lead byte takes the '/' after it into its name: never a host folder step.
        {"\x8c/..", false},
        {"\x8c/../../x.bmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths.Find(c.path.c_str()).has_value(), c.found) << c.path.substr(0, 40);
        // Each accepted row names an existing file, and Place must take it as Find does; the
        // refused forms are refused by both.
        EXPECT_EQ(paths.Place(c.path.c_str()).has_value(), c.found) << c.path.substr(0, 40);
    }
    // The two literals join to "..\..". The first step alone would be allowed, the second leaves
    // the project.
    EXPECT_FALSE(
        paths.ChangeDirectory(".."
                              "\\.."));
    // A refused change must not stop halfway: after the valid first ".." the current folder is
    // still DATA, not the project folder.
    EXPECT_EQ(paths.GetCurrentFolder(), project.path() + "DATA/");  // unchanged
    // y.bmp exists in DATA, but a file cannot become the current folder.
    EXPECT_FALSE(paths.ChangeDirectory("y.bmp"));
    EXPECT_TRUE(paths.ChangeDirectory(".."));
    EXPECT_EQ(paths.GetCurrentFolder(), project.path());
    ASSERT_TRUE(paths.ChangeDirectory("data"));
    paths.EnterProjectFolder();
    EXPECT_EQ(paths.GetCurrentFolder(), project.path());
}

TEST(PathResolver, PlaceNamesANewFileInUtf8InsideAnExistingFolder) {
    TempProject project;
    project.MakeFolder("Save");
    PathResolver& paths = GetPathResolver();
    // The folder part takes its spelling from the disk (Save), while the new file's own name is
    // kept as given.
    EXPECT_EQ(paths.Place("save\\Local0001.ks").value_or("-"),
              project.path() + "Save/Local0001.ks");
    EXPECT_EQ(paths.Place(kHyoujiSjis).value_or("-"), project.path() + kHyoujiUtf8);
    // Place does not create a missing folder; it gives no path.
    EXPECT_FALSE(paths.Place("NoSuch\\a.ks").has_value());
    EXPECT_FALSE(paths.Place("..").has_value());
    // "." names the folder itself, which leaves no file name to place.
    EXPECT_FALSE(paths.Place(".").has_value());
}

}  // namespace
