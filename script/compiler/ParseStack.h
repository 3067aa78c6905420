// Runs a parse on a stack of its own, sized for the compiler's nesting limits.
#pragma once

#include <functional>

// Statements nest up to kMaxStatementNesting deep and the deepest statement may hold an
// expression nested kMaxExpressionNesting deep; under the sanitizers that needs far more
// than the 8 MiB of a main thread. Only the pages a parse touches are ever committed.
constexpr size_t kParseStackSize = size_t{64} << 20;

// Calls `work` on the calling thread, switched to a stack of kParseStackSize bytes, and
// switches back when it returns. An exception from `work` is rethrown here. When no such
// stack can be mapped, or the parse stack is already in use, `work` runs on the caller's.
void RunOnParseStack(const std::function<void()>& work);
