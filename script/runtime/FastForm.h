// The choice between a checked function's two forms: the statement tree, and the flat form of
// typed operations made from it once after the check. Both give the same results, faults and
// memory; the flat form only runs faster. Tests switch it off to compare the two.
#pragma once

// True (the default): a function that has a flat form runs it; false: every function runs
// its tree.
extern bool g_useFastForm;
