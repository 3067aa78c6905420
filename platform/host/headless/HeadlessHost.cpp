// The headless host: fake clock, queued box answers printed as one line each.
#include "platform/host/headless/HeadlessHost.h"

#include <cstdio>

#include "platform/host/ExeFolder.h"
#include "platform/host/TextCodec.h"

namespace kestu {

namespace {

void AppendQuoted(std::string& line, std::string_view cp932) {
    line += '"';
    for (char c : Cp932ToUtf8Lossy(cp932)) {
        switch (c) {
            case '"':
                line += "\\\"";
                break;
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            default:
                line += c;
        }
    }
    line += '"';
}

const char* AnswerName(BoxAnswer answer) {
    switch (answer) {
        case BoxAnswer::Yes:
            return "Yes";
        case BoxAnswer::No:
            return "No";
        case BoxAnswer::Ok:
            break;
    }
    return "OK";
}

void PrintToStdout(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

HeadlessHost::HeadlessHost() : boxSink_(PrintToStdout) {}

void HeadlessHost::WaitUntilMs(double deadlineMs) {
    if (deadlineMs > nowMs_) nowMs_ = deadlineMs;
}

void HeadlessHost::SleepMs(int ms) {
    if (ms > 0) nowMs_ += ms;
}

// A yield on a real machine takes some time too; a loop that yields until a deadline ends.
void HeadlessHost::YieldNow() {
    nowMs_ += 1.0;
}

void HeadlessHost::AdvanceMs(double ms) {
    if (ms > 0) nowMs_ += ms;
}

std::string HeadlessHost::ExeFolder() {
    if (exeFolder_.empty()) exeFolder_ = ReadExeFolder();
    return exeFolder_;
}

BoxAnswer HeadlessHost::ShowBox(std::string_view caption, std::string_view text,
                                BoxButtons buttons) {
    bool unanswered = boxAnswers_.empty();
    BoxAnswer answer;
    if (unanswered) {
        ++unansweredBoxes_;
        answer = buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    } else {
        BoxAnswer queued = boxAnswers_.front();
        boxAnswers_.pop_front();
        if (buttons == BoxButtons::Ok) {
            answer = BoxAnswer::Ok;
        } else {
            answer = queued == BoxAnswer::No ? BoxAnswer::No : BoxAnswer::Yes;
        }
    }
    boxLines_.push_back(FormatBoxLine(caption, text, answer, unanswered));
    if (boxSink_) boxSink_(boxLines_.back());
    return answer;
}

std::string FormatBoxLine(std::string_view caption, std::string_view text, BoxAnswer answer,
                          bool unanswered) {
    std::string line = "box ";
    AppendQuoted(line, caption);
    line += ' ';
    AppendQuoted(line, text);
    line += " -> ";
    line += AnswerName(answer);
    if (unanswered) line += " (unanswered)";
    return line;
}

}  // namespace kestu
