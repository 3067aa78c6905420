// Fuzz target: bytes steer the well-typed program generator (a seed, hostile or plain, then the
// choices); the program runs through the statement trees and through the flat forms in fresh
// engines, and any difference in output, faults or memory aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/script/TwoFormRun.h"
#include "../tests/script/WellTypedProgramGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > 4096) return 0;
    uint32_t seed = 0;
    for (int i = 0; i < 4; ++i) seed |= uint32_t(data[i]) << (8 * i);
    const bool hostile = (data[4] & 1) != 0;
    WellTypedProgramGenerator generator(seed, data + 5, size - 5);
    const std::string text = generator.Generate(hostile, (data[4] & 2) != 0);

    const two_form::Record tree = two_form::Run(text, false, "main");
    if (!tree.compileLog.empty()) {
        std::fprintf(stderr, "the generator wrote a program that does not check:\n%s\n%s\n",
                     tree.compileLog.c_str(), text.c_str());
        std::abort();
    }
    const two_form::Record fast = two_form::Run(text, true, "main");
    // Where the host stack ends a recursion is each form's own: only the fault must match.
    const std::string difference =
        !two_form::StoppedByHostStack(tree) ? two_form::Difference(tree, fast)
        : !two_form::EndedByNesting(fast)
            ? "the tree ran out of host stack, the flat form did not:\n" + fast.outcomes
            : "";
    if (!difference.empty()) {
        std::fprintf(stderr, "the two forms differ: %s\nin:\n%s\n", difference.c_str(),
                     text.c_str());
        std::abort();
    }
    return 0;
}
