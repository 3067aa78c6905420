/*
 * Holds the switch that lets functions run their flat form.
 */
#include "script/runtime/FastForm.h"

bool g_useFastForm = true;
