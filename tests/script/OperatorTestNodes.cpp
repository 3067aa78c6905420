// Test-only nodes for operator families: the class probe and the arena fixture.
#include "tests/script/OperatorTestNodes.h"

#include "platform/host/TextCodec.h"
#include "script/nodes/ConstantExpression.h"

namespace {

// Names the class of a checked expression node and moves strings between the script arena and the
// test. The class probe tries the operator bases first and the constants after them, using this
// cast helper for the constants. The fixture resets the arena before and after each test, so cells
// made through it need no release of their own, and their offsets must not be kept from one test
// to the next.
template <class T>
bool Is(CExpression* node) {
    return dynamic_cast<T*>(node) != nullptr;
}

}  // namespace

std::string ClassOf(CExpression* node) {
// Each listed combination of kinds becomes one cast test, and the first match returns. An operator
// named "-" on the Int, IntPointer, IntPointer base reads "-:Int<-IntPointer,IntPointer" if that
// combination is listed. A null node fails every cast and ends as "?".
#define KESTU_PROBE_MONOMIAL(R, O)                                            \
    if (auto* n = dynamic_cast<CMonomialOperator<Kind::R, Kind::O>*>(node)) { \
        return std::string(n->GetOperatorName()) + ":" #R "<-" #O;            \
    }
    KESTU_MONOMIAL_INSTANCES(KESTU_PROBE_MONOMIAL)
#undef KESTU_PROBE_MONOMIAL
#define KESTU_PROBE_BINOMIAL(R, L, Rt)                                                  \
    if (auto* n = dynamic_cast<CBinomialOperator<Kind::R, Kind::L, Kind::Rt>*>(node)) { \
        return std::string(n->GetOperatorName()) + ":" #R "<-" #L "," #Rt;              \
    }
    KESTU_BINOMIAL_INSTANCES(KESTU_PROBE_BINOMIAL)
#undef KESTU_PROBE_BINOMIAL
    if (Is<CIntConstant>(node)) return "const:Int";
    if (Is<CCharConstant>(node)) return "const:Char";
    if (Is<CFloatConstant>(node)) return "const:Float";
    if (Is<CDoubleConstant>(node)) return "const:Double";
    if (Is<CStringConstant>(node)) return "const:String";
    if (Is<CPointerConstant>(node)) return "const:Pointer";
    return "?";
}

std::string Utf8Of(const CString& text) {
    return kestu::Cp932ToUtf8Lossy(std::string_view(text.text, size_t(text.length)));
}

std::vector<std::string> MessageTexts(const CCapturedLog& log) {
    std::vector<std::string> texts;
    for (const CompileRecord& r : log.Records()) texts.push_back(kestu::Cp932ToUtf8Lossy(r.text));
    return texts;
}

void OperatorTest::SetUp() {
    CompilerTest::SetUp();
    g_scriptMemory.Reset();
    g_trace.clear();
}

void OperatorTest::TearDown() {
    CompilerTest::TearDown();
    g_scriptMemory.Reset();
}

// The cell is handed out as an offset, the form in which pointer operands hold their addresses.
uint32_t OperatorTest::NewCell(uint32_t size) {
    return ToOffset(g_scriptMemory.Allocate(size, BlockTag::STATIC));
}

uint32_t OperatorTest::NewStringCell(const char* text) {
    const uint32_t cell = NewCell(StringCell::kCellSize);
    // Init comes first so that Store meets an initialised cell and not the raw bytes of a new
    // block.
    StringCell::Init(ScriptAddr{cell});
    StringCell::Store(ScriptAddr{cell}, CString(text));
    return cell;
}

std::string OperatorTest::StringAt(uint32_t cell) {
    CString out;
    StringCell::Load(ScriptAddr{cell}, out);
    // The bytes are copied by length into a string of its own, which outlives the local `out`.
    return std::string(out.text, out.length);
}
