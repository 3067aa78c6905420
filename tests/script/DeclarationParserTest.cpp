// File-scope and local declarations: what is declared where, the messages and their places,
// recovery after errors, and functions without a body.
#include <gtest/gtest.h>

#include <string>

#include "ModuleFixture.h"
#include "platform/host/TextCodec.h"
#include "script/compiler/DeclarationParser.h"
#include "script/compiler/FunctionCall.h"
#include "script/compiler/VariableReference.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/Variable.h"

namespace {

// Compiles short source texts and checks what ends up declared, which messages appear and on which
// line. The describe helpers turn each variable or function into a short string, and Declared
// joins these across the lists of the module and the source, so one table row can state the full
// outcome. Rows begin with Reset, because names left from an earlier row would clash. The later
// tests look at the compiled objects directly, for storage indices, scopes, initialisers and
// bodies.
const char* StorageName(StorageClass c) {
    switch (c) {
        case SC_LOCALSAVE:
            return " localsave";
        case SC_GLOBALSAVE:
            return " globalsave";
        case SC_CONST:
            return " const";
        default:
            return "";
    }
}

// "name type[ storage][ []][ ={n}]"
std::string DescribeVariable(const CVariable* v) {
    std::string s =
        std::string(v->name.text) + " " + GetTypeName(v->type).text + StorageName(v->storageClass);
    if (v->arraySize != nullptr) s += " []";
    // An array always shows its initialiser count, even 0, while a scalar shows one only if it has
    // an initialiser. So "int a[3] = {};" prints "a int [] ={0}" and "int x;" prints "x int".
    if (v->initialiserCount > 0 || v->arraySize != nullptr) {
        s += " ={" + std::to_string(v->initialiserCount) + "}";
    }
    return s;
}

// "name type(parameters)", then " nobody" for a function without a body.
std::string DescribeFunction(const CScriptFunction* f) {
    // The number in parentheses is the parameter count: "int f(int a);" prints "f int(1) nobody".
    std::string s = std::string(f->name.text) + " " + GetTypeName(f->returnType).text + "(" +
                    std::to_string(f->parameterCount) + ")";
    if (f->body == nullptr) s += " nobody";
    return s;
}

class DeclarationParserTest : public ModuleTest {
protected:
    // Everything declared, in the order: globals g:, functions f:, map functions m:, file
    // statics s:, static functions sf:; one item per declaration, joined by " | ".
    std::string Declared(CScriptSource* source) const {
        // The text follows the order of the lists and not that of the source: "int f(int a); int
        // g;" gives "g:g int | f:f int(1) nobody".
        std::string out;
        auto add = [&](const std::string& item) {
            if (!out.empty()) out += " | ";
            out += item;
        };
        // The lists link their entries as CDeclaration, so each loop casts to the type its list
        // holds: variables for globals and file statics, functions for the other three.
        for (CDeclaration* d = module->globals.head; d != nullptr; d = d->next) {
            add("g:" + DescribeVariable(static_cast<CVariable*>(d)));
        }
        for (CDeclaration* d = module->functions.head; d != nullptr; d = d->next) {
            add("f:" + DescribeFunction(static_cast<CScriptFunction*>(d)));
        }
        for (CDeclaration* d = module->mapFunctions.head; d != nullptr; d = d->next) {
            add("m:" + DescribeFunction(static_cast<CScriptFunction*>(d)));
        }
        // Static declarations belong to the source and not to the module, which is why the source
        // is passed in.
        for (CDeclaration* d = source->fileStatics.head; d != nullptr; d = d->next) {
            add("s:" + DescribeVariable(static_cast<CVariable*>(d)));
        }
        for (CDeclaration* d = source->staticFunctions.head; d != nullptr; d = d->next) {
            add("sf:" + DescribeFunction(static_cast<CScriptFunction*>(d)));
        }
        return out;
    }
};

// One source text with the expected result of Declared and of Codes. The codes are written as
// code@line with spaces between, as in "Error2006@1 Error1026@1"; an empty string means no
// message.
struct GoldenRow {
    const char* source;
    const char* declared;
    const char* codes;
};

TEST_F(DeclarationParserTest, FileScopeGoldenTable) {
    // The order of storage words matters: "static const" is accepted, but after "const" a type
    // must follow, so "const static" gives 1036. A bad parameter list still declares the function,
    // with no parameters and no body. In a list, a duplicate name is skipped and the rest goes on:
    // "int x, x, y;" declares x and y. File statics and globals may share a name, but a variable
    // and a function of the same kind of storage may not. System function names are refused for
    // globals, yet a static function may use them.
    const GoldenRow rows[] = {
        // Storage words and what they give.
        {"int x;", "g:x int", ""},
        {"static char *p, **q;", "s:p char * | s:q char **", ""},
        {"localsave int a; globalsave double d;", "g:a int localsave | g:d double globalsave", ""},
        {"const int N = 3;", "g:N int const ={1}", ""},
        {"static const int N = 3;", "s:N int const ={1}", ""},
        {"static localsave string s;", "s:s string localsave", ""},
        {";;int x;;", "g:x int", ""},
        {"mapfunc M() { }", "m:M void(0)", ""},
        {"mapfunc M(void) { }", "m:M void(0)", ""},
        {"static int f(int a, char *b) { }", "sf:f int(2)", ""},
        {"void f(void) { } int *g() { }", "f:f void(0) | f:g int *(0)", ""},
        // Combinations refused.
        {"static mapfunc M() { }", "", "Error1035@1"},
        {"mapfunc int M() { }", "", "Error1038@1"},
        {"mapfunc M(int a) { }", "m:M void(0) nobody", "Error1044@1"},
        {"mapfunc x;", "", "Error1048@1"},
        {"const static int N = 3;", "", "Error1036@1"},
        {"globalsave localsave int x;", "", "Error1036@1"},
        {"localsave globalsave int x;", "", "Error1035@1"},
        {"localsave const int x = 1;", "", "Error1035@1"},
        {"globalsave const int x = 1;", "", "Error1035@1"},
        {"extern int x;", "", "Error1033@1"},
        {"auto int x;", "", "Error1034@1"},
        {"static x;", "", "Error1036@1"},
        {"localsave int *p;", "", "Error1039@1"},
        {"const int *p = 0;", "", "Error1039@1"},
        {"int x, *localsave;", "g:x int", "Error1040@1"},
        {"int;", "", "Error1040@1"},
        {"void v;", "", "Error1041@1"},
        {"void *v;", "g:v void *", ""},
        {"localsave int f() { }", "", "Error1043@1"},
        {"const int f() { }", "", "Error1043@1"},
        {"int x y;", "g:x int", "Error1029@1"},
        // Arrays and initialisers.
        {"int a[3] = {1, 2, };", "g:a int [] ={2}", ""},
        {"int a[3] = {};", "g:a int [] ={0}", ""},
        {"int a[3] = 1;", "", "Error1029@1"},
        {"int a[3] = {1, 2;", "", "Error1029@1"},
        {"int a[2 = {1};", "", "Error1029@1"},
        {"int a[] ;", "", "Error1020@1"},
        {"const int a[3] = {1,2,3};", "", "Error3002@1"},
        {"int a[2][2];", "", "Error3003@1"},
        {"int x = ;", "", "Error1049@1"},
        {"int x = y = 2;", "g:x int ={1}", "Error1029@1"},
        {"int x = (y = 2);", "g:x int ={1}", ""},
        {"const int N;", "", "Error1050@1"},
        {"const int N = \"s\";", "", "Error2006@1 Error1026@1"},
        {"const int N = 2.5;", "g:N int const ={1}", "Warning0001@1"},
        {"const double D = 2.5; const float F = 2.5f;",
         "g:D double const ={1} | g:F float const ={1}", ""},
        // Functions and parameters.
        {"int x, f(int a) { } int y;", "g:x int | g:y int", "Error1042@1"},
        {"int f(void, int a) { }", "f:f int(0) nobody", "Error1045@1"},
        {"int f(int a, void) { }", "f:f int(0) nobody", "Error1045@1"},
        {"int f(void x) { }", "f:f int(0) nobody", "Error1041@1"},
        {"int f(int) { }", "f:f int(0) nobody", "Error1046@1"},
        {"int f(int a[]) { }", "f:f int(0) nobody", "Error1047@1"},
        {"int f(int a,) { }", "f:f int(0) nobody", "Error1028@1"},
        {"int f(const int a) { }", "f:f int(0) nobody", "Error3001@1"},
        {"int f(int a { }", "f:f int(0) nobody", "Error1029@1"},
        {"int f(int a, int a) { }", "f:f int(2)", ""},
        {"int f(int a);", "f:f int(1) nobody", ""},
        {"int f(int a); int g;", "g:g int | f:f int(1) nobody", ""},
        // Name clashes.
        {"int x; int x;", "g:x int", "Error1006@1"},
        {"int x; void x() { }", "g:x int", "Error1006@1"},
        {"int x, x, y;", "g:x int | g:y int", "Error1006@1"},
        {"static int s; static void s() { }", "s:s int", "Error1006@1"},
        {"static int x; int x;", "g:x int | s:x int", ""},
        {"int Wait;", "", "Error1008@1"},
        {"void Message() { }", "", "Error1008@1"},
        {"static void Wait(void) { }", "sf:Wait void(0)", ""},
        // The top level.
        {"{ int x; } int y;", "g:y int", "Error1051@1"},
        {"x = 1; int y;", "g:y int", "Error1028@1"},
        {"int a;\n#include <x>\nint b;", "g:a int", "Error3004@2"},
        {"int a; /* open", "g:a int", "Error1058@1"},
        {"", "", ""},
        {"  // nothing but a comment\n", "", ""},
    };
    for (const GoldenRow& row : rows) {
        // Each row needs an empty module and log; otherwise its names would clash with those of
        // the row before.
        Reset();
        CScriptSource* source = CompileText(row.source);
        EXPECT_EQ(Declared(source), row.declared) << row.source;
        // Declarations and codes are compared separately, since a warning leaves the name
        // declared: "const int N = 2.5;" gives both N and Warning0001.
        EXPECT_EQ(Codes(), row.codes) << row.source;
    }
}

// After every file-scope error the next declaration is entered.
TEST_F(DeclarationParserTest, RecoveryEntersTheNextDeclaration) {
    // The texts fail at different depths: in the storage words, the parameter list, an
    // initialiser, a function body or nested braces. The parser has to find the end of each one
    // without swallowing what follows.
    const char* broken[] = {
        "static mapfunc M() { }",
        "mapfunc int M() { }",
        "mapfunc x;",
        "const static int N = 3;",
        "localsave int *p;",
        "const int a[3] = {1,2,3};",
        "int a[2][2];",
        "int a[3] = 1;",
        "int x, f(int a) { x = 1; }",
        "int f(int a,) { return a; }",
        "extern int e;",
        "int x = ;",
        "int f(void x) { }",
        "{ { } }",
        "int x y;",
        "const int N;",
        "int f(int a) { if }",
        "int f(int a) { int a; }",
    };
    for (const char* text : broken) {
        Reset();
        CompileText(std::string(text) + "\nint after;");
        // The declaration on the next line must have been entered as a global, which shows that
        // the skip stopped in time.
        EXPECT_NE(module->FindVariable(CString("after")), nullptr) << text;
        // A text that compiled without a message would prove nothing about recovery, so each one
        // must have reported something.
        EXPECT_FALSE(Records().empty()) << text;
    }
}

TEST_F(DeclarationParserTest, MessagePlacesAndTokens) {
    struct Row {
        const char* source;
        int line;
        const char* text;  // UTF-8
    } rows[] = {
        {"static\nmapfunc M() { }", 2,
         "Error1035: 'mapfunc': 'static' と同時に使用することはできません。\n"},
        {"localsave\nglobalsave int x;", 2,
         "Error1035: 'globalsave': 'localsave' と同時に使用することはできません。\n"},
        {"globalsave\nconst int x = 1;", 2,
         "Error1035: 'const': 'globalsave' と同時に使用することはできません。\n"},
        {"globalsave\nlocalsave int x;", 2, "Error1036: 宣言に型が指定されていません。\n"},
        {"extern int x;", 1, "Error1033: 'extern': 外部リンケージの宣言は不要です。\n"},
        {"auto int x;", 1, "Error1034: 'auto': グローバルスコープで使用することはできません。\n"},
        {"mapfunc\nint M() { }", 2,
         "Error1038: 'mapfunc': マップ関数に型を指定することはできません。\n"},
        {"globalsave int\n*p;", 2,
         "Error1039: 'globalsave': ポインタに使用することはできません。\n"},
        {"int\n;", 2, "Error1040: 宣言に識別子が指定されていません。\n"},
        {"void\nv;", 2, "Error1041: 'v': void 型を使って宣言されました。\n"},
        {"int x,\nf() { }", 2, "Error1042: 'f: 関数と変数を同時に宣言することはできません。\n"},
        {"localsave int\nf() { }", 2,
         "Error1043: 'localsave': 関数の宣言に使用することはできません。\n"},
        {"mapfunc\nM(\nint a) { }", 2,
         "Error1044: 'mapfunc': マップ関数に引数を指定することはできません。\n"},
        {"int\nf(\nvoid, int a) { }", 2,
         "Error1045: (void) 指定を除いて 'void' は引数の型としては指定できません。\n"},
        {"int\nf(void\nx) { }", 2, "Error1041: 'x': void 型を使って宣言されました。\n"},
        {"int f(int\n) { }", 2, "Error1046: 仮引数に名前が指定されていません。\n"},
        {"int f(int a\n[]) { }", 2,
         "Error1047: 'a': 配列形式の引数は使用できません。ポインタを使用してください。\n"},
        {"int f(int a\n,) { }", 2, "Error1028: 構文エラー: ','\n"},
        {"int f(\nconst int a) { }", 2,
         "Error3001: 'f': const 型引数は現在サポートしていません。\n"},
        {"int f(int a\n{ }", 2, "Error1029: ')' が '{' の前に必要です。\n"},
        {"mapfunc\nx;", 2, "Error1048: 'mapfunc': 変数の宣言に使用することはできません。\n"},
        {"int x =\n;", 2, "Error1049: 'x': 変数の初期化が正しく行われていません。\n"},
        {"const int\nN;", 2,
         "Error1050: 'N': const として宣言されていますが、初期化されていません。\n"},
        {"\n{ }", 2,
         "Error1051: グローバルスコープで中カッコ '{' "
         "が見つかりましたが、対応する関数ヘッダーがありません。\n"},
        {"\nfoo bar;", 2, "Error1028: 構文エラー: 'foo'\n"},
        {"\n\"text\";", 2, "Error1028: 構文エラー: '\"'\n"},
        {"int a\n[] ;", 2, "Error1020: 'a': 配列のサイズが不正です。\n"},
        {"int a[3\n;", 2, "Error1029: ']' が ';' の前に必要です。\n"},
        {"int a[3] =\n1;", 2, "Error1029: '{' が '1' の前に必要です。\n"},
        {"int a[3] = {1\n;", 2, "Error1029: '}' が ';' の前に必要です。\n"},
        {"int x\ny;", 2, "Error1029: ';' が 'y' の前に必要です。\n"},
        {"const int a\n[3] = {1};", 2,
         "Error3002: 'a': const 型配列は現在サポートしていません。\n"},
        {"int a[2]\n[2];", 2, "Error3003: 'a': 多次元配列は現在サポートしていません。\n"},
        {"\n#define X", 2, "Error3004: '#': プリプロセッサ命令は現在サポートしていません。\n"},
    };
    for (const Row& row : rows) {
        Reset();
        CompileText(row.source);
        // Only the first record is compared; messages that follow from it are left to the golden
        // table.
        auto records = Records();
        ASSERT_FALSE(records.empty()) << row.source;
        EXPECT_EQ(records[0].file, "S\\test.ks");
        EXPECT_EQ(records[0].line, row.line) << row.source;
        // The expected text is written in UTF-8 and converted, because the log holds code page 932
        // bytes.
        EXPECT_EQ(records[0].text, kestu::Cp932Literal(row.text)) << row.source;
    }
}

// A clash within one source gives 1006, one with another source gives 1007 and shows that source's
// path, and one with a system function gives 1008.
TEST_F(DeclarationParserTest, ClashesAcrossSourcesNameTheEarlierSource) {
    // The first source lies in a subfolder, so the message has to build the full path "S\M\a.ks"
    // from the folders and not just the file name.
    CScriptFolder* sub = module->root->AddFolder("M");
    CScriptSource* first = AddSource("int shared; void f() { }", "a.ks", sub);
    CScriptSource* second = AddSource("\nint shared;\nmapfunc f() { }", "b.ks");
    // The order of these two calls decides which source owns the names; the one compiled second
    // gets the messages.
    Compile(first);
    Compile(second);
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].file, "S\\b.ks");
    EXPECT_EQ(records[0].line, 2);
    EXPECT_EQ(records[0].text,
              kestu::Cp932Literal(
                  "Error1007: 識別子 'shared' は既に \"S\\M\\a.ks\" で定義されています。\n"));
    // The map function f clashes with the plain function f of the other source, so the two kinds
    // share their names although they are kept in separate lists.
    EXPECT_EQ(records[1].line, 3);
    EXPECT_EQ(records[1].code, "Error1007");
    // The refused declarations were not added: one shared remains, and no map function was
    // entered.
    EXPECT_EQ(module->globals.count, 1);
    EXPECT_EQ(module->mapFunctions.count, 0);
    // File statics have one name space per source.
    Reset();
    // The same static name s in both sources raises nothing; the one message comes from Wait,
    // which is a system function.
    Compile(AddSource("static int s;", "a.ks"));
    Compile(AddSource("static int s; int Wait() { }", "b.ks"));
    EXPECT_EQ(Codes(), "Error1008@1");
    Reset();
    CompileText("int x;\nint x;");
    EXPECT_EQ(
        Records().at(0).text,
        kestu::Cp932Literal("Error1006: 識別子 'x' は既に同ファイル内で定義されています。\n"));
    Reset();
    CompileText("\nint Wait;");
    EXPECT_EQ(Records().at(0).text,
              kestu::Cp932Literal(
                  "Error1008: 識別子 'Wait' は既にシステム関数として定義されています。\n"));
}

// Globals, file statics, the locals of a function and the static locals of a source are each
// numbered from 0 on their own. Here g2 gets 2 although s0 was declared before it.
TEST_F(DeclarationParserTest, StorageIndicesNumberEachChain) {
    CScriptSource* source = CompileText(
        "int g0, g1; static int s0; int g2; static char s1;\n"
        "void f(int p0, int p1) { int a0; static int t0; { int a1; static int t1; } "
        "{ int a2; } }\n"
        "void h() { int b0; static int t2; }");
    EXPECT_EQ(Codes(), "");
    // A missing name answers -1, which equals no expected index, so the check fails without
    // following a null pointer.
    auto index = [](CDeclaration* chain, const char* name) {
        CDeclaration* d = CDeclaration::FindByName(chain, CString(name));
        return d == nullptr ? -1 : static_cast<CVariable*>(d)->storageIndex;
    };
    EXPECT_EQ(index(module->globals.head, "g2"), 2);
    EXPECT_EQ(index(source->fileStatics.head, "s1"), 1);
    CScriptFunction* f = Function("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parameterCount, 2);
    // The five are p0, p1, a0, a1 and a2. Parameters come first, so a0 gets 2, and the static
    // locals t0 and t1 are not counted.
    EXPECT_EQ(f->locals.count, 5);
    EXPECT_EQ(index(f->locals.head, "a0"), 2);
    EXPECT_EQ(index(f->locals.head, "a1"), 3);
    // The block of a1 has ended when a2 is declared, but its index is not reused: a2 gets 4 and
    // not 3.
    EXPECT_EQ(index(f->locals.head, "a2"), 4);
    // Static locals of every function of the source share one list.
    EXPECT_EQ(source->staticLocals.count, 3);
    // t0 and t1 from f take 0 and 1, so t2 in h continues with 2.
    EXPECT_EQ(index(source->staticLocals.head, "t2"), 2);
    // Automatic locals start again at 0 in each function.
    EXPECT_EQ(index(Function("h")->locals.head, "b0"), 0);
}

// Locals: kinds, lookups inside initialisers, and the errors that abort or skip.
TEST_F(DeclarationParserTest, LocalDeclarations) {
    // The flag tells two kinds of error apart. After 1039, 3002, 3003 and 1050 the parser skips
    // the declaration and the function keeps its body; after the other errors in this table the
    // body is given up. A parameter name is taken in the outermost block but may be hidden in an
    // inner one, and a declaration after a statement is refused with 1029.
    struct Row {
        const char* body;
        const char* codes;
        bool hasBody;
    } rows[] = {
        {"{ int a = 1, b = a; }", "", true},
        {"{ auto int a; static int b; const int c = 1; static const int d = 2; }", "", true},
        {"{ const int *p = 0; int after; }", "Error1039@1", true},
        {"{ const int a[2]; int after; }", "Error3002@1", true},
        {"{ int a[2][2]; int after; }", "Error3003@1", true},
        {"{ const int c; int after; }", "Error1050@1", true},
        {"{ extern int x; }", "Error1033@1", false},
        {"{ auto static int x; }", "Error1035@1", false},
        {"{ auto const int x = 1; }", "Error1035@1", false},
        {"{ localsave int x; }", "Error1052@1", false},
        {"{ static globalsave int x; }", "Error1052@1", false},
        {"{ static x; }", "Error1036@1", false},
        {"{ int ; }", "Error1040@1", false},
        {"{ void v; }", "Error1041@1", false},
        {"{ int a[]; }", "Error1020@1", false},
        {"{ int a[2; }", "Error1029@1", false},
        {"{ int a[2] = 1; }", "Error1029@1", false},
        {"{ int a[2] = {1; }", "Error1029@1", false},
        {"{ int x = ; }", "Error1049@1", false},
        {"{ int x y; }", "Error1029@1", false},
        {"{ int g(); }", "Error1029@1", false},
        {"{ int x; int x; }", "Error1009@1", false},
        {"{ int p; }", "Error1009@1", false},
        {"{ static int p; }", "Error1009@1", false},
        {"{ { int p; } }", "", true},
        {"{ int x; { int x; } }", "", true},
        {"{ x = 1; int y; }", "Error1029@1", false},
    };
    for (const Row& row : rows) {
        Reset();
        // The parameter p is there for the rows that declare p again.
        CompileText(std::string("void f(int p) ") + row.body);
        EXPECT_EQ(Codes(), row.codes) << row.body;
        CScriptFunction* f = Function("f");
        // The function must be found even when its body was given up, or there would be nothing to
        // look at.
        ASSERT_NE(f, nullptr) << row.body;
        EXPECT_EQ(f->body != nullptr, row.hasBody) << row.body;
    }
}

// Checks where each kind of local is entered and which variable a name in an initialiser refers
// to. A name becomes visible only after its own initialiser has been read.
TEST_F(DeclarationParserTest, LocalKindsAndInitialiserLookups) {
    CompileText(
        "int x;\n"
        "void f() { int a = 1, b = a; static int s; const int c = 2; static const int d = 3;\n"
        "  { int x = x; } }");
    EXPECT_EQ(Codes(), "");
    CScriptFunction* f = Function("f");
    ASSERT_NE(f, nullptr);
    CBlockStatement* body = f->body;
    ASSERT_NE(body, nullptr);
    // Automatic variables are found in the block's autoScope; s, c and d are looked up in its
    // staticScope below.
    CVariable* a = body->autoScope->Find(CString("a"));
    CVariable* b = body->autoScope->Find(CString("b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->kind, VK_AUTO);
    EXPECT_EQ(b->initialisers->expression != nullptr, true);
    // b's initialiser names the a declared just before it.
    auto* ref = dynamic_cast<CVariableReference<Kind::Int>*>(b->initialisers->expression);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->variable, a);
    for (const char* name : {"s", "c", "d"}) {
        CVariable* v = body->staticScope->Find(CString(name));
        ASSERT_NE(v, nullptr) << name;
        // A const local is kept as a static local even without the word static, so c and d end up
        // alike.
        EXPECT_EQ(v->kind, VK_STATIC_LOCAL) << name;
        // The storage class is what still separates the plain static s from the two constants.
        EXPECT_EQ(v->storageClass, std::string(name) == "s" ? SC_NONE : SC_CONST) << name;
    }
    // int x = x; inside the inner block takes the global x.
    auto* inner = dynamic_cast<CBlockStatement*>(body->firstItem->statement);
    ASSERT_NE(inner, nullptr);
    CVariable* innerX = inner->autoScope->Find(CString("x"));
    ASSERT_NE(innerX, nullptr);
    auto* xRef = dynamic_cast<CVariableReference<Kind::Int>*>(innerX->initialisers->expression);
    ASSERT_NE(xRef, nullptr);
    // The reference must lead to the global and not to innerX, which would read itself before
    // having a value.
    EXPECT_EQ(xRef->variable, module->FindVariable(CString("x")));
}

// A header without a body, and a body whose parse was abandoned: the function stays
// declared (calls resolve, names clash), has no body, and its check answers false.
TEST_F(DeclarationParserTest, FunctionsWithoutABodyAreDeclaredButNeverRunnable) {
    // f ends after its header, g has an if with nothing behind it, and h is complete, which shows
    // that parsing went on after g.
    CompileText("int f(int a);\nvoid g() { if }\nvoid h() { }");
    EXPECT_EQ(Codes(), "Error1053@2");
    for (const char* name : {"f", "g"}) {
        CScriptFunction* fn = Function(name);
        ASSERT_NE(fn, nullptr) << name;
        EXPECT_EQ(fn->body, nullptr) << name;
        // CheckBody is called on purpose although there is no body: it must answer false and leave
        // runnable unset.
        EXPECT_FALSE(fn->CheckBody()) << name;
        EXPECT_FALSE(fn->runnable) << name;
    }
    // The header was read in full, so its parameter count is kept for checking calls.
    EXPECT_EQ(Function("f")->parameterCount, 1);
    EXPECT_NE(Function("h")->body, nullptr);
    EXPECT_EQ(module->FindFunction(CString("f")), Function("f"));
    Reset();
    CompileText("int f(int a);\nint f;");
    EXPECT_EQ(Codes(), "Error1006@2");
}

// The file-scope const check runs at once; a failing one leaves the name undeclared.
TEST_F(DeclarationParserTest, FileScopeConstIsCheckedAtOnce) {
    CompileText("const int N = 3;\nconst int M = \"s\";\nconst string S = \"a\";\nint M;");
    EXPECT_EQ(Codes(), "Error2006@2 Error1026@2");
    EXPECT_EQ(Records().at(1).text, kestu::Cp932Literal("Error1026: 'M': 初期化式が不正です。\n"));
    EXPECT_NE(module->FindVariable(CString("N")), nullptr);
    EXPECT_NE(module->FindVariable(CString("S")), nullptr);
    CVariable* m = module->FindVariable(CString("M"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->storageClass, SC_NONE);
}

}  // namespace
