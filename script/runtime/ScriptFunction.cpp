// Script and system functions: return type, locals with the parameters first, body, labels.
#include "script/runtime/ScriptFunction.h"

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/runtime/BlockStatement.h"
#include "script/runtime/FlatForm.h"
#include "script/runtime/LabelStatement.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/Variable.h"

namespace {

std::string Key(const CString& name) {
    return std::string(name.text, name.length);
}

}  // namespace

CScriptFunction::CScriptFunction(const CString& name, TypeCode returnType, const char* position,
                                 Handler handler)
    : CDeclaration(name, position),
      returnType(returnType),
      parameterScope(new CScope(locals)),
      handler(handler) {}

// The body and the labels belong to the registry and the blocks; the function lets go of
// its label items and deletes its locals and parameter scope.
CScriptFunction::~CScriptFunction() {
    delete flat;
    flat = nullptr;
    CStatementItem::ReleaseList(labels.first);
    labels = CStatementChain();
    if (locals.head != nullptr && IsLiveScriptObject(locals.head)) delete locals.head;
    locals.head = nullptr;
    if (parameterScope != nullptr && IsLiveScriptObject(parameterScope)) delete parameterScope;
    parameterScope = nullptr;
}

CNamedLabelStatement* CScriptFunction::DefineLabel(CNamedLabelStatement* label,
                                                   const char* position) {
    if (FindLabel(label->name) != nullptr) {
        ReportCompileError(position, kErrorLabelRedefined, label->name.text);
        return nullptr;
    }
    labels.Append(label);
    m_labelIndex.emplace(Key(label->name), label);
    return label;
}

CNamedLabelStatement* CScriptFunction::FindLabel(const CString& name) const {
    auto found = m_labelIndex.find(Key(name));
    return found == m_labelIndex.end() ? nullptr : found->second;
}

bool CScriptFunction::CheckBody() {
    if (body == nullptr) return false;
    g_currentSource = source;
    if (source != nullptr) g_compileFileName = source->GetFullPath();
    g_currentFunction = this;
    runnable = body->Check(nullptr, MODE_ENTER);
    return runnable;
}
