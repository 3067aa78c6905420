// The flat form of a checked function body: typed operations over the frame's cells, run by
// one dispatch loop. It is made from the statement tree at the function's first call and
// does what the tree does, in the same order, with the same faults: a node it has no
// operations for runs as its tree, and a statement it has none for hands the rest of the
// run to the tree executor.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class CCallFrame;
class CExpression;
class CStatement;

// One operation. Operands are slots: a byte offset shifted left by two over one of four
// bases (the frame's cells, the arena, the run's temporaries, the form's constants).
struct CFlatOp {
    const void* handler = nullptr;  // the dispatch loop's code for `code`, set at first run
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    int32_t target = 0;  // index of the operation a jump goes to
    union {
        const void* aux = nullptr;              // what the operation needs besides its slots
        int32_t (*intApply)(int32_t, int32_t);  // a node's own operation
        double (*doubleApply)(double, double);
        int32_t (*intUnary)(int32_t);
        double (*doubleUnary)(double);
        int32_t (*intFromDouble)(double);
        double (*doubleFromInt)(int32_t);
    };
    const CExpression* node = nullptr;      // the node that places the operation's faults
    const CStatement* statement = nullptr;  // the statement the operation belongs to
    uint16_t code = 0;
    // A jump that may go back to this operation or one before it: it is a turn of the run, watched
    // (RunWatch.h) each time it runs. Set when the form is linked.
    bool turn = false;
};

// The targets of a switch: by value - base when the case values lie close, else by value.
struct CFlatSwitch {
    std::vector<int32_t> table;  // operation index or -1
    int32_t base = 0;
    std::unordered_map<int32_t, int32_t> index;
    int32_t otherwise = 0;  // default, or the switch's successor
};

class CFlatForm {
public:
    std::vector<CFlatOp> ops;
    std::vector<uint64_t> constants;
    std::vector<uint32_t> arguments;     // slot and byte size of each argument of a call
    std::vector<CFlatSwitch*> switches;  // owned
    uint32_t temps = 0;                  // 8-byte temporaries a run needs
    // The layout of static cells whose addresses the operations hold (g_staticLayoutCount).
    uint64_t staticLayout = 0;
    // staticLayout once the operations know their handlers; never a layout before.
    uint64_t linkedLayout = UINT64_MAX;
    // A form made before the static cells moved: kept, unused, until the function goes (a
    // run still suspended in it keeps its operations).
    CFlatForm* retired = nullptr;

    CFlatForm() = default;
    ~CFlatForm();
    CFlatForm(const CFlatForm&) = delete;
    CFlatForm& operator=(const CFlatForm&) = delete;
};

// Runs the body of the frame's script function in its flat form, made first when it has
// none. True when the body ran to its end; false when the tree executor is to go on from
// the frame's `next` and `mode` (a statement without flat form, or no room for the run's
// temporaries, which leaves them at the body's entry).
bool RunFlatForm(CCallFrame& frame);
