// Variable sections of save files: exact bytes, round trips of every type, misfits, cut files.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/SavedVariables.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/TypeHandler.h"
#include "script/runtime/Variable.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Writes the lowest byte first whatever the byte order of the host, so 9 becomes 09 00 00 00.
void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// The stored form of a name or string: a 4-byte length that leaves out the terminator, the bytes,
// then one zero byte. "Map" takes 4 + 3 + 1 = 8 bytes, and an empty string still takes 5.
void Str(Bytes& b, const std::string& s) {
    U32(b, uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// Copies the bytes as they lie in host memory, so an expected double follows the byte order of the
// host, unlike U32.
void Raw(Bytes& b, const void* p, size_t n) {
    const auto* q = static_cast<const uint8_t*>(p);
    b.insert(b.end(), q, q + n);
}

// One source of a test tree: "Folder/Name.txt" or "Name.txt" at the root, and its text. An
// entry "Folder/" with an empty text makes a folder without sources.
struct Entry {
    std::string path;
    std::string text;
};

class SavedVariablesTest : public ModuleTest {
protected:
    kestu::HeadlessHost host;
    // Built from host, so it must stay declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    kestu::ScopedHost scoped{host};
    fs::path folder;

    std::vector<StubBuiltIn> BuiltIns() const override { return {}; }

    // Script memory is reset before the base fixture makes its module. mkdtemp overwrites the X
    // characters in place, which is why the name is a writable array. The project folder is what
    // lets the bare file names given to CDataFile::Open land in this test's own directory.
    void SetUp() override {
        g_scriptMemory.Reset();
        ModuleTest::SetUp();
        char name[] = "/tmp/script_saves_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        GetPathResolver().SetProjectFolder(folder.string() + "/");
    }
    // Takes things down in the reverse of their dependence: call frames and variables go while the
    // module and script memory still exist, then the module, then the memory, and the files last.
    void TearDown() override {
        DeleteCallFrames();
        module->FreeVariables();
        ModuleTest::TearDown();
        g_scriptMemory.Reset();
        fs::remove_all(folder);
    }

    // A new module with the root folder `root` and the entries in order, compiled, checked
    // and with its variables made.
    void Build(const std::vector<Entry>& entries, const char* root = "Script") {
        // A test may build several trees, so the frames and variables of the previous one are
        // released before Reset lets go of the module that owns them.
        DeleteCallFrames();
        module->FreeVariables();
        Reset();
        module->root->name = CString(root);
        for (const Entry& e : entries) {
            // Splits at the first slash only, so folders are one level deep: "Map/Town.txt" gives
            // folder "Map" and source "Town.txt", while "Map/" leaves an empty source name and
            // adds just the folder.
            const size_t slash = e.path.find('/');
            CScriptFolder* at = module->root;
            std::string name = e.path;
            if (slash != std::string::npos) {
                const std::string sub = e.path.substr(0, slash);
                at = nullptr;
                // Looks for the folder among those already made, so that "Map/Town.txt" and
                // "Map/Inn.txt" share one folder instead of making two of the same name.
                for (CRecord* f = module->root->firstFolder; f != nullptr; f = f->next) {
                    if (static_cast<CScriptFolder*>(f)->name == CString(sub.c_str()))
                        at = static_cast<CScriptFolder*>(f);
                }
                if (at == nullptr) at = module->root->AddFolder(sub.c_str());
                name = e.path.substr(slash + 1);
            }
            if (!name.empty()) AddSource(e.text, name.c_str(), at);
        }
        // Compile errors do not stop the build here; a test that depends on clean scripts compares
        // Codes() with the empty string afterwards.
        CompileScriptTree(*module, &log);
        module->InitVariables();
    }
    // Puts the variables back to their initial values without compiling again. Tests call it
    // between Save and Load so that a value seen after loading can only have come from the bytes.
    void Restart() {
        module->FreeVariables();
        module->InitVariables();
    }

    // Goes through a real file and reads it back with a plain stream, so the bytes are checked
    // independently of CDataFile's own reading. The file is closed first so that everything
    // written has reached it. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    Bytes Save(StorageClass c) {
        CDataFile file;
        EXPECT_TRUE(file.Open("section.bin", true));
        module->SaveVariables(file, c);
        EXPECT_TRUE(file.Close());
        std::ifstream in(folder / "section.bin", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Reads from memory, so a test can pass bytes it has cut or altered. An exception from
    // LoadVariables passes through to the caller's EXPECT_THROW.
    void Load(const Bytes& bytes, StorageClass c) {
        CDataFile file;
        file.OpenMemory(bytes);
        module->LoadVariables(file, c);
    }

    // A global, else a file static of any source.
    CVariable* Var(const char* name) const {
        const CString key(name);
        if (CVariable* v = module->FindVariable(key)) return v;
        std::vector<CSourceTreeFolder*> folders{module->root};
        while (!folders.empty()) {
            CSourceTreeFolder* f = folders.back();
            folders.pop_back();
            for (CRecord* s = f->firstSource; s != nullptr; s = s->next) {
                if (CVariable* v = static_cast<CScriptSource*>(s)->FindFileStatic(key)) return v;
            }
            for (CRecord* sub = f->firstFolder; sub != nullptr; sub = sub->next) {
                folders.push_back(static_cast<CSourceTreeFolder*>(sub));
            }
        }
        ADD_FAILURE() << "no variable " << name;
        return nullptr;
    }
    template <class T>
    T Get(const char* name, int i = 0) const {
        const CVariable* v = Var(name);
        return g_scriptMemory.LoadUnchecked<T>(
            ScriptAddr{ToOffset(v->CellAddress()) + uint32_t(i) * uint32_t(sizeof(T))});
    }
    // Array elements lie kCellSize apart whatever the length of their texts, so the index is
    // scaled by the cell and not by the string.
    std::string Text(const char* name, int i = 0) const {
        const CVariable* v = Var(name);
        CString value;
        StringCell::Load(
            ScriptAddr{ToOffset(v->CellAddress()) + uint32_t(i) * StringCell::kCellSize}, value);
        return value.text;
    }
    // A failed ASSERT leaves only Run, so the calling test goes on after the failure is recorded.
    void Run(const char* name) { ASSERT_TRUE(module->RunFunction(CString(name))) << name; }
};

// The tree: root "Script", "Map\Town.txt" without variables, then "Main.txt".
const char kMainText[] =
    "static globalsave string s_name = \"Hero\";\n"
    "globalsave int g_clear = 3;\n"
    "globalsave double g_best[2] = {1.5};\n"
    "static localsave int s_other = 9;\n"
    "int g_plain = 4;\n"
    "localsave int g_local[5] = {1, 2, 3, 4, 5};\n";

TEST_F(SavedVariablesTest, SectionBytesOfEachClass) {
    Build({{"Map/Town.txt", "int t;\n"}, {"Main.txt", kMainText}});
    ASSERT_EQ(Codes(), "");

    // The order is that of the walk through the tree: root name, folder, the folder's source, then
    // the root's source. A saved static follows the name of its source, hence "Hero" straight
    // after "Main.txt", and the globals come after the marker.
    Bytes global;
    for (const char* name :
         {"Script", "Map", "Town.txt", "Main.txt", "Hero", "CSCRIPT_GLOBALSCOPE"})
        Str(global, name);
    U32(global, 3);
    // g_best has one initialiser for two elements, so the second is 0.0. Both are written, 16
    // bytes with no element count in front.
    const double best[2] = {1.5, 0.0};
    Raw(global, best, sizeof best);
    EXPECT_EQ(Save(SC_GLOBALSAVE), global);

    // A localsave int array of 5 is 20 bytes; the other variables contribute nothing.
    Bytes local;
    for (const char* name : {"Script", "Map", "Town.txt", "Main.txt"}) Str(local, name);
    // s_other is a file static, so its value stands between the name of its source and the marker,
    // while g_local follows the marker.
    U32(local, 9);
    Str(local, "CSCRIPT_GLOBALSCOPE");
    for (uint32_t v : {1, 2, 3, 4, 5}) U32(local, v);
    EXPECT_EQ(Save(SC_LOCALSAVE), local);

    // Scripts without any saved variable still write every name and the marker.
    Build({{"Map/", ""}, {"Empty.txt", "int x;\n"}});
    Bytes names;
    for (const char* name : {"Script", "Map", "Empty.txt", "CSCRIPT_GLOBALSCOPE"}) Str(names, name);
    EXPECT_EQ(Save(SC_GLOBALSAVE), names);
}

// Every type that can be saved, scalar and array, file static and global, through the
// handlers' Save and Load: what is read back is what was saved, and saving it again gives the
// same bytes.
TEST_F(SavedVariablesTest, EveryTypeRoundTrips) {
    // The initial values differ from those set later, so a load that did nothing would show. The
    // text for g_s is Shift-JIS whose last character has '{' as its second byte, and 2147483647 is
    // the largest 32-bit int.
    Build({{"Sub/Types.txt",
            "static localsave char s_c = 97;\n"
            "static localsave string s_sa[2] = {\"x\", \"y\"};\n"
            "void SetStatics() { s_c = 122; s_sa[1] = \"second\"; }\n"},
           {"Main.txt",
            "localsave char g_c; localsave int g_i; localsave float g_f; localsave double g_d;\n"
            "localsave string g_s;\n"
            "localsave char g_ca[3]; localsave int g_ia[5]; localsave float g_fa[2];\n"
            "localsave double g_da[2]; localsave string g_sa[3];\n"
            "globalsave int g_keep = 11;\n"
            "void Set() {\n"
            "  g_c = 113; g_i = -123456; g_f = (float)2.5; g_d = -0.125; g_s = \"\x93\xfa\x96{\";\n"
            "  g_ca[2] = 99; g_ia[0] = 7; g_ia[4] = 2147483647; g_fa[1] = (float)-1.5; g_da[0] = "
            "12345.5;\n"
            "  g_sa[0] = \"one\"; g_sa[2] = \"three\"; g_keep = 12;\n"
            "}\n"}});
    ASSERT_EQ(Codes(), "");
    Run("Set");
    Run("SetStatics");
    const Bytes saved = Save(SC_LOCALSAVE);

    // The two asserts prove that the restart really dropped the values set by the script; without
    // that, the checks after Load would pass even if nothing had been read.
    Restart();
    ASSERT_EQ(Get<int32_t>("g_i"), 0);
    ASSERT_EQ(Text("s_sa", 1), "y");
    Load(saved, SC_LOCALSAVE);
    EXPECT_EQ(Get<char>("s_c"), 'z');
    EXPECT_EQ(Text("s_sa", 0), "x");
    EXPECT_EQ(Text("s_sa", 1), "second");
    EXPECT_EQ(Get<char>("g_c"), 'q');
    EXPECT_EQ(Get<int32_t>("g_i"), -123456);
    EXPECT_EQ(Get<float>("g_f"), 2.5f);
    EXPECT_EQ(Get<double>("g_d"), -0.125);
    EXPECT_EQ(Text("g_s"), "\x93\xfa\x96{");
    EXPECT_EQ(Get<char>("g_ca", 2), 'c');
    EXPECT_EQ(Get<int32_t>("g_ia", 0), 7);
    EXPECT_EQ(Get<int32_t>("g_ia", 4), 2147483647);
    EXPECT_EQ(Get<float>("g_fa", 1), -1.5f);
    EXPECT_EQ(Get<double>("g_da", 0), 12345.5);
    EXPECT_EQ(Text("g_sa", 0), "one");
    // This element was not assigned, so an empty string is stored between two filled ones. If its
    // length or terminator were misread, "three" would come out wrong as well.
    EXPECT_EQ(Text("g_sa", 1), "");
    EXPECT_EQ(Text("g_sa", 2), "three");
    EXPECT_EQ(Get<int32_t>("g_keep"), 11);  // another class: not in the section
    EXPECT_EQ(Save(SC_LOCALSAVE), saved);
}

// Pointers cannot be declared saved, but their handler has the same stored form: the address
// itself in 4 bytes, for a scalar and for each element of an array.
TEST_F(SavedVariablesTest, PointerHandlerRoundTrips) {
    Build({{"Main.txt",
            "int g_i; char g_ca[4]; int* g_p; char* g_pa[3];\n"
            "void Set() { g_p = &g_i; g_pa[0] = &g_ca[1]; g_pa[2] = &g_ca[3]; }\n"}});
    ASSERT_EQ(Codes(), "");
    Run("Set");
    CDataFile out;
    ASSERT_TRUE(out.Open("pointers.bin", true));
    for (const char* name : {"g_p", "g_pa"}) {
        const CVariable* v = Var(name);
        // Calls the handler directly, because SaveVariables picks variables by storage class and
        // these have none that is saved.
        ASSERT_TRUE(v->handler->Save(out, v->CellAddress(), v->elementCount));
    }
    ASSERT_TRUE(out.Close());
    std::ifstream in(folder / "pointers.bin", std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    const uint32_t ca = ToOffset(Var("g_ca")->CellAddress());
    Bytes expected;
    // One address for g_p, then three for g_pa. The element left unset is stored as 0, so the file
    // is 4 * 4 = 16 bytes.
    for (uint32_t a : {ToOffset(Var("g_i")->CellAddress()), ca + 1, 0u, ca + 3}) U32(expected, a);
    EXPECT_EQ(bytes, expected);

    Restart();
    CDataFile file;
    file.OpenMemory(bytes);
    for (const char* name : {"g_p", "g_pa"}) {
        const CVariable* v = Var(name);
        ASSERT_TRUE(v->handler->Load(file, v->CellAddress(), v->elementCount));
    }
    // The stored address is compared with where g_i lies after the restart, so this also relies on
    // InitVariables placing the variables at the same offsets again.
    EXPECT_EQ(Get<uint32_t>("g_p"), ToOffset(Var("g_i")->CellAddress()));
    EXPECT_EQ(Get<uint32_t>("g_pa", 0), ca + 1);
    EXPECT_EQ(Get<uint32_t>("g_pa", 2), ca + 3);
}

// The tree in saved is built and written, then the tree in loaded is built and reads those bytes.
// The root names have defaults because few cases change them.
struct MisfitCase {
    const char* what;
    std::vector<Entry> saved;
    std::vector<Entry> loaded;
    bool throws;
    const char* savedRoot = "Script";
    const char* loadedRoot = "Script";
};

TEST_F(SavedVariablesTest, NamesThatDoNotFitThrow) {
    const char* v = "static globalsave int s_v = 1;\n";
    // Every source in the table holds the same variable text, so the sections differ in names
    // alone and a misfit cannot come from the values.
    const std::vector<Entry> base = {{"Map/Town.txt", v}, {"Main.txt", v}};
    // "Ｍａｐ" and "ＭＡＰ", "ｘ.txt" and "Ｘ.txt" in Shift-JIS: full-width letters fold too.
    const char* fullLower = "\x82\x6c\x82\x81\x82\x90";
    // Upper and lower case differ by 0x21 in the second byte, as in 0x81 and 0x60 or 0x90 and
    // 0x6F. The first letter is 0x6C in both strings, so only the last two are folded.
    const char* fullUpper = "\x82\x6c\x82\x60\x82\x6f";
    // Names are compared one by one in tree order, so a missing or extra entry shifts what
    // follows. With Main.txt removed, the loader expects the marker after Town.txt's value but
    // meets the name "Main.txt". Swapped sources fail for the same reason, though the set of names
    // is equal.
    const std::vector<MisfitCase> cases = {
        {"the same tree", base, base, false},
        {"case-only renames (ASCII)", base, {{"MAP/town.TXT", v}, {"main.txt", v}}, false},
        {"case-only rename of the root", base, base, false, "Script", "SCRIPT"},
        {"case-only renames (full-width)",
         {{std::string(fullLower) + "/\x82\x98.txt", v}},
         {{std::string(fullUpper) + "/\x82\x77.txt", v}},
         false},
        {"folder renamed", base, {{"Maps/Town.txt", v}, {"Main.txt", v}}, true},
        {"source renamed", base, {{"Map/Town.txt", v}, {"Main2.txt", v}}, true},
        {"root renamed", base, base, true, "Script", "Scripts"},
        {"folder added", base, {{"Map/Town.txt", v}, {"Inn/", ""}, {"Main.txt", v}}, true},
        {"source added", base, {{"Map/Town.txt", v}, {"Map/Inn.txt", v}, {"Main.txt", v}}, true},
        {"source removed", base, {{"Map/Town.txt", v}}, true},
        {"folder removed", base, {{"Main.txt", v}}, true},
        {"sources swapped", {{"A.txt", v}, {"B.txt", v}}, {{"B.txt", v}, {"A.txt", v}}, true},
        // An empty name never matches, not even an empty one.
        {"empty root name", base, base, true, "", ""},
    };
    for (const MisfitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.saved, c.savedRoot);
        const Bytes bytes = Save(SC_GLOBALSAVE);
        Build(c.loaded, c.loadedRoot);
        if (c.throws) {
            EXPECT_THROW(Load(bytes, SC_GLOBALSAVE), CScriptLoadErrorHandler);
        } else {
            EXPECT_NO_THROW(Load(bytes, SC_GLOBALSAVE));
        }
    }
}

TEST_F(SavedVariablesTest, MarkerIsComparedExactly) {
    Build({{"Main.txt", "globalsave int g = 1;\n"}});
    Bytes head;
    Str(head, "Script");
    Str(head, "Main.txt");
    // Puts a marker between the correct names and a value of 5. The script initialises g to 1, so
    // reading 5 shows that the load got past the marker.
    auto with = [&](const Bytes& marker) {
        Bytes b = head;
        b.insert(b.end(), marker.begin(), marker.end());
        U32(b, 5);
        return b;
    };
    Bytes good, lower, shortMarker, longLength, cut;
    Str(good, "CSCRIPT_GLOBALSCOPE");
    // Differs only in case. File and folder names are matched without regard to case, but the
    // marker is not.
    Str(lower, "CSCRIPT_GlobalScope");
    Str(shortMarker, "CSCRIPT_GLOBAL");
    longLength = good;
    // Changes the low byte of the length from 19 to 40, while only 19 + 1 + 4 = 24 bytes follow
    // the length field.
    longLength[0] = 40;  // more than the bytes left
    // Keeps the 4 length bytes and the first 6 characters, so the data ends inside the marker. It
    // is joined to the names without a value, since further bytes would fill the gap.
    cut.assign(good.begin(), good.begin() + 10);
    EXPECT_NO_THROW(Load(with(good), SC_GLOBALSAVE));
    EXPECT_EQ(Get<int32_t>("g"), 5);
    for (const Bytes* bad : {&lower, &shortMarker, &longLength}) {
        EXPECT_THROW(Load(with(*bad), SC_GLOBALSAVE), CScriptLoadErrorHandler);
    }
    Bytes truncated = head;
    truncated.insert(truncated.end(), cut.begin(), cut.end());
    EXPECT_THROW(Load(truncated, SC_GLOBALSAVE), CScriptLoadErrorHandler);
}

TEST_F(SavedVariablesTest, ValuesReadBeforeAMisfitStay) {
    Build({{"A.txt", "static globalsave int s_a = 1;\nvoid SetA() { s_a = 7; }\n"},
           {"B.txt", "static globalsave int s_b = 1;\nvoid SetB() { s_b = 8; }\n"}});
    Run("SetA");
    Run("SetB");
    const Bytes bytes = Save(SC_GLOBALSAVE);
    Build({{"A.txt", "static globalsave int s_a = 1;\n"},
           {"C.txt", "static globalsave int s_b = 1;\n"}});
    // The first source fits and its static is read; then "B.txt" meets "C.txt" and the load
    // throws. Nothing is rolled back, so s_a holds the saved 7 while s_b, after the misfit, keeps
    // its initial 1.
    EXPECT_THROW(Load(bytes, SC_GLOBALSAVE), CScriptLoadErrorHandler);
    EXPECT_EQ(Get<int32_t>("s_a"), 7);
    EXPECT_EQ(Get<int32_t>("s_b"), 1);
}

// Each saved value differs from its initial one, and the array elements differ from each other, so
// a check can tell which values were read. The chars 105 and 115 are 'i' and 's'.
const char kCutText[] =
    "static globalsave int s_first = 1;\n"
    "globalsave int g_i = 1; globalsave int g_a[3] = {1, 1, 1}; globalsave string g_s = \"init\";\n"
    "globalsave double g_d = 1.0; globalsave char g_c = 105;\n"
    "void Set() { s_first = 100; g_i = 100; g_a[0] = 100; g_a[1] = 101; g_a[2] = 102;\n"
    "  g_s = \"saved\"; g_d = 100.0; g_c = 115; }\n";

// Where each value lies in the section of kCutText, from the end of the marker.
size_t MarkerEnd(const Bytes& b) {
    const std::string marker = "CSCRIPT_GLOBALSCOPE";
    const std::string text(b.begin(), b.end());
    return text.find(marker) + marker.size() + 1;
}

TEST_F(SavedVariablesTest, CutAtEveryByte) {
    Build({{"Main.txt", kCutText}});
    ASSERT_EQ(Codes(), "");
    Run("Set");
    const Bytes full = Save(SC_GLOBALSAVE);
    const size_t m = MarkerEnd(full);
    // The marker's record is 4 + 19 + 1 = 24 bytes, and the 4-byte static lies directly before it.
    const size_t firstStatic = m - 24 - 4;  // s_first, before the marker's record
    // After the marker come g_i, g_a, g_s, g_d and g_c, 35 bytes in all. The offsets used below
    // depend on this layout, so it is asserted first.
    ASSERT_EQ(full.size(), m + 4 + 12 + (4 + 5 + 1) + 8 + 1);
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Restart();
        const Bytes part(full.begin(), full.begin() + long(cut));
        // Names and marker are required, so a cut inside them throws. From the marker's end on,
        // missing values are tolerated: with cut == m no global is read, yet the load succeeds.
        if (cut < m) {
            EXPECT_THROW(Load(part, SC_GLOBALSAVE), CScriptLoadErrorHandler);
        } else {
            EXPECT_NO_THROW(Load(part, SC_GLOBALSAVE));
        }
        auto whole = [&](size_t end) { return cut >= end; };
        // Depends only on the static's own 4 bytes, so it is already 100 for cuts that then throw
        // at the incomplete marker.
        EXPECT_EQ(Get<int32_t>("s_first"), whole(firstStatic + 4) ? 100 : 1);
        EXPECT_EQ(Get<int32_t>("g_i"), whole(m + 4) ? 100 : 1);
        for (int i = 0; i < 3; ++i) {
            // Elements are restored one at a time: element i ends at m + 8 + 4 * i, so a cut at m
            // + 12 restores the first two and leaves the third at 1.
            EXPECT_EQ(Get<int32_t>("g_a", i), whole(m + 8 + 4 * size_t(i)) ? 100 + i : 1);
        }
        const size_t s = m + 16;
        // A string has three outcomes. All 10 bytes give "saved", no byte at all leaves "init",
        // and anything between clears it, even when only the final zero is missing (cut at s + 9).
        EXPECT_EQ(Text("g_s"), whole(s + 10) ? "saved" : cut > s ? "" : "init");
        EXPECT_EQ(Get<double>("g_d"), whole(s + 18) ? 100.0 : 1.0);
        EXPECT_EQ(Get<char>("g_c"), whole(s + 19) ? 's' : 'i');
    }
}

// A string length beyond the bytes left (15 is one more than there is): the empty string, no
// allocation of that size, and nothing after it is read from the rest.
TEST_F(SavedVariablesTest, ForgedStringLengthGivesTheEmptyString) {
    Build({{"Main.txt", kCutText}});
    Run("Set");
    const Bytes full = Save(SC_GLOBALSAVE);
    const size_t s = MarkerEnd(full) + 16;
    // Behind the length field lie 6 + 8 + 1 = 15 bytes, so a text of 15 has no room for its zero
    // byte. 0xFFFFFFFF covers the wrap: adding 1 for the terminator gives 0 in 32 bits.
    for (uint32_t forged : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x7FFFFFF0u, 15u}) {
        SCOPED_TRACE(forged);
        Restart();
        Bytes bytes = full;
        for (int i = 0; i < 4; ++i) bytes[s + size_t(i)] = uint8_t(forged >> (8 * i));
        EXPECT_NO_THROW(Load(bytes, SC_GLOBALSAVE));
        EXPECT_EQ(Get<int32_t>("g_a", 2), 102);
        EXPECT_EQ(Text("g_s"), "");
        // The double's bytes are still in the data, but after the bad length the later variables
        // keep their initial values, while g_a before it was restored.
        EXPECT_EQ(Get<double>("g_d"), 1.0);
        EXPECT_EQ(Get<char>("g_c"), 'i');
    }
}

}  // namespace
