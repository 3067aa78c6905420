// The typed call nodes: one class per result kind, each running its callee in a new frame.
#pragma once

#include "platform/CString.h"
#include "script/nodes/DirectEvaluation.h"
#include "script/nodes/Expression.h"
#include "script/runtime/Variable.h"

class CArgument;
class CCallFrame;
class CScriptFunction;

// The part every typed call shares: the callee, the checked arguments and the result cell,
// an arena cell of the node's kind made at its first evaluation (zero, or empty for a
// string) that keeps its value between evaluations.
class CCallSite {
public:
    CScriptFunction* function;
    int argumentCount = 0;
    CArgument* arguments = nullptr;  // owned
    uint32_t resultCell = 0;
    uint64_t resultLayout = 0;  // the static layout in force when the result cell was made

    explicit CCallSite(CScriptFunction* function) : function(function) {}
    ~CCallSite();
    void AddArgument(CExpression* expression);

    // Makes the frame for the call node `call` (this site), evaluates each argument into
    // its parameter's cell, runs the callee and frees the frame. On an exception nothing is
    // touched: the frames are freed by DeleteCallFrames. Answers the result cell.
    ScriptAddr Run(const CExpression* call);
    // The steps of Run: the result cell, made at the first call; the value of argument i
    // stored into its parameter's cell of the frame made for the call.
    ScriptAddr ResultCell(const CExpression* call) {
        // Made at the first call, and again once the arena was started afresh and the statics
        // laid out anew (tests do that): the old cell went with the old arena.
        if (resultCell == 0 || resultLayout != g_staticLayoutCount) MakeResultCell(call);
        return ScriptAddr{resultCell};
    }
    void StoreArgument(const CCallFrame& frame, int i, CExpression* argument) const;

private:
    CArgument* m_last = nullptr;

    void MakeResultCell(const CExpression* call);
};

template <Kind K>
class CTypedFunctionCall final : public KindTraits<K>::Base, public CCallSite {
public:
    using Base = typename KindTraits<K>::Base;
    CTypedFunctionCall(TypeCode type, const char* position, CScriptFunction* function)
        : Base(type, position), CCallSite(function) {}

    // Resolved once: the node stays as it is.
    CExpression* Optimize() override { return this; }
    void DumpSelf(int indent) override;
    typename Base::Value Evaluate() override;
    KESTU_DIRECT_EVALUATION(CTypedFunctionCall)
};

template <>
class CTypedFunctionCall<Kind::String> final : public CStringExpression, public CCallSite {
public:
    CTypedFunctionCall(TypeCode type, const char* position, CScriptFunction* function)
        : CStringExpression(type, position), CCallSite(function) {}
    CExpression* Optimize() override { return this; }
    void DumpSelf(int indent) override;
    void Evaluate(CString& out) override;
};
