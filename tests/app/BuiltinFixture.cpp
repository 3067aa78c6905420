// Test support for built-in handlers: the real table, direct calls in a frame, and scripts.
#include "BuiltinFixture.h"

#include "app/builtins/BuiltinTable.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/Script.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFunction.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "script/runtime/StringCell.h"
#include "script/runtime/Variable.h"

namespace {

// Compares names along the linked list of system functions and returns the first match, or null at
// the end of the list. The static cast relies on each declaration in that list being a
// CScriptFunction.
CScriptFunction* FindSystemFunction(const char* name) {
    for (CDeclaration* d = g_systemFunctions.head; d != nullptr; d = d->next) {
        if (std::string(d->name.text) == name) return static_cast<CScriptFunction*>(d);
    }
    return nullptr;
}

}  // namespace

void BuiltinTest::SetUp() {
    // Memory is reset before the base setup and the registration, so whatever they allocate
    // belongs to the fresh memory.
    g_scriptMemory.Reset();
    ModuleTest::SetUp();
    RegisterSystemFunctions();
    // Points the registry at the script's own objects once the built-ins are declared, so what a
    // test compiles next is kept apart from them.
    SetObjectRegistry(&g_scriptObjects);
}

void BuiltinTest::TearDown() {
    // Frames, variables and the result cell are released while script memory still holds their
    // cells. The reset has to stay last.
    DeleteCallFrames();
    module->FreeVariables();
    if (m_result != kNullScriptAddr) StringCell::Destroy(m_result);
    m_result = kNullScriptAddr;
    ModuleTest::TearDown();
    g_scriptMemory.Reset();
}

void BuiltinTest::Call(const char* name, bool takeResult) {
    // The pushed values are taken before the lookup, so an unknown name, which returns early,
    // cannot leave them for the next call.
    std::vector<Value> values = std::move(m_values);
    m_values.clear();
    CScriptFunction* function = FindSystemFunction(name);
    ASSERT_NE(function, nullptr) << name;
    // One 8-byte cell, wide enough for a double, is made on the first call and reused until
    // TearDown.
    if (m_result == kNullScriptAddr) {
        m_result = g_scriptMemory.Allocate(8, BlockTag::RESULT);
        StringCell::Init(m_result);
    }
    auto* frame = new CCallFrame(function, takeResult ? m_result : kNullScriptAddr);
    // Surplus values are dropped: three pushed for two parameters gives min(2, 3) = 2 stores. With
    // too few, the remaining cells stay as the frame made them.
    const int count = std::min<int>(function->parameterCount, static_cast<int>(values.size()));
    for (int i = 0; i < count; ++i) {
        const ScriptAddr cell = frame->LocalCell(i);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    StringCell::Store(cell, CString(v.c_str()));
                } else if constexpr (std::is_same_v<T, ScriptAddr>) {
                    g_scriptMemory.StoreUnchecked<uint32_t>(cell, ToOffset(v));
                } else {
                    g_scriptMemory.StoreUnchecked<T>(cell, v);
                }
            },
            values[size_t(i)]);
    }
    frame->ExecuteFunction();
    delete frame;
}

// The result readers interpret the cell's bytes without a type check, so a Call must come first
// and the reader must match the built-in's return type.
int32_t BuiltinTest::IntResult() const {
    return g_scriptMemory.LoadUnchecked<int32_t>(m_result);
}
float BuiltinTest::FloatResult() const {
    return g_scriptMemory.LoadUnchecked<float>(m_result);
}
double BuiltinTest::DoubleResult() const {
    return g_scriptMemory.LoadUnchecked<double>(m_result);
}
ScriptAddr BuiltinTest::PointerResult() const {
    return ScriptAddr{g_scriptMemory.LoadUnchecked<uint32_t>(m_result)};
}
std::string BuiltinTest::StringResult() const {
    CString text;
    StringCell::Load(m_result, text);
    return text.text;
}

void BuiltinTest::Build(const std::string& text) {
    CompileText(text);
    CheckScript(*module);
    EXPECT_EQ(Codes(), "") << log.bytes;
    module->InitVariables();
}

// A missing function fails the test but returns only from here; the calling test goes on.
void BuiltinTest::Run(const char* name) {
    CScriptFunction* f = module->FindFunction(CString(name));
    ASSERT_NE(f, nullptr) << name;
    RunInNewFrame(f);
}

CVariable* BuiltinTest::Global(const char* name) const {
    CVariable* v = module->FindVariable(CString(name));
    EXPECT_NE(v, nullptr) << name;
    return v;
}

ScriptAddr BuiltinTest::GlobalAddress(const char* name) const {
    CVariable* v = Global(name);
    return v != nullptr ? v->CellAddress() : kNullScriptAddr;
}

namespace {

// Steps in whole cells: element 3 of size 8 lies 24 bytes past the base.
ScriptAddr Element(ScriptAddr base, int element, uint32_t size) {
    return ScriptAddr{ToOffset(base) + size * uint32_t(element)};
}

}  // namespace

int32_t BuiltinTest::GlobalInt(const char* name, int element) const {
    return g_scriptMemory.LoadUnchecked<int32_t>(Element(GlobalAddress(name), element, 4));
}
float BuiltinTest::GlobalFloat(const char* name, int element) const {
    return g_scriptMemory.LoadUnchecked<float>(Element(GlobalAddress(name), element, 4));
}
double BuiltinTest::GlobalDouble(const char* name, int element) const {
    return g_scriptMemory.LoadUnchecked<double>(Element(GlobalAddress(name), element, 8));
}
std::string BuiltinTest::GlobalString(const char* name, int element) const {
    CString text;
    StringCell::Load(Element(GlobalAddress(name), element, 8), text);
    return text.text;
}
