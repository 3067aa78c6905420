// What a built-in does until its own behaviour lands.
#include "app/builtins/StandIns.h"

#include <cstdio>
#include <string>

#include "app/builtins/BuiltinCall.h"
#include "app/builtins/BuiltinTable.h"
#include "platform/FrameStep.h"
#include "platform/Trace.h"

namespace {

// One flag per built-in index, set on its first call, so a script that calls it in a loop reports
// the name once.
bool g_named[kBuiltinCount] = {};

// Picks the setter by the declared return type, so the result has the kind the script expects; a
// void built-in sets none.
void WriteFailureValue(const BuiltinEntry& entry) {
    switch (entry.returnType) {
        case TYPE_VOID:
            return;
        case TYPE_FLOAT:
            SetResultFloat(0.0f);
            return;
        case TYPE_DOUBLE:
            SetResultDouble(0.0);
            return;
        case TYPE_STRING:
            SetResultString(CString(""));
            return;
        default:  // int and every pointer
            SetResultInt(0);
            return;
    }
}

}  // namespace

void RunStandIn(int index) {
    // Must precede both array lookups; kBuiltinCount itself is already out of range, and such a
    // call sets no result.
    if (index < 0 || index >= kBuiltinCount) return;
    const BuiltinEntry& entry = GetBuiltinTable()[index];
    if (!g_named[index]) {
        g_named[index] = true;
        std::fprintf(stderr, "kestu2run: built-in %s is a stand-in\n", entry.name);
        WriteTrace(std::string("stand-in ") + entry.name);
    }
    // Runs on every call, not just the first, so a script looping on it still pumps messages.
    if (entry.kind == BuiltinKind::Frames) {
        PeekAllMessage();
        SyncFrame();
        FlipScreen();
    }
    WriteFailureValue(entry);
}
