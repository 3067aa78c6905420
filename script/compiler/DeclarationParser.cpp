// The top of the compiler's first pass: file-scope declarations, function headers and the
// local declarations at the head of every block.
#include "script/compiler/DeclarationParser.h"

#include "script/ScriptTexts.h"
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
            ReportCompileError(p, kErrorBadVariableInitialiser, variable->name.text);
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
