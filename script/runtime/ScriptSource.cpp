// A script source: a node of the source tree with its text, line index and own declarations.
#include "script/runtime/ScriptSource.h"

#include <cstring>

#include "script/ScriptTexts.h"
#include "script/compiler/DeclarationParser.h"
#include "script/compiler/Scanner.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/Variable.h"

// Holds one source's text and compiles it, keeping the file statics and static functions it
// declares in two chains that share one set of names. SetText has to come before ParseText, which
// publishes the source through g_currentSource and leaves it set on return. The Declare methods
// look in both chains before they append, while the Add methods append directly.
CScriptSource* g_currentSource = nullptr;

CScriptSource::CScriptSource(CSourceTreeFolder* parent, const char* name)
    : CSourceTreeNode(parent, name) {}

CScriptSource::~CScriptSource() {
    fileStatics.Delete();
    // DeleteScriptObjects may have destroyed the head already, so the pointer is tested by address
    // against the selected list before it is deleted.
    if (staticLocals.head != nullptr && IsLiveScriptObject(staticLocals.head)) {
        delete staticLocals.head;
    }
    staticLocals.head = nullptr;
    staticFunctions.Delete();
}

CRecord* CScriptSource::Clone() const {
    return new CScriptSource(nullptr, "");
}

CRecord* CScriptSource::CreateNext(CDataFile&) {
    // The sibling gets the same parent, so GetFullPath puts it in the same folder; Clone leaves
    // its copy without one.
    return new CScriptSource(parent, "");
}

void CScriptSource::SetText(const char* bytes, int32_t length) {
    text = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
    // With length 0 nothing is copied, so bytes may be null and the text becomes a lone NUL.
    if (length > 0) std::memcpy(text.get(), bytes, static_cast<size_t>(length));
    text[length] = '\0';
    textLength = length;
}

void CScriptSource::ParseText() {
    if (text == nullptr) return;
    g_currentSource = this;
    g_compileFileName = GetFullPath();
    // Built before parsing, so LineOf can already answer for positions reported while the parse
    // runs.
    lineIndex = std::make_unique<CLineIndex>(text.get());
    const char* start = SkipSpace(text.get());
    if (start != nullptr) ParseSource(start);
}

int CScriptSource::LineOf(const char* position) const {
    return lineIndex != nullptr ? lineIndex->LineOf(position) : 0;
}

CVariable* CScriptSource::DeclareFileStatic(CVariable* variable, const char* position) {
    // On a clash the declaration is not deleted here; the caller still holds it.
    if (CheckRedefinition(variable, position) != nullptr) return nullptr;
    return AddFileStatic(variable);
}

CScriptFunction* CScriptSource::DeclareStaticFunction(CScriptFunction* function,
                                                      const char* position) {
    if (CheckRedefinition(function, position) != nullptr) return nullptr;
    return AddStaticFunction(function);
}

CDeclaration* CScriptSource::CheckRedefinition(CDeclaration* declaration, const char* position) {
    CDeclaration* clash = fileStatics.Find(declaration->name);
    if (clash == nullptr) clash = staticFunctions.Find(declaration->name);
    if (clash != nullptr) ReportCompileError(position, kErrorSameFile, declaration->name.text);
    return clash;
}

CVariable* CScriptSource::AddFileStatic(CVariable* variable) {
    // Read before the append: with two statics counted, the new one gets index 2.
    variable->storageIndex = fileStatics.count;
    fileStatics.Append(variable);
    return variable;
}

CScriptFunction* CScriptSource::AddStaticFunction(CScriptFunction* function) {
    staticFunctions.Append(function);
    return function;
}

CVariable* CScriptSource::FindFileStatic(const CString& name) const {
    return static_cast<CVariable*>(fileStatics.Find(name));
}

CScriptFunction* CScriptSource::FindStaticFunction(const CString& name) const {
    return static_cast<CScriptFunction*>(staticFunctions.Find(name));
}
