// The trace sink.
#include "platform/Trace.h"

#include "platform/host/TextCodec.h"

namespace {

// Function-local, so it is built on first use and starts out empty, whichever file traces first.
std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void SetTraceSink(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}

bool TraceActive() {
    return static_cast<bool>(Sink());
}

void WriteTrace(std::string_view line) {
    if (Sink()) Sink()(std::string(line));
}

std::string QuoteTraceText(const char* cp932) {
    std::string quoted = "\"";
    // Escaping comes after the conversion: the second byte of a Shift-JIS character can equal a
    // backslash, while in UTF-8 that byte stands only for itself.
    for (char c : kestu::Cp932ToUtf8Lossy(cp932 ? cp932 : "")) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}
