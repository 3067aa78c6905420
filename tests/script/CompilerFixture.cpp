// Test support for the compiler front: a captured compile log, a current source over an
// in-memory text, the registry of live objects and an S-expression printer of raw trees.
#include "CompilerFixture.h"

#include <cstdio>

#include "script/compiler/FunctionCall.h"
#include "script/compiler/UntypedNodes.h"
#include "script/compiler/VariableReference.h"
#include "script/nodes/ConstantExpression.h"
#include "script/runtime/ScriptObject.h"

// Gives compiler tests their surroundings and turns results into values that are easy to compare.
// SetUp points the compiler's globals at objects the fixture owns, SetText supplies the text to
// parse, and errors written meanwhile collect as bytes in the log. Records cuts those bytes back
// into file, line and message, while ToSExpression prints the tree that came out. TearDown must
// clear the globals before their owners go.
std::vector<CompileRecord> CCapturedLog::Records() const {
    std::vector<CompileRecord> records;
    size_t at = 0;
    while (at < bytes.size()) {
        CompileRecord r;
        size_t fileEnd = bytes.find('\n', at);
        if (fileEnd == std::string::npos) break;
        r.file = bytes.substr(at, fileEnd - at);
        size_t lineEnd = bytes.find('\n', fileEnd + 1);
        if (lineEnd == std::string::npos) break;
        // The number starts seven characters after the line feed that ends the file name: one for
        // that line feed and six for "Line: ". In "a\nLine: 4\n", fileEnd is 1 and lineEnd is 9,
        // so one character is read at 8.
        r.line = std::atoi(bytes.substr(fileEnd + 7, lineEnd - fileEnd - 7).c_str());
        size_t textEnd = bytes.find('\n', lineEnd + 1);
        // A message runs through its first line feed, or to the end of the bytes if it was cut and
        // has none.
        textEnd = textEnd == std::string::npos ? bytes.size() : textEnd + 1;
        r.text = bytes.substr(lineEnd + 1, textEnd - lineEnd - 1);
        if (r.text.rfind("Error", 0) == 0 || r.text.rfind("Warning", 0) == 0) {
            r.code = r.text.substr(0, r.text.find(':'));
        }
        records.push_back(r);
        at = textEnd;
    }
    return records;
}

void CompilerTest::SetUp() {
    SetObjectRegistry(&g_scriptObjects);
    g_compileLog = &log;
    g_compileFileName = CString("S\\test.ks");
    module = std::make_unique<CScript>();
    g_compilingScript = module.get();
    source = std::make_unique<CScriptSource>(CString("test.ks"));
    g_currentSource = source.get();
}

// The shutdown order: the module and the sources go first, then the registry deletes
// whatever compiled objects remain.
void CompilerTest::TearDown() {
    // The globals are raw pointers into objects held by the fixture, so they are cleared before
    // those objects are destroyed.
    g_currentSource = nullptr;
    g_compilingScript = nullptr;
    g_compileLog = nullptr;
    source.reset();
    module.reset();
    DeleteScriptObjects();
}

const char* CompilerTest::SetText(const std::string& t) {
    // The text is copied into the fixture first because the line index and the returned pointer
    // both refer to that copy. Another call replaces it, so positions from an earlier text must
    // not be used afterwards.
    text = t;
    source->lineIndex = std::make_unique<CLineIndex>(text.c_str());
    return text.c_str();
}

namespace {

std::string Number(const char* format, double value, const char* suffix) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer) + suffix;
}

}  // namespace

std::string ToSExpression(CExpression* node) {
    if (node == nullptr) return "NULL";
    if (auto* b = dynamic_cast<CUntypedBinaryOperator*>(node)) {
        return std::string("(") + b->GetOperatorName() + " " + ToSExpression(b->left) + " " +
               ToSExpression(b->right) + ")";
    }
    if (auto* u = dynamic_cast<CUntypedUnaryOperator*>(node)) {
        std::string op = u->GetOperatorName();
        // A cast adds its target type to the operator, which keeps casts to int and to float apart
        // in the output.
        if (u->family == UnaryFamily::Cast) op.append(":").append(GetTypeName(u->type).text);
        return "(" + op + " " + ToSExpression(u->operand) + ")";
    }
    if (auto* t = dynamic_cast<CUntypedTrinomialOperator*>(node)) {
        return "(? " + ToSExpression(t->condition) + " " + ToSExpression(t->then) + " " +
               ToSExpression(t->otherwise) + ")";
    }
    if (auto* c = dynamic_cast<CFunctionCall*>(node)) {
        std::string s = std::string("(call ") + c->name.text;
        for (CArgument* a = c->arguments; a != nullptr; a = a->next) {
            s.append(" ").append(ToSExpression(a->expression));
        }
        return s + ")";
    }
    // This matches the Kind::Int form of a variable reference; a node that fits none of these
    // casts prints as "?".
    if (auto* r = dynamic_cast<CVariableReference<Kind::Int>*>(node)) return r->name.text;
    if (auto* i = dynamic_cast<CIntConstant*>(node)) return std::to_string(i->value);
    if (auto* f = dynamic_cast<CFloatConstant*>(node)) return Number("%g", f->value, "f");
    if (auto* d = dynamic_cast<CDoubleConstant*>(node)) return Number("%g", d->value, "d");
    if (auto* s = dynamic_cast<CStringConstant*>(node)) {
        return "\"" + std::string(s->value.text) + "\"";
    }
    return "?";
}
