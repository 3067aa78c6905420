// The source tree: paths, the case-folding order, deletion of whole trees, stored headers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../platform/CoreTestSupport.h"
#include "platform/DataFile.h"
#include "platform/host/TextCodec.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/SourceTreeNode.h"

namespace {

TEST(SourceTreeTest, Paths) {
    CScriptFolder root(nullptr, "S");
    CScriptFolder* m = root.AddFolder("M");
    CScriptSource* t = m->AddSource("T");
    EXPECT_STREQ(root.path.text, "S");
    EXPECT_STREQ(m->path.text, "S\\M");
    EXPECT_STREQ(t->GetFullPath().text, "S\\M\\T");
    EXPECT_STREQ(root.AddSource("a.ks")->GetFullPath().text, "S\\a.ks");
    EXPECT_TRUE(m->IsFolder());
    EXPECT_FALSE(t->IsFolder());
    // An empty name under A gives "A\" until a loaded path replaces it; a root with an
    // empty name has an empty path.
    CSourceTreeFolder a(nullptr, "A");
    CSourceTreeFolder unnamed(&a, "");
    EXPECT_STREQ(unnamed.path.text, "A\\");
    CSourceTreeFolder empty(nullptr, "");
    CSourceTreeFolder child(&empty, "X");
    EXPECT_STREQ(child.path.text, "\\X");
    // Children keep their paths when a folder's changes.
    root.name = CString("R");
    root.UpdatePath();
    EXPECT_STREQ(root.path.text, "R");
    EXPECT_STREQ(m->path.text, "S\\M");
}

TEST(SourceTreeTest, CompareFoldsLetterCase) {
    struct Row {
        const char* a;  // UTF-8
        const char* b;
        int sign;
    } rows[] = {
        {"Main.ks", "MAIN.KS", 0},
        {"ａｂｃ", "ＡＢＣ", 0},
        {"Ａ", "ａ", 0},
        {"abc", "abd", -1},
        {"b", "A", 1},
        {"ab", "abc", -1},
        {"z", "あ", -1},  // a double-byte character counts as lead * 256 + trail
        {"あ", "い", -1},
        {"", "", 0},
    };
    for (const Row& row : rows) {
        CSourceTreeNode a(nullptr, kestu::Cp932Literal(row.a).c_str());
        CSourceTreeNode b(nullptr, kestu::Cp932Literal(row.b).c_str());
        const int c = a.Compare(&b);
        EXPECT_EQ((c > 0) - (c < 0), row.sign) << row.a << " " << row.b;
    }
}

// Counts the live nodes of the class, so that a test can see every one go.
class CCountedFolder : public CSourceTreeFolder {
public:
    static inline int live = 0;
    CCountedFolder(CSourceTreeFolder* parent, const char* name) : CSourceTreeFolder(parent, name) {
        ++live;
    }
    ~CCountedFolder() override { --live; }
    CSourceTreeFolder* NewFolder(const char* name) override {
        return new CCountedFolder(this, name);
    }
};

CSourceTreeFolder* AppendFolder(CSourceTreeFolder* parent, const char* name) {
    CSourceTreeFolder* folder = parent->NewFolder(name);
    parent->firstFolder =
        static_cast<CSourceTreeFolder*>(CRecord::Append(parent->firstFolder, folder));
    parent->hasFolders = 1;
    return folder;
}

TEST(SourceTreeTest, DeletingAFolderDeletesEverythingBelow) {
    auto* root = new CCountedFolder(nullptr, "S");
    for (const char* name : {"A", "B", "C"}) {
        CSourceTreeFolder* chain = AppendFolder(root, name);
        CSourceTreeFolder* below = AppendFolder(chain, "inner");
        AppendFolder(below, "deeper");
        below->firstSource = below->NewSource("x.ks");
    }
    EXPECT_EQ(CCountedFolder::live, 10);
    delete root;
    EXPECT_EQ(CCountedFolder::live, 0);
}

// Long sibling chains and deep folder nesting are deleted in loops.
TEST(SourceTreeTest, LongChainsAndDeepTreesDelete) {
    auto* root = new CCountedFolder(nullptr, "S");
    CSourceTreeFolder* folder = root;
    for (int i = 0; i < 100000; ++i) {
        // No parent: each path would hold the whole chain above it.
        auto* next = new CCountedFolder(nullptr, "d");
        folder->firstFolder = next;
        folder = next;
    }
    CSourceTreeNode* last = nullptr;
    for (int i = 0; i < 100000; ++i) {
        CSourceTreeNode* source = root->NewSource("s");
        if (last == nullptr) {
            root->firstSource = source;
        } else {
            last->next = source;
        }
        last = source;
    }
    delete root;
    EXPECT_EQ(CCountedFolder::live, 0);
}

TEST(SourceTreeTest, HeadersRoundTripByteExact) {
    TempProject project;
    CScriptFolder root(nullptr, "S");
    CScriptFolder* m = root.AddFolder("M");
    root.AddFolder("N");  // M now has a sibling behind it
    CScriptSource* t = m->AddSource("T.ks");
    const Bytes written = WrittenBytes(project, [&](CDataFile& file) {
        EXPECT_TRUE(m->SaveHeader(file));
        EXPECT_TRUE(t->SaveHeader(file));
    });
    Bytes expected;
    PutU32(expected, 1);  // a sibling follows M
    PutText(expected, "M");
    PutText(expected, "S\\M");
    PutU32(expected, 0);  // T is the last source
    PutText(expected, "T.ks");
    EXPECT_EQ(written, expected);

    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, written));
    CSourceTreeFolder folder(nullptr, "");
    CSourceTreeNode source(&folder, "");
    EXPECT_TRUE(folder.LoadHeader(in));
    EXPECT_TRUE(folder.SiblingFollows());
    EXPECT_STREQ(folder.name.text, "M");
    EXPECT_STREQ(folder.path.text, "S\\M");  // the stored path replaces the computed one
    EXPECT_TRUE(source.LoadHeader(in));
    EXPECT_FALSE(source.SiblingFollows());
    EXPECT_STREQ(source.name.text, "T.ks");
    const Bytes again = WrittenBytes(project, [&](CDataFile& file) {
        folder.next = &source;  // the same link word as M had
        folder.SaveHeader(file);
        folder.next = nullptr;
        source.SaveHeader(file);
    });
    EXPECT_EQ(again, expected);
    // A truncated header answers false.
    CSourceTreeNode past(&folder, "");
    EXPECT_FALSE(past.LoadHeader(in));
}

TEST(SourceTreeTest, ClonesAreEmpty) {
    CScriptFolder root(nullptr, "S");
    CScriptFolder* m = root.AddFolder("M");
    m->AddSource("T");
    std::unique_ptr<CRecord> folderClone(m->Clone());
    auto* f = dynamic_cast<CScriptFolder*>(folderClone.get());
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name.text, "");
    EXPECT_STREQ(f->path.text, "");
    EXPECT_EQ(f->parent, nullptr);
    EXPECT_EQ(f->firstFolder, nullptr);
    EXPECT_EQ(f->firstSource, nullptr);
    EXPECT_EQ(f->hasFolders | f->hasSources, 0u);
    std::unique_ptr<CRecord> sourceClone(m->firstSource->Clone());
    auto* s = dynamic_cast<CScriptSource*>(sourceClone.get());
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name.text, "");
    EXPECT_EQ(s->parent, nullptr);
    EXPECT_EQ(s->next, nullptr);
}

}  // namespace
