// The per-type cell codecs of script variables: element size, clearing, constants, load and save.
#include "script/runtime/TypeHandler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/DataFile.h"
#include "script/nodes/ConstantExpression.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"

namespace {

// Passes over the bytes left behind a value that is not wholly there, so that no later value
// reads them as its own.
void SkipRest(CDataFile& file) {
    uint8_t scratch[256];
    while (file.Remaining() != 0) {
        if (!file.Read(scratch, std::min<uint32_t>(sizeof scratch, file.Remaining()))) return;
    }
}

}  // namespace

void CTypeHandler::Prepare(ScriptAddr, int) const {}
void CTypeHandler::Destroy(ScriptAddr, int) const {}

void CTypeHandler::Zero(ScriptAddr block, int index) const {
    const uint32_t size = ElementSize();
    static const uint8_t kZeros[8] = {};
    g_scriptMemory.WriteUnchecked(ScriptAddr{ToOffset(block) + uint32_t(index) * size}, kZeros,
                                  size);
}

bool CTypeHandler::Load(CDataFile& file, ScriptAddr block, int count) const {
    const uint32_t size = ElementSize();
    const uint64_t wanted = uint64_t(Elements(count)) * size;
    // Only whole elements are read; those past the end of the file keep their values.
    const uint64_t present = std::min<uint64_t>(wanted, file.Remaining() / size * size);
    if (present != 0) {
        std::vector<uint8_t> buffer(present);
        if (!file.Read(buffer.data(), uint32_t(present))) return false;
        g_scriptMemory.WriteUnchecked(block, buffer.data(), uint32_t(present));
    }
    if (present == wanted) return true;
    SkipRest(file);
    return false;
}

bool CTypeHandler::Save(CDataFile& file, ScriptAddr block, int count) const {
    const uint32_t bytes = uint32_t(Elements(count)) * ElementSize();
    std::vector<uint8_t> buffer(bytes);
    for (uint32_t i = 0; i < bytes; i += 8) {
        const uint64_t word =
            g_scriptMemory.LoadUnchecked<uint64_t>(ScriptAddr{ToOffset(block) + i});
        std::memcpy(buffer.data() + i, &word, std::min<uint32_t>(8, bytes - i));
    }
    return file.Write(buffer.data(), bytes);
}

namespace {

// char, int, float, double and pointers: raw cells of their value type.
template <Kind K>
class CScalarHandler final : public CTypeHandler {
public:
    using Value = typename KindTraits<K>::Base::Value;
    uint32_t ElementSize() const override { return sizeof(Value); }
    CExpression* MakeConstant(CExpression* expression) const override {
        if (expression == nullptr || !expression->IsConstant()) return nullptr;
        auto* typed = AsKind<K>(expression);
        return new CConstantExpression<K>(expression->type, expression->position,
                                          static_cast<Value>(typed->Evaluate()));
    }
};

class CStringHandler final : public CTypeHandler {
public:
    uint32_t ElementSize() const override { return StringCell::kCellSize; }
    void Prepare(ScriptAddr block, int count) const override {
        for (int i = 0; i < Elements(count); ++i) StringCell::Init(Cell(block, i));
    }
    void Destroy(ScriptAddr block, int count) const override {
        for (int i = 0; i < Elements(count); ++i) StringCell::Destroy(Cell(block, i));
    }
    void Zero(ScriptAddr block, int index) const override {
        StringCell::Store(Cell(block, index), CString());
    }
    CExpression* MakeConstant(CExpression* expression) const override {
        if (expression == nullptr || !expression->IsConstant()) return nullptr;
        CString value;
        static_cast<CStringExpression*>(expression)->Evaluate(value);
        return new CStringConstant(expression->type, expression->position, value);
    }
    // A record of which nothing is left keeps the cell's value, as a raw value does; one
    // cut short (or with a length beyond the bytes left) becomes the empty string.
    bool Load(CDataFile& file, ScriptAddr block, int count) const override {
        for (int i = 0; i < Elements(count); ++i) {
            if (file.Remaining() == 0) return false;
            CString value;
            const bool whole = value.Load(file);
            StringCell::Store(Cell(block, i), value);
            if (!whole) {
                SkipRest(file);
                return false;
            }
        }
        return true;
    }
    bool Save(CDataFile& file, ScriptAddr block, int count) const override {
        for (int i = 0; i < Elements(count); ++i) {
            CString value;
            StringCell::Load(Cell(block, i), value);
            if (!value.Save(file)) return false;
        }
        return true;
    }

private:
    static ScriptAddr Cell(ScriptAddr block, int index) {
        return ScriptAddr{ToOffset(block) + uint32_t(index) * StringCell::kCellSize};
    }
};

const CScalarHandler<Kind::Char> kCharHandler;
const CScalarHandler<Kind::Int> kIntHandler;
const CScalarHandler<Kind::Float> kFloatHandler;
const CScalarHandler<Kind::Double> kDoubleHandler;
const CScalarHandler<Kind::Pointer> kPointerHandler;
const CStringHandler kStringHandler;

}  // namespace

const CTypeHandler* HandlerFor(TypeCode type) {
    switch (type) {
        case TYPE_CHAR:
            return &kCharHandler;
        case TYPE_INT:
            return &kIntHandler;
        case TYPE_FLOAT:
            return &kFloatHandler;
        case TYPE_DOUBLE:
            return &kDoubleHandler;
        case TYPE_STRING:
            return &kStringHandler;
        default:
            // Every pointer type; a void variable never passes the declaration parser.
            return &kPointerHandler;
    }
}
