// The typed call nodes and the call resolver: lookup, argument count, argument conversions.
#include "script/runtime/CallExpression.h"

#include <cstdio>

#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/FunctionCall.h"
#include "script/compiler/Resolvers.h"
#include "script/compiler/VariableReference.h"
#include "script/nodes/CastOperator.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptSource.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"

namespace {

// Result cells: 8 bytes hold every kind (a double, a string cell).
constexpr uint32_t kResultCellSize = 8;

// Copies a number or pointer cell (1, 4 or 8 bytes) between two cells of the engine;
// false for any other size.
bool CopyCell(ScriptAddr to, ScriptAddr from, uint32_t size) {
    // Whole cells move as raw bits, so a double copied as uint64_t keeps its exact pattern, NaN
    // included.
    switch (size) {
        case 1:
            g_scriptMemory.StoreUnchecked(to, g_scriptMemory.LoadUnchecked<int8_t>(from));
            return true;
        case 4:
            g_scriptMemory.StoreUnchecked(to, g_scriptMemory.LoadUnchecked<uint32_t>(from));
            return true;
        case 8:
            g_scriptMemory.StoreUnchecked(to, g_scriptMemory.LoadUnchecked<uint64_t>(from));
            return true;
        default:
            return false;
    }
}

}  // namespace

CCallSite::~CCallSite() {
    if (arguments != nullptr && IsLiveScriptObject(arguments)) delete arguments;
    arguments = nullptr;
    // The offset may date from an arena that has since been started afresh, so it is freed only if
    // a RESULT block still begins there.
    if (resultCell != 0 && g_scriptMemory.IsBlockStart(ScriptAddr{resultCell}, BlockTag::RESULT)) {
        StringCell::Destroy(ScriptAddr{resultCell});
        g_scriptMemory.Free(ScriptAddr{resultCell}, BlockTag::RESULT);
    }
    resultCell = 0;
}

// The order of these calls is the parameter order: Run counts the list from its head and stores
// argument i into parameter cell i.
void CCallSite::AddArgument(CExpression* expression) {
    CArgument::Append(arguments, m_last, expression);
    ++argumentCount;
}

void CCallSite::MakeResultCell(const CExpression* call) {
    resultCell = ToOffset(g_scriptMemory.Allocate(kResultCellSize, BlockTag::RESULT));
    // Stamps the cell with the current layout count, which ResultCell compares later to notice
    // that the arena was renewed and the cell must be made again.
    resultLayout = g_staticLayoutCount;
    if (call->type == TYPE_STRING) StringCell::Init(ScriptAddr{resultCell});
}

// The callee must be laid out by now: cellSizes is filled by LayOut in the order of the local
// list, where the parameters come first.
void CCallSite::StoreArgument(const CCallFrame& frame, int i, CExpression* argument) const {
    const ScriptAddr parameter = frame.LocalCell(i);
    // A variable of the parameter's own type: its cell is copied as it is.
    const uint32_t size = function->frame.cellSizes[size_t(i)];
    // CreateFunctionCall has already matched the argument's type to the parameter's, so the bytes
    // need no conversion. An int variable passed to an int parameter is a 4-byte copy with no node
    // evaluated. The leaf test must come first, because CopyCell writes as soon as it is called.
    if (argument->leaf == CExpression::Leaf::Cell &&
        CopyCell(parameter, argument->cellVariable->CellAddress(), size)) {
        return;
    }
    StoreIntoEngineCell(argument, parameter);
}

ScriptAddr CCallSite::Run(const CExpression* call) {
    const ScriptAddr cell = ResultCell(call);
    // The frame exists before the arguments are evaluated, but g_currentFrame and g_frameBase
    // switch only in ExecuteFunction, so names in the arguments still mean the caller's locals. In
    // `f(g(1))`, g's frame is made, run and deleted while f's frame waits.
    auto* frame = new CCallFrame(function, cell, call);
    int i = 0;
    for (CArgument* a = arguments; a != nullptr; a = a->next, ++i) {
        StoreArgument(*frame, i, a->expression);
    }
    frame->ExecuteFunction();
    delete frame;
    return cell;
}

template <Kind K>
void CTypedFunctionCall<K>::DumpSelf(int) {
    std::printf("CFunctionCall( %s )\n", "");
}

template <Kind K>
typename CTypedFunctionCall<K>::Base::Value CTypedFunctionCall<K>::Evaluate() {
    const ScriptAddr cell = Run(this);
    // The cell belongs to the node, not to the frame, so it outlives the deleted frame. A
    // recursive evaluation of this same node writes the same cell, so the value is read right
    // after Run.
    return g_scriptMemory.LoadUnchecked<typename Base::Value>(cell);
}

void CTypedFunctionCall<Kind::String>::DumpSelf(int) {
    std::printf("CFunctionCall( %s )\n", "");
}

void CTypedFunctionCall<Kind::String>::Evaluate(CString& out) {
    StringCell::Load(Run(this), out, this);
}

// The member templates are defined in this source file, so the kinds used elsewhere are
// instantiated here. The string class is a full specialization and needs no such line.
template class CTypedFunctionCall<Kind::Char>;
template class CTypedFunctionCall<Kind::Int>;
template class CTypedFunctionCall<Kind::Float>;
template class CTypedFunctionCall<Kind::Double>;
template class CTypedFunctionCall<Kind::Pointer>;

namespace {

// Answers two views of one new object: `node` as the expression and the result as its call site.
// Delete it through `node`, because ~CCallSite is not virtual.
CCallSite* MakeCall(TypeCode type, const char* position, CScriptFunction* function,
                    CExpression*& node) {
    auto make = [&](auto* typed) {
        node = typed;
        return static_cast<CCallSite*>(typed);
    };
    // Tested before the switch, whose cases name only single scalar codes; a pointer type would
    // otherwise fall into the int default.
    if (IsPointerType(type))
        return make(new CTypedFunctionCall<Kind::Pointer>(type, position, function));
    switch (type) {
        case TYPE_CHAR:
            return make(new CTypedFunctionCall<Kind::Char>(type, position, function));
        case TYPE_FLOAT:
            return make(new CTypedFunctionCall<Kind::Float>(type, position, function));
        case TYPE_DOUBLE:
            return make(new CTypedFunctionCall<Kind::Double>(type, position, function));
        case TYPE_STRING:
            return make(new CTypedFunctionCall<Kind::String>(type, position, function));
        default:
            // int, and void, whose value is never used.
            return make(new CTypedFunctionCall<Kind::Int>(type, position, function));
    }
}

}  // namespace

CExpression* CreateFunctionCall(const char* position, const CString& name,
                                CScriptFunction* function, int argumentCount,
                                CArgument* firstArgument) {
    // A null function means it must be looked up by name: the current source's static functions
    // come first and so hide others of that name, then the script being compiled, or the system
    // functions when no script is. With a function passed in, the name serves only for messages.
    if (function == nullptr) {
        if (g_currentSource != nullptr) function = g_currentSource->FindStaticFunction(name);
        if (function == nullptr) {
            function = g_compilingScript != nullptr
                           ? g_compilingScript->FindFunction(name)
                           : static_cast<CScriptFunction*>(g_systemFunctions.Find(name));
        }
        if (function == nullptr) {
            if (g_compilingScript != nullptr && g_compilingScript->FindMapFunction(name)) {
                ReportCompileError(position, kErrorMapFunctionCall, name.text);
            } else {
                ReportCompileError(position, kErrorUndefined, name.text);
            }
            return nullptr;
        }
    }
    // The loop below steps through arguments and parameters side by side, so the counts must agree
    // or `parameter` would run past the parameters into the other locals or off the list.
    if (argumentCount != function->parameterCount) {
        ReportCompileError(position, kErrorArgumentCount, name.text, argumentCount);
        return nullptr;
    }
    CExpression* node = nullptr;
    CCallSite* call = MakeCall(function->returnType, position, function, node);
    CDeclaration* parameter = function->locals.head;
    int i = 1;
    for (CArgument* a = firstArgument; a != nullptr; a = a->next, ++i) {
        CExpression* argument = a->expression;
        // Detached from the caller's list first, because Optimize may delete the node and answer
        // another one; the list must not keep the old pointer.
        a->expression = nullptr;
        argument = argument != nullptr ? argument->Optimize() : nullptr;
        const TypeCode parameterType = static_cast<CVariable*>(parameter)->type;
        // A char passed to an int parameter is wrapped or replaced here, so StoreArgument never
        // has to convert. A null from Optimize or from the conversion ends in the same error, with
        // `i` counting from 1.
        if (argument != nullptr && argument->type != parameterType) {
            argument = CreateConversion(position, argument, parameterType);
        }
        if (argument == nullptr) {
            ReportCompileError(position, kErrorBadArgument, name.text, i);
            // Takes the arguments already added with it through ~CCallSite; those not yet reached
            // are still in the caller's list.
            delete node;
            return nullptr;
        }
        call->AddArgument(argument);
        parameter = parameter->next;
    }
    return node;
}
