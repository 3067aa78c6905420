// The application's trace sink.
#include "app/AppTrace.h"

namespace {

// Built on first use, so even a call during static initialisation finds it ready.
std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void SetAppTraceSink(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}

void TraceApp(std::string_view line) {
    // An empty sink drops the line before any copy is made.
    if (Sink()) Sink()(std::string(line));
}
