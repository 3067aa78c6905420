// The project writer: descriptions from code and from JSON, read back through the player's own
// data-file code, and the faults that must stop it before anything is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "tools/pack/FilesSection.h"
#include "tools/pack/Output.h"
#include "tools/pack/Project.h"
#include "tools/pack/TempFolder.h"

namespace fs = std::filesystem;
using namespace kestu::pack;

namespace {

// "鍵" (key) in CP932.
const std::string kKey = "\x8C\xAE";

// The step of 7 is odd, so the low byte runs through all 256 values before it repeats: the pattern
// starts 3, 10, 17 and wraps at i = 37, where 262 becomes 6. A lost, moved or swapped byte
// therefore shows up in a comparison.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// Reads a project file as the player does: through the resolver and CDataFile, unwrapping the
// envelope when a key is given. False when the file is missing or the envelope refuses it.
bool ReadBack(const fs::path& project, const std::string& path, std::vector<uint8_t>& out,
              const char* key = nullptr) {
    // The resolver is shared state, and this call leaves it pointing at the project just read. A
    // test that checks the resolver's folder must do so before its first call here.
    GetPathResolver().SetProjectFolder(project.string());
    CDataFile file;
    if (!file.Open(path.c_str(), false)) return false;
    // Unwrapping comes before the size is asked for, because the size wanted is that of the
    // payload: a 1000-byte payload reads back as 1000 although its file on disk has another size.
    if (key && !file.Unscramble(key)) return false;
    // The caller's buffer takes exactly the size of this file, so one vector can serve several
    // reads. If opening or unwrapping fails, it still holds the bytes of the read before.
    out.resize(file.GetSize());
    // An empty file succeeds without a read, since data() of an empty vector may be null.
    if (!out.empty() && !file.Read(out.data(), uint32_t(out.size()))) return false;
    return file.Close();
}

// A file that cannot be opened gives an empty string, because the stream iterator is at its end
// from the start. Binary mode keeps every byte as stored.
std::string ReadHostFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Missing parent folders are made first, and an existing file is truncated. The temporary stream
// closes at the end of its statement, so the bytes are on disk when the function returns.
void WriteHostFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Every entry below `folder`, as relative paths, sorted: shows that nothing else was left.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // The iterator gives entries in no fixed order, so lists can only be compared after sorting.
    // The sort is by byte, which puts capitals first: "game/MAP" comes before "game/data".
    std::sort(names.begin(), names.end());
    return names;
}

// Each line, the last one too, ends in a line break, and an empty list gives an empty text.
// Comparisons with the whole result must include that final break.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

// Crosses plain and enveloped files with full and empty payloads, since an empty payload must
// still yield a file that opens.
TEST(ProjectWriter, PlainAndEnvelopedFilesReadBackThroughDataFile) {
    TempFolder temp;
    Project project;
    // The section belongs to the project and is held by reference. Files added to a copy would not
    // take part in the write.
    auto& files = project.Get<FilesSection>();
    files.Add("Config.dat", Pattern(40));
    files.AddEnveloped("DATA/Script.dat", kKey, Pattern(1000));
    files.AddEnveloped("DATA/Empty.dat", kKey, {});
    files.Add("SOUND/Silence.wav", {});

    // The caller's resolver state survives the write.
    GetPathResolver().SetProjectFolder((temp.Path() / "elsewhere").string());
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(temp.Path() / "game", errors)) << Joined(errors);
    // This must run before the first ReadBack, which moves the resolver to another folder. The
    // resolver hands the folder back with a slash at its end, hence the added "/".
    EXPECT_EQ(GetPathResolver().GetProjectFolder(), (temp.Path() / "elsewhere").string() + "/");

    const fs::path game = temp.Path() / "game";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBack(game, "Config.dat", bytes));
    EXPECT_EQ(bytes, Pattern(40));
    ASSERT_TRUE(ReadBack(game, "DATA\\Script.dat", bytes, kKey.c_str()));
    EXPECT_EQ(bytes, Pattern(1000));
    ASSERT_TRUE(ReadBack(game, "DATA\\Empty.dat", bytes, kKey.c_str()));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(ReadBack(game, "SOUND\\Silence.wav", bytes));
    EXPECT_TRUE(bytes.empty());

    // Enveloped for real: not the payload in the clear, and only this key opens it.
    EXPECT_NE(fs::file_size(game / "DATA/Script.dat"), 1000u);
    // A wrong key has to be refused outright instead of yielding garbled bytes. ReadBack then
    // returns before it touches the buffer.
    EXPECT_FALSE(ReadBack(game, "DATA\\Script.dat", bytes, "another key"));
    // The list covers the whole temporary folder, not just the game, so a leftover work file
    // beside the target would fail the test too. "elsewhere" was only named to the resolver and
    // must not have been created.
    EXPECT_EQ(
        Listing(temp.Path()),
        (std::vector<std::string>{"game", "game/Config.dat", "game/DATA", "game/DATA/Empty.dat",
                                  "game/DATA/Script.dat", "game/SOUND", "game/SOUND/Silence.wav"}));
}

TEST(ProjectWriter, JsonPayloadsTextHexAndFile) {
    TempFolder temp;
    // The length 6 is needed because the first byte is NUL: built from the bare literal, the
    // string would be empty.
    WriteHostFile(temp.Path() / "src/tone.bin", std::string("\x00\xFFtone", 6));
    // In a raw literal the backslashes reach the JSON parser untouched. There "\\~" becomes one
    // backslash and a tilde, and "\t" in the hex text becomes a real tab, so the hex reader has to
    // accept tabs as well as spaces, and digits of either case.
    const std::string description = R"({
        "files": [
            { "path": "DATA/表示.txt", "text": "こんにちは\\~" },
            { "path": "DATA\\Secret.dat", "key": "鍵", "hex": "00 01 fe\tFF 7f" },
            { "path": "SOUND/Tone.wav", "file": "src/tone.bin" },
            { "path": "Blank.txt", "text": "" }
        ]
    })";
    // The description sits beside "src", and the test never changes the working directory, so
    // "src/tone.bin" is found only if it is resolved against the description's own folder.
    WriteHostFile(temp.Path() / "game.json", description);

    std::vector<std::string> errors;
    ASSERT_TRUE(PackDescription(temp.Path() / "game.json", temp.Path() / "out", errors))
        << Joined(errors);
    const fs::path out = temp.Path() / "out";
    std::vector<uint8_t> bytes;
    // "表" ends in 0x5C: the player's CP932 name still finds the UTF-8 file on disk.
    ASSERT_TRUE(ReadBack(out, "data\\\x95\x5C\x8E\xA6.TXT", bytes));
    // こんにちは in CP932; '\' and '~' keep their ASCII bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\\~");
    // The description gives the key in UTF-8, yet the file opens with the CP932 bytes of kKey. The
    // writer must therefore convert the key before it wraps the payload.
    ASSERT_TRUE(ReadBack(out, "DATA\\Secret.dat", bytes, kKey.c_str()));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x01, 0xFE, 0xFF, 0x7F}));
    ASSERT_TRUE(ReadBack(out, "SOUND\\Tone.wav", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("\x00\xFFtone", 6));
    ASSERT_TRUE(ReadBack(out, "Blank.txt", bytes));
    EXPECT_TRUE(bytes.empty());
}

// Each description has one fault; the message must name the JSON path of the value at fault,
// and nothing may be written.
TEST(ProjectWriter, BadDescriptionsNameThePathAndWriteNothing) {
    struct Case {
        const char* description;
        const char* message;  // a part of the one message expected
    };
    // List indexes and hex positions count from 0: in "00 1" the lone digit is character 3, after
    // two digits and a space. The third case is an ordinary literal because it needs a real 0xFF
    // byte, which a raw literal would spell out as four characters. The emoji key is valid JSON
    // and fails only in the conversion to CP932.
    const Case cases[] = {
        {R"({"files": [ {"path": "a", "text": "x"} )", "malformed JSON"},
        {R"({"files": [] } trailing)", "malformed JSON"},
        {"{\"files\": [{\"path\": \"a\", \"text\": \"\xFF\"}]}", "malformed JSON"},
        {R"([])", "(description): must be an object"},
        {R"({"sound": []})", "sound: unknown section (known: "},
        {R"({"files": {}})", "files: must be a list"},
        {R"({"files": [7]})", "files[0]: must be an object"},
        {R"({"files": [{"path": "a", "text": "x", "colour": 1}]})",
         "files[0].colour: unknown field"},
        {R"({"files": [{"path": "a", "text": "x"}, {"path": "b", "text": "y"},
                       {"path": "c", "key": "\ud83d\ude00", "text": "z"}]})",
         "files[2].key: holds a character that Shift-JIS (CP932) cannot hold"},
        {R"({"files": [{"path": "a", "text": "♫"}]})", "files[0].text: holds a character"},
        {R"({"files": [{"path": "a", "key": "k\u0000", "text": "x"}]})",
         "files[0].key: must not hold a NUL"},
        {R"({"files": [{"text": "x"}]})", "files[0].path: missing"},
        {R"({"files": [{"path": 3, "text": "x"}]})", "files[0].path: must be a text"},
        {R"({"files": [{"path": "", "text": "x"}]})", "files[0].path: is empty"},
        {R"({"files": [{"path": "../x", "text": "x"}]})", "files[0].path: must not hold \".\""},
        {R"({"files": [{"path": "DATA/../../x", "text": "x"}]})", "files[0].path: must not hold"},
        {R"({"files": [{"path": "/etc/x", "text": "x"}]})", "files[0].path: must be relative"},
        {R"({"files": [{"path": "\\\\srv\\x", "text": "x"}]})", "files[0].path: must be relative"},
        {R"({"files": [{"path": "C:\\x", "text": "x"}]})", "files[0].path: must not hold ':'"},
        {R"({"files": [{"path": "DATA//x", "text": "x"}]})", "files[0].path: has an empty"},
        {R"({"files": [{"path": "DATA/", "text": "x"}]})", "files[0].path: has an empty"},
        {R"({"files": [{"path": "a\tb", "text": "x"}]})", "files[0].path: holds a control"},
        {R"({"files": [{"path": "♫.txt", "text": "x"}]})", "files[0].path: holds a character"},
        {R"({"files": [{"path": "DATA/A.txt", "text": "x"}, {"path": "data\\a.TXT", "text": "y"}]})",
         "files[1].path: names the same file as files[0].path"},
        {R"({"files": [{"path": "a"}]})", "files[0]: needs a payload"},
        {R"({"files": [{"path": "a", "text": "x", "hex": "00"}]})", "files[0]: has more than one"},
        {R"({"files": [{"path": "a", "text": 5}]})", "files[0].text: must be a text"},
        {R"({"files": [{"path": "a", "hex": "0g"}]})", "files[0].hex: character 0 starts a byte"},
        {R"({"files": [{"path": "a", "hex": "00 1"}]})", "files[0].hex: character 3 starts"},
        {R"({"files": [{"path": "a", "hex": "x0"}]})", "files[0].hex: character 0 is not a hex"},
        {R"({"files": [{"path": "a", "file": "no-such-file.bin"}]})", "files[0].file: cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // A fresh folder for each case keeps the files of one case out of the listing of the next.
        TempFolder temp;
        WriteHostFile(temp.Path() / "d.json", c.description);
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        // One fault must give one message, with no follow-up errors. The assertion also guards the
        // next line, since errors[0] does not exist when the list is empty.
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        // Only the description may remain: even an empty "out" folder would fail here.
        EXPECT_EQ(Listing(temp.Path()), std::vector<std::string>{"d.json"});
    }
}

TEST(ProjectWriter, EveryFaultOfADescriptionIsReported) {
    Checker check;
    Project project;
    EXPECT_FALSE(ParseDescription(R"({
        "files": [ {"path": "../a", "text": "x"}, {"path": "b", "text": "y", "size": 1} ],
        "music": 1
    })",
                                  project, check));
    // Three faults, three messages: the bad path, the unknown "size" and the unknown "music".
    // Parsing must go on after each fault, and none may be counted twice.
    EXPECT_EQ(check.Errors().size(), 3u) << Joined(check.Errors());
    EXPECT_NE(Joined(check.Errors()).find("files[0].path:"), std::string::npos);
    EXPECT_NE(Joined(check.Errors()).find("files[1].size: unknown field"), std::string::npos);
    EXPECT_NE(Joined(check.Errors()).find("music: unknown section"), std::string::npos);
}

// Descriptions made in code are checked when written: faults there stop the whole project.
TEST(ProjectWriter, FaultsWhileWritingLeaveNothingBehind) {
    struct Case {
        const char* name;
        void (*fill)(FilesSection&);
        AtomicWriter::Step inject;
        const char* message;
    };
    // The first three cases fail through their data alone. The key with a NUL is built with an
    // explicit length of 3, as the literal would otherwise end at "a". The last two hold valid
    // data and fail only through the injected step.
    const Case cases[] = {
        {"same name without case",
         [](FilesSection& f) {
             f.Add("Main.ks2", Bytes("a"));
             f.Add("MAIN.KS2", Bytes("b"));
         },
         AtomicWriter::Step::None, "\"MAIN.KS2\" is written twice"},
        {"way out of the folder",
         [](FilesSection& f) {
             // A valid file comes first, so the case also shows that a later fault keeps earlier
             // files from being left behind.
             f.Add("ok.txt", Bytes("a"));
             f.Add("../escape.txt", Bytes("b"));
         },
         AtomicWriter::Step::None, "\"../escape.txt\" must not hold"},
        {"file where a folder goes",
         [](FilesSection& f) {
             // "DATA" is claimed as a file before the second entry needs it as a folder. Both
             // names are fine by themselves; only together do they clash.
             f.Add("DATA", Bytes("a"));
             f.Add("DATA/x.txt", Bytes("b"));
         },
         AtomicWriter::Step::None, "\"DATA/x.txt\" cannot make the folder"},
        {"key with a NUL",
         [](FilesSection& f) { f.AddEnveloped("k.dat", std::string("a\0b", 3), {}); },
         AtomicWriter::Step::None, "NUL"},
        {"refused write", [](FilesSection& f) { f.AddEnveloped("k.dat", kKey, Pattern(10)); },
         AtomicWriter::Step::Write, "\"k.dat\" could not be written"},
        {"refused rename", [](FilesSection& f) { f.Add("k.dat", Pattern(10)); },
         AtomicWriter::Step::Rename, "\"k.dat\" could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        Project project;
        c.fill(project.Get<FilesSection>());
        // The injected failure is static state of AtomicWriter, not part of the project, so it is
        // armed just before the write and set back to None straight after. Otherwise a failure
        // that was not used up could strike a later write.
        AtomicWriter::FailNext(c.inject);
        std::vector<std::string> errors;
        // Folders made on the way to the target go again too.
        EXPECT_FALSE(project.Write(temp.Path() / "new/games/game", errors));
        AtomicWriter::FailNext(AtomicWriter::Step::None);
        EXPECT_NE(Joined(errors).find(c.message), std::string::npos) << Joined(errors);
        // The target lies three new folders deep, so "new", "games" and "game" must all be gone
        // for the list to be empty.
        EXPECT_TRUE(Listing(temp.Path()).empty()) << Joined(Listing(temp.Path()));
    }
}

// Writing over an existing project replaces its files where the player would find them (without
// case) and keeps everything else, such as the player's own settings and saves.
TEST(ProjectWriter, WritingIntoAnExistingFolderReplacesMatchingFiles) {
    TempFolder temp;
    const fs::path game = temp.Path() / "game";
    // The existing names differ in case from those added below. "DATA/Script.dat" must land in
    // "data/script.DAT" and keep that spelling, and "DATA/Added.txt" must join the existing "data"
    // folder. "MAP" has no match and is created as written.
    WriteHostFile(game / "data/script.DAT", "old");
    WriteHostFile(game / "Config.dat", "settings");
    Project project;
    project.Get<FilesSection>().Add("DATA/Script.dat", Bytes("new"));
    project.Get<FilesSection>().Add("DATA/Added.txt", Bytes("added"));
    project.Get<FilesSection>().Add("MAP/Town.map", Bytes("map"));
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(game, errors)) << Joined(errors);
    EXPECT_EQ(ReadHostFile(game / "data/script.DAT"), "new");
    EXPECT_EQ(ReadHostFile(game / "data/Added.txt"), "added");
    EXPECT_EQ(ReadHostFile(game / "Config.dat"), "settings");
    EXPECT_EQ(
        Listing(temp.Path()),
        (std::vector<std::string>{"game", "game/Config.dat", "game/MAP", "game/MAP/Town.map",
                                  "game/data", "game/data/Added.txt", "game/data/script.DAT"}));

    // A fault leaves the existing project as it was.
    Project bad;
    // The first entry alone would be a valid replacement. The second names the same file without
    // case, so the old text "new" must survive both.
    bad.Get<FilesSection>().Add("DATA/Script.dat", Bytes("newer"));
    bad.Get<FilesSection>().Add("data/SCRIPT.dat", Bytes("twice"));
    EXPECT_FALSE(bad.Write(game, errors));
    EXPECT_EQ(ReadHostFile(game / "data/script.DAT"), "new");
    // Four files and three folders, as in the full list above.
    EXPECT_EQ(Listing(temp.Path()).size(), 7u);
}

// The field reader other sections build on.
TEST(ProjectWriter, FieldReaderChecksTypesAndRanges) {
    struct Case {
        const char* json;
        bool good;
        int32_t value;
        const char* message;
    };
    // Both bounds are inclusive: -5 and 100 pass, -6 and 101 do not. 18446744073709551615 is 2^64
    // - 1, which would turn into -1 if cut to 32 bits and so slip into the range; it must be
    // judged before it is narrowed. 3.0 counts as whole, while the text "7" is not converted.
    const Case cases[] = {
        {R"({"n": 12})", true, 12, ""},
        {R"({"n": -5})", true, -5, ""},
        {R"({"n": 3.0})", true, 3, ""},
        {R"({"n": 100})", true, 100, ""},
        {R"({"n": 101})", false, 0, "x.n: must be from -5 to 100"},
        {R"({"n": -6})", false, 0, "x.n: must be from -5 to 100"},
        {R"({"n": 18446744073709551615})", false, 0, "x.n: must be from"},
        {R"({"n": 2.5})", false, 0, "x.n: must be a whole number"},
        {R"({"n": "7"})", false, 0, "x.n: must be a whole number"},
        {R"({})", false, 0, "x.n: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Checker check;
        const Json value = Json::parse(c.json);
        int32_t n = 0;
        {
            // The block ends the reader's life before the checker is examined, so anything
            // reported up to its destruction is counted. The path "x" is the prefix that makes the
            // messages begin with "x.n".
            Fields fields(value, JsonPath("x"), check);
            EXPECT_EQ(fields.Int("n", n, -5, 100, Need::Required), c.good);
        }
        // In the failing cases the expected value is the 0 that n started with: a refused field
        // leaves the caller's variable alone.
        EXPECT_EQ(n, c.value);
        EXPECT_EQ(check.HasErrors(), !c.good);
        if (!c.good) {
            EXPECT_NE(Joined(check.Errors()).find(c.message), std::string::npos);
        }
    }

    Checker check;
    const Json value = Json::parse(R"({"on": true, "f": 0.5, "bad": 1})");
    bool on = false;
    double f = 0;
    {
        Fields fields(value, JsonPath("y"), check);
        EXPECT_TRUE(fields.Bool("on", on));
        EXPECT_TRUE(fields.Number("f", f));
        // "bad" holds the number 1, which is not taken for true. Reading it into the same variable
        // shows that a refusal leaves the earlier true in place.
        EXPECT_FALSE(fields.Bool("bad", on));
        // A missing field that is not marked as required returns false without a message and keeps
        // f at 0.5. The exact text compared below would show any message added here.
        EXPECT_FALSE(fields.Number("absent", f));
    }
    EXPECT_TRUE(on);
    EXPECT_EQ(f, 0.5);
    EXPECT_EQ(Joined(check.Errors()), "y.bad: must be true or false\n");
}

#ifdef KESTU2PACK_PATH
namespace {

// Runs kestu2pack with the arguments; its exit status, and its stderr in `output`.
int RunPack(const std::vector<std::string>& args, const fs::path& errFile, std::string& output) {
    // The first entry is the program itself, by convention. The array only borrows the strings in
    // args, which outlive the call, and the casts are needed because posix_spawn takes non-const
    // pointers though it does not change the texts.
    std::vector<char*> argv{const_cast<char*>(KESTU2PACK_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child goes to the file, which is truncated on each run, so the output
    // holds the messages of the latest run only.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KESTU2PACK_PATH, &actions, nullptr, argv.data(), environ);
    // The actions are needed only during the spawn call. Releasing them before the result is
    // tested covers the failure path as well.
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno. The -1 cannot be mistaken for
    // an exit status, which lies between 0 and 255; output is left unchanged.
    if (spawned != 0) return -1;
    int status = 0;
    // The file is complete only once the child has ended, so the wait must come before the read.
    // It also keeps the child from staying behind as a zombie.
    waitpid(pid, &status, 0);
    output = ReadHostFile(errFile);
    // A child ended by a signal has no exit status and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ProjectWriter, CommandExitsNonZeroAndWritesNothingOnAFault) {
    TempFolder temp;
    const fs::path err = temp.Path() / "stderr.txt";
    std::string output;
    WriteHostFile(temp.Path() / "good.json",
                  R"({"files": [{"path": "DATA/Key.dat", "key": "鍵", "text": "payload"}]})");
    WriteHostFile(
        temp.Path() / "bad.json",
        R"({"files": [{"path": "a", "text": "x"}, {"path": "b", "key": 1, "text": "y"}]})");

    EXPECT_EQ(
        RunPack({(temp.Path() / "bad.json").string(), (temp.Path() / "bad").string()}, err, output),
        1);
    EXPECT_NE(output.find("files[1].key: must be a text"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(temp.Path() / "bad"));
    // Without a target argument the command must fail as well. Here and for the missing
    // description only a non-zero status is required, not a particular one.
    EXPECT_NE(RunPack({(temp.Path() / "bad.json").string()}, err, output), 0);
    EXPECT_NE(RunPack({(temp.Path() / "missing.json").string(), (temp.Path() / "bad").string()},
                      err, output),
              0);
    EXPECT_FALSE(fs::exists(temp.Path() / "bad"));

    // An assertion, since reading back makes no sense if nothing was written. The output is added
    // to the message only after the run has filled it.
    ASSERT_EQ(RunPack({(temp.Path() / "good.json").string(), (temp.Path() / "good").string()}, err,
                      output),
              0)
        << output;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBack(temp.Path() / "good", "DATA\\Key.dat", bytes, kKey.c_str()));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "payload");
}
#endif
