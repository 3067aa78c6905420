// Hard faults: the record, the throw past game-flow handlers and the texts the player shows.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "platform/host/TextCodec.h"
#include "script/runtime/ScriptFault.h"
#include "script/runtime/ScriptMemory.h"

namespace {

// Stand-ins with the shape of the game-flow classes: empty, thrown by value.
class CExitHandlerLike {};
class CInitHandlerLike {};

// Takes the stored length instead of scanning for a NUL, so extra bytes at the end would show up
// in a comparison.
std::string Text(const CString& s) {
    return std::string(s.text, s.length);
}

TEST(ScriptFaultTest, AHardFaultPassesHandlersOfOtherClasses) {
    g_scriptMemory.Reset();
    bool caught = false;
    try {
        try {
            // The address lies in the handle range, so the load throws. The inner handlers would
            // each report a failure, std::exception included, so the fault class must not derive
            // from any of them.
            g_scriptMemory.Load<int32_t>(ScriptAddr{0x70000004});
        } catch (const CExitHandlerLike&) {
            ADD_FAILURE();
        } catch (const CInitHandlerLike&) {
            ADD_FAILURE();
        } catch (const std::exception&) {
            ADD_FAILURE();
        }
    } catch (const CScriptFaultHandler&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    // The thrown object carries nothing that is checked here; the details are in the global
    // record, which is filled before the throw.
    EXPECT_EQ(g_scriptFault.kind, ScriptFaultKind::HandleAsData);
    EXPECT_EQ(g_scriptFault.address, 0x70000004u);
    EXPECT_EQ(g_scriptFault.size, 4u);
}

TEST(ScriptFaultTest, TheRecordNamesTheAccessingNode) {
    g_scriptMemory.Reset();
    // A made-up pointer, used only for comparison. Address 8 is in the null region, so the store
    // faults before anything is written.
    const auto* node = reinterpret_cast<const CExpression*>(0x1234);
    EXPECT_THROW(g_scriptMemory.Store<double>(ScriptAddr{8}, 1.0, node), CScriptFaultHandler);
    EXPECT_EQ(g_scriptFault.node, node);
    EXPECT_EQ(g_scriptFault.size, 8u);
}

TEST(ScriptFaultTest, MessagesAreTheSystemsOwnTexts) {
    struct Case {
        ScriptFaultKind kind;
        uint32_t address;
        const char* reason;  // UTF-8
    };
    // Addresses appear as eight upper-case hex digits, 0x4 as 00000004. The last two kinds have no
    // address in their text.
    const Case cases[] = {
        {ScriptFaultKind::NullPointer, 0x4, "NULL ポインタを参照しました。(00000004)"},
        {ScriptFaultKind::HandleAsData, 0x7001ABCD,
         "キャラクタハンドルをデータとして参照しました。(7001ABCD)"},
        {ScriptFaultKind::BadAddress, 0xFFFFFFFE, "不正なアドレスを参照しました。(FFFFFFFE)"},
        {ScriptFaultKind::NestingTooDeep, 0, "関数呼び出しのネストが深すぎます。"},
        {ScriptFaultKind::OutOfMemory, 0, "スクリプト用メモリが不足しました。"},
    };
    // In CP932 the second byte of 表 is 0x5C, the code of a backslash, so this path also tests that
    // its bytes pass through unchanged.
    const std::string path = kestu::Cp932Literal("スクリプト\\表示.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const CScriptFault fault{c.kind, c.address, 4, nullptr};
        EXPECT_EQ(Text(GetScriptFaultReason(fault)), kestu::Cp932Literal(c.reason));
        EXPECT_EQ(Text(FormatScriptFault(fault, path.c_str(), 27)),
                  kestu::Cp932Literal("スクリプトの実行中にエラーが発生しました。\n") + path +
                      "\nLine: 27\n" + kestu::Cp932Literal(c.reason));
    }
}

TEST(ScriptFaultTest, ALongPathIsKeptWhole) {
    // Long enough to overrun a fixed message buffer. Finding the path directly followed by the
    // line number shows that neither was cut off.
    const std::string path(5000, 'a');
    const CScriptFault fault{ScriptFaultKind::OutOfMemory, 0, 0, nullptr};
    const std::string text = Text(FormatScriptFault(fault, path.c_str(), 1));
    EXPECT_NE(text.find(path + "\nLine: 1\n"), std::string::npos);
}

}  // namespace
