// Runs a parse on a stack of its own, sized for the compiler's nesting limits.
#pragma once

#include <functional>

// Statements nest up to kMaxStatementNesting deep and the deepest statement may hold an
// expression nested kMaxExpressionNesting deep; under the sanitizers that needs far more
// than the 8 MiB of a main thread. Only the pages a parse touches are ever committed.
constexpr size_t kParseStackSize = size_t{64} << 20;

// Calls `work` on a thread whose stack is kParseStackSize bytes and waits for it, so the
// program stays single-threaded in effect. An exception from `work` is rethrown here.
// When no such thread can be made, `work` runs on the caller's stack.
void RunOnParseStack(const std::function<void()>& work);
