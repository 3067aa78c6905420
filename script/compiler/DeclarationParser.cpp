// The top of the compiler's first pass: file-scope declarations, function headers and the
// local declarations at the head of every block.
#include "script/compiler/DeclarationParser.h"

#include "script/compiler/CompileError.h"
#include "script/compiler/ExpressionParser.h"
#include "script/compiler/ParseStack.h"
#include "script/compiler/Scanner.h"
#include "script/compiler/StatementParser.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"

bool g_parseAborted = false;

namespace {

// "Error1028: 構文エラー: '%s'\n"
const char kErrorSyntax[] = "Error1028: \x8D\\\x95\xB6\x83G\x83\x89\x81[: '%s'\n";
// "Error1033: 'extern': 外部リンケージの宣言は不要です。\n"
const char kErrorExtern[] =
    "Error1033: 'extern': \x8AO\x95\x94\x83\x8A\x83\x93\x83P\x81[\x83W\x82\xCC\x90\xE9"
    "\x8C\xBE\x82\xCD\x95s\x97v\x82\xC5\x82\xB7\x81"
    "B\n";
// "Error1034: 'auto': グローバルスコープで使用することはできません。\n"
const char kErrorGlobalAuto[] =
    "Error1034: 'auto': \x83O\x83\x8D\x81[\x83o\x83\x8B\x83X\x83R\x81[\x83v\x82\xC5\x8Eg"
    "\x97p\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82"
    "\xF1\x81"
    "B\n";
// "Error1035: '%s': '%s' と同時に使用することはできません。\n"
const char kErrorTogether[] =
    "Error1035: '%s': '%s' \x82\xC6\x93\xAF\x8E\x9E\x82\xC9\x8Eg\x97p\x82\xB7\x82\xE9\x82"
    "\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1036: 宣言に型が指定されていません。\n"
const char kErrorNoType[] =
    "Error1036: \x90\xE9\x8C\xBE\x82\xC9\x8C^\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82"
    "\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1038: 'mapfunc': マップ関数に型を指定することはできません。\n"
const char kErrorMapFunctionType[] =
    "Error1038: 'mapfunc': \x83}\x83"
    "b\x83v\x8A\xD6\x90\x94\x82\xC9\x8C^\x82\xF0\x8Ew"
    "\x92\xE8\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82"
    "\xF1\x81"
    "B\n";
// "Error1039: '%s': ポインタに使用することはできません。\n"
const char kErrorPointerWord[] =
    "Error1039: '%s': \x83|\x83"
    "C\x83\x93\x83^\x82\xC9\x8Eg\x97p\x82\xB7\x82\xE9\x82"
    "\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1040: 宣言に識別子が指定されていません。\n"
const char kErrorNoName[] =
    "Error1040: \x90\xE9\x8C\xBE\x82\xC9\x8E\xAF\x95\xCA\x8Eq\x82\xAA\x8Ew\x92\xE8\x82"
    "\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1041: '%s': void 型を使って宣言されました。\n"
const char kErrorVoidDeclared[] =
    "Error1041: '%s': void \x8C^\x82\xF0\x8Eg\x82\xC1\x82\xC4\x90\xE9\x8C\xBE\x82\xB3\x82"
    "\xEA\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";
// "Error1042: '%s: 関数と変数を同時に宣言することはできません。\n"
const char kErrorFunctionAndVariable[] =
    "Error1042: '%s: \x8A\xD6\x90\x94\x82\xC6\x95\xCF\x90\x94\x82\xF0\x93\xAF\x8E\x9E\x82"
    "\xC9\x90\xE9\x8C\xBE\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1043: '%s': 関数の宣言に使用することはできません。\n"
const char kErrorFunctionWord[] =
    "Error1043: '%s': \x8A\xD6\x90\x94\x82\xCC\x90\xE9\x8C\xBE\x82\xC9\x8Eg\x97p\x82\xB7"
    "\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1044: 'mapfunc': マップ関数に引数を指定することはできません。\n"
const char kErrorMapFunctionParameter[] =
    "Error1044: 'mapfunc': \x83}\x83"
    "b\x83v\x8A\xD6\x90\x94\x82\xC9\x88\xF8\x90\x94\x82"
    "\xF0\x8Ew\x92\xE8\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1045: (void) 指定を除いて 'void' は引数の型としては指定できません。\n"
const char kErrorVoidParameter[] =
    "Error1045: (void) \x8Ew\x92\xE8\x82\xF0\x8F\x9C\x82\xA2\x82\xC4 'void' \x82\xCD\x88"
    "\xF8\x90\x94\x82\xCC\x8C^\x82\xC6\x82\xB5\x82\xC4\x82\xCD\x8Ew\x92\xE8\x82\xC5\x82"
    "\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1046: 仮引数に名前が指定されていません。\n"
const char kErrorParameterName[] =
    "Error1046: \x89\xBC\x88\xF8\x90\x94\x82\xC9\x96\xBC\x91O\x82\xAA\x8Ew\x92\xE8\x82"
    "\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1047: '%s': 配列形式の引数は使用できません。ポインタを使用してください。\n"
const char kErrorArrayParameter[] =
    "Error1047: '%s': \x94z\x97\xF1\x8C`\x8E\xAE\x82\xCC\x88\xF8\x90\x94\x82\xCD\x8Eg\x97"
    "p\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\x83|\x83"
    "C\x83\x93\x83^\x82\xF0"
    "\x8Eg\x97p\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n";
// "Error1048: 'mapfunc': 変数の宣言に使用することはできません。\n"
const char kErrorMapFunctionVariable[] =
    "Error1048: 'mapfunc': \x95\xCF\x90\x94\x82\xCC\x90\xE9\x8C\xBE\x82\xC9\x8Eg\x97p\x82"
    "\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B"
    "\n";
// "Error1049: '%s': 変数の初期化が正しく行われていません。\n"
const char kErrorBadInitialiser[] =
    "Error1049: '%s': \x95\xCF\x90\x94\x82\xCC\x8F\x89\x8A\xFA\x89\xBB\x82\xAA\x90\xB3"
    "\x82\xB5\x82\xAD\x8Ds\x82\xED\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1050: '%s': const として宣言されていますが、初期化されていません。\n"
const char kErrorConstNotInitialised[] =
    "Error1050: '%s': const \x82\xC6\x82\xB5\x82\xC4\x90\xE9\x8C\xBE\x82\xB3\x82\xEA\x82"
    "\xC4\x82\xA2\x82\xDC\x82\xB7\x82\xAA\x81"
    "A\x8F\x89\x8A\xFA\x89\xBB\x82\xB3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1051: グローバルスコープで中カッコ '{'
// が見つかりましたが、対応する関数ヘッダーがありません。\n"
const char kErrorStrayBrace[] =
    "Error1051: \x83O\x83\x8D\x81[\x83o\x83\x8B\x83X\x83R\x81[\x83v\x82\xC5\x92\x86\x83J"
    "\x83"
    "b\x83R '{' \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD"
    "\x82\xAA\x81"
    "A\x91\xCE\x89\x9E\x82\xB7\x82\xE9\x8A\xD6\x90\x94\x83w\x83"
    "b\x83_"
    "\x81[\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1052: '%s': ローカルスコープで使用することはできません。\n"
const char kErrorLocalSaveWord[] =
    "Error1052: '%s': \x83\x8D\x81[\x83J\x83\x8B\x83X\x83R\x81[\x83v\x82\xC5\x8Eg\x97p"
    "\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error1020: '%s': 配列のサイズが不正です。\n"
const char kErrorBadArraySize[] =
    "Error1020: '%s': \x94z\x97\xF1\x82\xCC\x83T\x83"
    "C\x83Y\x82\xAA\x95s\x90\xB3\x82"
    "\xC5\x82\xB7\x81"
    "B\n";
// "Error3001: '%s': const 型引数は現在サポートしていません。\n"
const char kErrorConstParameter[] =
    "Error3001: '%s': const \x8C^\x88\xF8\x90\x94\x82\xCD\x8C\xBB\x8D\xDD\x83T\x83|\x81["
    "\x83g\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error3002: '%s': const 型配列は現在サポートしていません。\n"
const char kErrorConstArray[] =
    "Error3002: '%s': const \x8C^\x94z\x97\xF1\x82\xCD\x8C\xBB\x8D\xDD\x83T\x83|\x81[\x83"
    "g\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error3003: '%s': 多次元配列は現在サポートしていません。\n"
const char kErrorMultiDimensional[] =
    "Error3003: '%s': \x91\xBD\x8E\x9F\x8C\xB3\x94z\x97\xF1\x82\xCD\x8C\xBB\x8D\xDD\x83T"
    "\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "Error3004: '#': プリプロセッサ命令は現在サポートしていません。\n"
const char kErrorPreprocessor[] =
    "Error3004: '#': \x83v\x83\x8A\x83v\x83\x8D\x83Z\x83"
    "b\x83T\x96\xBD\x97\xDF\x82\xCD"
    "\x8C\xBB\x8D\xDD\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1"
    "\x81"
    "B\n";

// Set when a recovery skip met a comment that the text never closes: the source ends.
bool g_sourceStopped = false;

// File-scope recovery: behind the rest of the declaration (its `;`, or the brace group met
// first). Null, and the source stopped, when the skip runs into an open comment.
const char* Recover(const char* from) {
    const char* q = SkipDeclaration(from);
    if (q == nullptr) g_sourceStopped = true;
    return q;
}

const char* Expected(const char* at, char expected) {
    ReportCompileError(at, kErrorExpected, expected, DescribeToken(at));
    return nullptr;
}

const char* SaveWordOf(StorageClass storageClass) {
    switch (storageClass) {
        case SC_LOCALSAVE:
            return "localsave";
        case SC_GLOBALSAVE:
            return "globalsave";
        case SC_CONST:
            return "const";
        default:
            return "";
    }
}

// What the storage words of one file-scope declaration said.
struct GlobalWords {
    bool isStatic = false;
    bool isMapFunction = false;
    StorageClass storageClass = SC_NONE;
};

// How an array declarator's size ended: parsed (or no `[` there), refused in a way after
// which a block goes on with its next declaration, or a failed parse.
enum class SizeResult { Ok, Skip, Fail };

// An array declarator's `[size]`, or nothing when no `[` stands at `p`, which then moves
// behind it. `at` receives where an error stood.
SizeResult ParseArraySize(const char*& p, const CString& name, bool isConst, CExpression*& size,
                          const char*& at) {
    size = nullptr;
    at = p;
    if (*p != '[') return SizeResult::Ok;
    if (isConst) {
        ReportCompileError(p, kErrorConstArray, name.text);
        return SizeResult::Skip;
    }
    const char* q = SkipSpace(p + 1);
    if (q == nullptr || (q = ParseConditional(q, size)) == nullptr) {
        ReportCompileError(p, kErrorBadArraySize, name.text);
        return SizeResult::Fail;
    }
    if (*q != ']') {
        at = q;
        Expected(q, ']');
        return SizeResult::Fail;
    }
    if ((q = SkipSpace(q + 1)) == nullptr) return SizeResult::Fail;
    if (*q == '[') {
        at = q;
        ReportCompileError(q, kErrorMultiDimensional, name.text);
        return SizeResult::Skip;
    }
    p = q;
    return SizeResult::Ok;
}

using InitialiserParse = const char* (*)(const char*, CExpression*&);

// An initialiser behind `=` (at `p`): one expression for a scalar, a brace list for an
// array. Null after its message; `at` receives where the error stood.
const char* ParseInitialiser(const char* p, CVariable* variable, InitialiserParse parse,
                             const char*& at) {
    at = p;
    CExpression* expression = nullptr;
    if (variable->arraySize == nullptr) {
        const char* q = parse(p, expression);
        if (q == nullptr) {
            ReportCompileError(p, kErrorBadInitialiser, variable->name.text);
            return nullptr;
        }
        variable->AddInitialiser(expression);
        return q;
    }
    if (*p != '{') return Expected(p, '{');
    const char* q = SkipSpace(p + 1);
    // A list may be empty and may end with a comma; every element is parsed in a loop.
    while (q != nullptr && *q != '}') {
        const char* r = parse(q, expression);
        if (r == nullptr) break;
        variable->AddInitialiser(expression);
        q = r;
        if (*q != ',') break;
        q = SkipSpace(q + 1);
    }
    if (q == nullptr) return nullptr;
    if (*q != '}') {
        at = q;
        return Expected(q, '}');
    }
    return SkipSpace(q + 1);
}

// The parameters and body of a function whose name stands at `nameAt` and whose `(` at
// `open`.
const char* ParseFunctionDefinition(const char* nameAt, const char* open, const CString& name,
                                    TypeCode returnType, const GlobalWords& words) {
    if (words.storageClass != SC_NONE) {
        ReportCompileError(nameAt, kErrorFunctionWord, SaveWordOf(words.storageClass));
        return Recover(open + 1);
    }
    auto* function = new CScriptFunction(name, returnType, nameAt, nullptr);
    g_currentFunction = function;
    CScriptFunction* declared =
        words.isMapFunction ? g_compilingScript->DeclareMapFunction(function, nameAt)
        : words.isStatic    ? g_currentSource->DeclareStaticFunction(function, nameAt)
                            : g_compilingScript->DeclareFunction(function, nameAt);
    if (declared == nullptr) return Recover(open + 1);

    const char* p = SkipSpace(open + 1);
    if (p == nullptr) return Recover(open + 1);
    const char* comma = nullptr;
    for (int index = 0;; ++index) {
        if (const char* behind = SkipWord(p, "const")) {
            ReportCompileError(p, kErrorConstParameter, name.text);
            return Recover(behind);
        }
        TypeCode type = TYPE_VOID;
        const char* q = ParseTypeName(p, type);
        if (q == nullptr) {
            if (index == 0) break;  // an empty list
            ReportCompileError(comma, kErrorSyntaxComma);
            return Recover(comma);
        }
        if ((q = ParsePointerStars(q, type)) == nullptr) return Recover(p);
        if (words.isMapFunction && type != TYPE_VOID) {
            ReportCompileError(nameAt, kErrorMapFunctionParameter);
            return Recover(q);
        }
        if (type == TYPE_VOID) {
            // Plain void only as the whole list, "(void)".
            CString parameterName;
            if (index > 0 || *q == ',') {
                ReportCompileError(nameAt, kErrorVoidParameter);
                return Recover(q);
            }
            if (ParseIdentifier(q, parameterName) != nullptr) {
                ReportCompileError(nameAt, kErrorVoidDeclared, parameterName.text);
                return Recover(q);
            }
            p = q;
            break;
        }
        CString parameterName;
        const char* r = ParseIdentifier(q, parameterName);
        if (r == nullptr) {
            ReportCompileError(q, kErrorParameterName);
            return Recover(q);
        }
        if (*r == '[') {
            ReportCompileError(r, kErrorArrayParameter, parameterName.text);
            return Recover(r);
        }
        // A repeated parameter name is not refused; the first one is found by name.
        function->parameterScope->Declare(
            new CVariable(parameterName, type, q, VK_AUTO, SC_NONE, nullptr));
        if (*r != ',') {
            p = r;
            break;
        }
        comma = r;
        if ((p = SkipSpace(r + 1)) == nullptr) return Recover(r + 1);
    }
    if (*p != ')') {
        Expected(p, ')');
        return Recover(p);
    }
    function->parameterCount = function->locals.count;

    // The body follows at once. A header without one, or a body whose parse was abandoned,
    // leaves the function declared without a body: it never runs, and the abandoned nodes
    // stay only in the registry.
    const char* behindParen = p + 1;
    const char* b = SkipSpace(behindParen);
    CBlockStatement* body = nullptr;
    const char* end =
        b != nullptr ? ParseBlock(b, body, nullptr, nullptr, nullptr, nullptr) : nullptr;
    g_parseAborted = false;
    if (end != nullptr) {
        function->body = body;
        return end;
    }
    return Recover(behindParen);
}

}  // namespace

const char* SkipWord(const char* p, const char* word) {
    const char* end = MatchWord(p, word);
    return end != nullptr ? SkipSpace(end) : nullptr;
}

const char* AbortParse() {
    g_parseAborted = true;
    return nullptr;
}

namespace {

// The loop of ParseSource, run on the parse stack.
const char* ParseDeclarations(const char* p) {
    while (*p != '\0') {
        if (const char* next = ParseGlobalDeclaration(p)) {
            p = next;
            continue;
        }
        if (g_sourceStopped) return nullptr;
        if (*p == '#') {
            ReportCompileError(p, kErrorPreprocessor);
            return nullptr;
        }
        if (*p == '{') {
            ReportCompileError(p, kErrorStrayBrace);
        } else {
            ReportCompileError(p, kErrorSyntax, DescribeToken(p));
        }
        if ((p = SkipDeclaration(p)) == nullptr) return nullptr;
    }
    return p;
}

}  // namespace

const char* ParseSource(const char* p) {
    g_sourceStopped = false;
    g_parseAborted = false;
    const char* end = nullptr;
    RunOnParseStack([&] { end = ParseDeclarations(p); });
    return end;
}

const char* ParseGlobalDeclaration(const char* p) {
    g_currentBlock = nullptr;
    if (*p == ';') {
        const char* q = SkipSpace(p + 1);
        if (q == nullptr) g_sourceStopped = true;
        return q;
    }
    if (const char* q = SkipWord(p, "extern")) {
        ReportCompileError(p, kErrorExtern);
        return Recover(q);
    }
    if (const char* q = SkipWord(p, "auto")) {
        ReportCompileError(p, kErrorGlobalAuto);
        return Recover(q);
    }

    // The storage words, each only at its place in this order.
    GlobalWords words;
    bool anyWord = false;
    if (const char* q = SkipWord(p, "static")) {
        words.isStatic = true;
        anyWord = true;
        p = q;
    }
    if (const char* q = SkipWord(p, "mapfunc")) {
        if (words.isStatic) {
            ReportCompileError(p, kErrorTogether, "mapfunc", "static");
            return Recover(q);
        }
        words.isMapFunction = true;
        anyWord = true;
        p = q;
    }
    if (const char* q = SkipWord(p, "localsave")) {
        words.storageClass = SC_LOCALSAVE;
        anyWord = true;
        p = q;
    }
    if (const char* q = SkipWord(p, "globalsave")) {
        if (words.storageClass == SC_LOCALSAVE) {
            ReportCompileError(p, kErrorTogether, "globalsave", "localsave");
            return Recover(q);
        }
        words.storageClass = SC_GLOBALSAVE;
        anyWord = true;
        p = q;
    }
    if (const char* q = SkipWord(p, "const")) {
        if (words.storageClass != SC_NONE) {
            ReportCompileError(p, kErrorTogether, "const", SaveWordOf(words.storageClass));
            return Recover(q);
        }
        words.storageClass = SC_CONST;
        anyWord = true;
        p = q;
    }

    TypeCode base = TYPE_VOID;
    if (const char* q = ParseTypeName(p, base)) {
        if (words.isMapFunction) {
            ReportCompileError(p, kErrorMapFunctionType);
            return Recover(p);
        }
        p = q;
    } else if (!words.isMapFunction) {
        if (!anyWord) return nullptr;
        ReportCompileError(p, kErrorNoType);
        return Recover(p);
    }

    for (bool first = true;; first = false) {
        const char* start = p;
        TypeCode type = base;
        if ((p = ParsePointerStars(p, type)) == nullptr) return Recover(start);
        if (IsPointerType(type) && words.storageClass != SC_NONE) {
            ReportCompileError(start, kErrorPointerWord, SaveWordOf(words.storageClass));
            return Recover(start);
        }
        const char* nameAt = p;
        CString name;
        if ((p = ParseIdentifier(nameAt, name)) == nullptr) {
            ReportCompileError(nameAt, kErrorNoName);
            return Recover(nameAt);
        }
        if (*p == '(') {
            if (!first) {
                ReportCompileError(nameAt, kErrorFunctionAndVariable, name.text);
                return Recover(p);
            }
            return ParseFunctionDefinition(nameAt, p, name, type, words);
        }
        if (words.isMapFunction) {
            ReportCompileError(nameAt, kErrorMapFunctionVariable);
            return Recover(nameAt);
        }
        if (type == TYPE_VOID) {
            ReportCompileError(nameAt, kErrorVoidDeclared, name.text);
            return Recover(nameAt);
        }
        CExpression* size = nullptr;
        const char* at = nullptr;
        if (ParseArraySize(p, name, words.storageClass == SC_CONST, size, at) != SizeResult::Ok) {
            return Recover(at);
        }
        auto* variable =
            new CVariable(name, type, nameAt, words.isStatic ? VK_FILE_STATIC : VK_GLOBAL,
                          words.storageClass, size);
        if (*p == '=') {
            const char* q = SkipSpace(p + 1);
            if (q == nullptr) return Recover(p + 1);
            if ((p = ParseInitialiser(q, variable, ParseConditional, at)) == nullptr) {
                return Recover(at);
            }
            // A const scalar is folded now, so that later declarations can use its value;
            // when that fails the variable is not declared.
            if (words.storageClass == SC_CONST && !variable->Check()) return Recover(p);
        } else if (words.storageClass == SC_CONST) {
            ReportCompileError(nameAt, kErrorConstNotInitialised, name.text);
            return Recover(nameAt);
        }
        // A clash is reported by the declaring scope; the remaining declarators go on.
        if (words.isStatic) {
            g_currentSource->DeclareFileStatic(variable, nameAt);
        } else {
            g_compilingScript->DeclareVariable(variable, nameAt);
        }
        if (*p == ',') {
            if ((p = SkipSpace(p + 1)) == nullptr) {
                g_sourceStopped = true;
                return nullptr;
            }
            continue;
        }
        if (*p == ';') {
            const char* q = SkipSpace(p + 1);
            if (q == nullptr) g_sourceStopped = true;
            return q;
        }
        Expected(p, ';');
        return Recover(p);
    }
}

const char* ParseLocalDeclaration(const char* p, CBlockStatement* block) {
    if (MatchWord(p, "extern") != nullptr) {
        ReportCompileError(p, kErrorExtern);
        return AbortParse();
    }
    bool isAuto = false;
    bool isStatic = false;
    bool isConst = false;
    if (const char* q = SkipWord(p, "auto")) {
        isAuto = true;
        p = q;
    }
    if (const char* q = SkipWord(p, "static")) {
        if (isAuto) {
            ReportCompileError(p, kErrorTogether, "static", "auto");
            return AbortParse();
        }
        isStatic = true;
        p = q;
    }
    for (const char* saveWord : {"localsave", "globalsave"}) {
        if (MatchWord(p, saveWord) != nullptr) {
            ReportCompileError(p, kErrorLocalSaveWord, saveWord);
            return AbortParse();
        }
    }
    if (const char* q = SkipWord(p, "const")) {
        if (isAuto) {
            ReportCompileError(p, kErrorTogether, "const", "auto");
            return AbortParse();
        }
        isConst = true;
        p = q;
    }
    TypeCode base = TYPE_VOID;
    const char* q = ParseTypeName(p, base);
    if (q == nullptr) {
        if (!isAuto && !isStatic && !isConst) return nullptr;  // the statements begin here
        ReportCompileError(p, kErrorNoType);
        return AbortParse();
    }
    p = q;

    // A local const has storage per source, not per call: it is a static local.
    const VariableKind kind = isStatic || isConst ? VK_STATIC_LOCAL : VK_AUTO;
    const StorageClass storageClass = isConst ? SC_CONST : SC_NONE;
    for (;;) {
        const char* start = p;
        TypeCode type = base;
        if ((p = ParsePointerStars(p, type)) == nullptr) return AbortParse();
        if (isConst && IsPointerType(type)) {
            ReportCompileError(start, kErrorPointerWord, "const");
            return SkipDeclaration(start);
        }
        const char* nameAt = p;
        CString name;
        if ((p = ParseIdentifier(nameAt, name)) == nullptr) {
            ReportCompileError(nameAt, kErrorNoName);
            return AbortParse();
        }
        if (*p == '(') {
            Expected(p, ';');
            return AbortParse();
        }
        if (type == TYPE_VOID) {
            ReportCompileError(nameAt, kErrorVoidDeclared, name.text);
            return AbortParse();
        }
        // The size is parsed with the block that the preceding statement or initialiser
        // left current.
        CExpression* size = nullptr;
        const char* at = nullptr;
        switch (ParseArraySize(p, name, isConst, size, at)) {
            case SizeResult::Ok:
                break;
            case SizeResult::Skip:
                return SkipDeclaration(at);
            case SizeResult::Fail:
                return AbortParse();
        }
        auto* variable = new CVariable(name, type, nameAt, kind, storageClass, size);
        if (*p == '=') {
            // The variable is not visible yet in its own initialiser.
            g_currentBlock = block;
            const char* r = SkipSpace(p + 1);
            if (r == nullptr ||
                (p = ParseInitialiser(r, variable, ParseAssignment, at)) == nullptr) {
                return AbortParse();
            }
        } else if (isConst) {
            ReportCompileError(nameAt, kErrorConstNotInitialised, name.text);
            return SkipDeclaration(nameAt);
        }
        CVariable* declared = kind == VK_STATIC_LOCAL ? block->DeclareStatic(variable, nameAt)
                                                      : block->DeclareAuto(variable, nameAt);
        if (declared == nullptr) return AbortParse();
        if (*p == ',') {
            if ((p = SkipSpace(p + 1)) == nullptr) return AbortParse();
            continue;
        }
        if (*p != ';') {
            Expected(p, ';');
            return AbortParse();
        }
        return SkipSpace(p + 1);
    }
}

const char* ParseLocalDeclarations(const char* p, CBlockStatement* block) {
    while (const char* next = ParseLocalDeclaration(p, block)) p = next;
    return p;
}
