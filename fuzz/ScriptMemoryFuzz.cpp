// Fuzz target: any sequence of allocations, frees, accesses and string-cell operations at any
// address, checked against the address map; and literal constants read from any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "script/nodes/ConstantExpression.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"

namespace {

// Turns the input into a small program. The lowest bit of the first byte chooses between literal
// parsing and memory operations; for the latter, a reader hands out an opcode, an address and any
// operands until the bytes or the operation limit run out. A list of live blocks mirrors what the
// allocator granted, and its answers are checked against that list. Script faults are expected at
// wild addresses and are caught per operation, so the sequence goes on after one.
constexpr size_t kMaxOperations = 2000;  // keeps one input fast

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool More() const { return p < end; }
    // Reads little-endian. When the input runs short the missing high bytes stay zero, so Take(4)
    // with only 0x12 left gives 0x12.
    uint32_t Take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes && p < end; ++i) v |= uint32_t(*p++) << (8 * i);
        return v;
    }
};

[[noreturn]] void Fail(const char* what, uint32_t address) {
    std::fprintf(stderr, "script memory fuzz: %s at %08X\n", what, address);
    std::abort();
}

void RunMemory(Reader in) {
    // Starting from a reset memory keeps blocks of an earlier input from affecting this one.
    g_scriptMemory.Reset();
    struct Live {
        uint32_t start, size;
    };
    std::vector<Live> live;
    for (size_t n = 0; in.More() && n < kMaxOperations; ++n) {
        const uint32_t op = in.Take(1);
        // Addresses: often near a live block, sometimes anywhere.
        uint32_t address = in.Take(4);
        if (!live.empty() && (op & 0x80)) {
            const Live& b = live[address % live.size()];
            // The whole value picks the block and its high half the position, from 8 bytes before
            // the start to 15 past the end. With one live block of 16 bytes, 0x00140000 gives 20 %
            // 40 - 8 = 12, where an 8-byte read crosses the end.
            address = b.start + (address >> 16) % (b.size + 24) - 8;
        }
        try {
            switch (op % 6) {
                case 0: {
                    const uint32_t size = in.Take(2);
                    const ScriptAddr a = g_scriptMemory.TryAllocate(size, BlockTag::MALLOC);
                    if (ToOffset(a) % 8 != 0) Fail("misaligned block", ToOffset(a));
                    // Offset 0 means that nothing was allocated, so it is not recorded.
                    if (ToOffset(a) != 0) live.push_back({ToOffset(a), size});
                    break;
                }
                case 1:
                    if (!live.empty()) {
                        const size_t k = address % live.size();
                        if (!g_scriptMemory.Free(ScriptAddr{live[k].start}, BlockTag::MALLOC)) {
                            Fail("live block not freed", live[k].start);
                        }
                        live.erase(live.begin() + k);
                    } else {
                        // An arbitrary address is freed only while no block is live, so this
                        // cannot release one the list still holds.
                        g_scriptMemory.Free(ScriptAddr{address}, BlockTag::MALLOC);
                    }
                    break;
                case 2: {
                    const uint64_t soft = g_scriptMemory.SoftFaultCount();
                    g_scriptMemory.Load<uint64_t>(ScriptAddr{address});
                    for (const Live& b : live) {
                        // Only a read lying wholly inside a live block must leave the fault count
                        // alone. The sums are 64-bit so that an address near the top of the range
                        // cannot wrap and seem to fit.
                        if (address >= b.start &&
                            uint64_t(address) + 8 <= uint64_t(b.start) + b.size &&
                            g_scriptMemory.SoftFaultCount() != soft) {
                            Fail("live bytes read as a fault", address);
                        }
                    }
                    break;
                }
                case 3:
                    g_scriptMemory.Store<uint32_t>(ScriptAddr{address}, in.Take(4));
                    break;
                case 4: {
                    const char text[] = "fuzz";
                    // The offset 0 to 4 selects a suffix of the text, from all four characters
                    // down to none.
                    StringCell::Store(ScriptAddr{address}, CString(text + in.Take(1) % 5));
                    break;
                }
                case 5: {
                    CString out;
                    StringCell::Load(ScriptAddr{address}, out);
                    StringCell::Destroy(ScriptAddr{address});
                    break;
                }
            }
        } catch (const CScriptFaultHandler&) {
            const uint32_t a = g_scriptFault.address;
            // Running out of memory says nothing about the address, so the arena check is skipped.
            if (g_scriptFault.kind == ScriptFaultKind::OutOfMemory) continue;
            // The last 8 bytes are exempt because an access may start there and run past the end:
            // 8 bytes from kArenaEnd - 4 overrun by 4.
            if (a >= CScriptMemory::kArenaBegin && a < CScriptMemory::kArenaEnd - 8) {
                Fail("hard fault inside the arena", a);
            }
        }
    }
}

void RunLiterals(const uint8_t* data, size_t size) {
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    // Each constant gets the bytes as a begin and end pair with no terminator behind them; the
    // range is empty when the input is a single byte.
    delete new CIntConstant(begin, end);
    delete new CFloatConstant(begin, end);
    delete new CDoubleConstant(begin, end);
    delete new CStringConstant(begin, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        RunLiterals(data + 1, size - 1);
    } else {
        RunMemory(Reader{data + 1, data + size});
    }
    return 0;
}
