// The application's trace of its own steps (start-up, shutdown, stand-ins) for the headless player.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Where the lines go; none by default (the windowed player keeps no trace).
void SetAppTraceSink(std::function<void(const std::string&)> sink);
// One UTF-8 line, such as "step LoadConfig".
void TraceApp(std::string_view line);
