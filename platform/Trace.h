// The player's trace of its own steps for the headless player and the tests: start-up and
// shutdown steps, what the windows show. One UTF-8 line each.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Where the lines go; none by default (the windowed player keeps no trace).
void SetTraceSink(std::function<void(const std::string&)> sink);
// True while a sink is set: a caller can skip making a line nobody reads.
bool TraceActive();
// One UTF-8 line, such as "step LoadConfig".
void WriteTrace(std::string_view line);
// A Shift-JIS text as the trace and the request logs show it: UTF-8 in double quotes, with '"',
// '\' and line feeds escaped. A null text shows as "".
std::string QuoteTraceText(const char* cp932);
