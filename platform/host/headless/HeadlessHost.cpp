// The headless host: fake clock, queued box answers printed as one line each.
#include "platform/host/headless/HeadlessHost.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/ExeFolder.h"
#include "platform/host/TextCodec.h"
#include "platform/host/TypedText.h"

namespace kestu {

// The text becomes UTF-8 before it is escaped: in CP932 the second byte of a character can equal a
// backslash (0x5C), while in UTF-8 such a byte only ever stands for itself.
void AppendQuotedCp932(std::string& line, std::string_view cp932) {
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

namespace {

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

// Flushes after each line, so a reader at the other end of a pipe sees a box as soon as it is
// answered.
void PrintToStdout(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

HeadlessHost::HeadlessHost() : boxSink_(PrintToStdout) {}

// A deadline already past leaves the clock where it is, so virtual time never runs backwards. The
// time limit is checked either way.
void HeadlessHost::WaitUntilMs(double deadlineMs) {
    if (deadlineMs > nowMs_) nowMs_ = deadlineMs;
    CheckTime();
}

void HeadlessHost::SleepMs(int ms) {
    if (ms > 0) nowMs_ += ms;
    CheckTime();
}

// A yield on a real machine takes some time too; a loop that yields until a deadline ends.
void HeadlessHost::YieldNow() {
    nowMs_ += 1.0;
    CheckTime();
}

void HeadlessHost::AdvanceMs(double ms) {
    if (ms > 0) nowMs_ += ms;
    CheckTime();
}

// The limits count from the host's start, not from this call: pumps_ is not reset and time is
// measured from kStartMs.
void HeadlessHost::SetLimits(int presents, int pumps, double ms) {
    presentLimit_ = presents;
    pumpLimit_ = pumps;
    timeLimitMs_ = ms;
}

// The limit itself is still allowed: with 1000 ms the clock may stand at 10,001,000, and anything
// beyond that trips it.
void HeadlessHost::CheckTime() {
    if (nowMs_ - kStartMs > timeLimitMs_) LimitReached("time");
}

void HeadlessHost::LimitReached(const char* which) {
    // A handler that returns would be asked again at once by the same loop: once is enough.
    if (inLimit_) return;
    inLimit_ = true;
    std::fprintf(stderr, "headless: limit reached (%s)\n", which);
    std::fflush(stderr);
    if (!limitHandler_) std::exit(kLimitExitStatus);
    // The flag is cleared by a destructor because a handler may throw; a later limit is then still
    // reported.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inLimit_};
    limitHandler_(which);
}

// The schedule sees the line even when no trace sink is set, and before the sink does.
void HeadlessHost::Trace(const std::string& line) {
    NoteTraceLine(line);
    if (traceSink_) traceSink_(line);
}

// The line is kept before the sink runs, so a sink that reads BoxLines() already finds it there.
void HeadlessHost::PrintBoxLine(const std::string& line) {
    boxLines_.Add(line);
    if (boxSink_) boxSink_(line);
    Trace(line);
}

std::string HeadlessHost::ExeFolder() {
    // Looked up on first use and then kept. A folder given to SetExeFolder beforehand is returned
    // without any lookup.
    if (exeFolder_.empty()) exeFolder_ = ReadExeFolder();
    return exeFolder_;
}

void HeadlessHost::QueueBoxAnswer(BoxAnswer answer) {
    Answer queued;
    queued.kind = answer == BoxAnswer::Yes  ? Answer::Kind::Yes
                  : answer == BoxAnswer::No ? Answer::Kind::No
                                            : Answer::Kind::Ok;
    answers_.push_back(queued);
}

void HeadlessHost::QueueInputAnswer(std::string_view utf8) {
    Answer queued;
    queued.kind = Answer::Kind::Input;
    // Converted when queued, since AnswerInputDialog hands the text out as it is and
    // NoteInputDialog quotes it as CP932.
    queued.text = TypedTextToCp932(utf8);
    answers_.push_back(queued);
}

void HeadlessHost::QueueCancelAnswer() {
    Answer queued;
    queued.kind = Answer::Kind::Cancel;
    answers_.push_back(queued);
}

// Boxes and input dialogs share this one queue, oldest first, so answers must be queued in the
// order the prompts will appear. With nothing queued, `answer` is left untouched.
bool HeadlessHost::NextAnswer(Answer& answer) {
    if (answers_.empty()) return false;
    answer = answers_.front();
    answers_.pop_front();
    return true;
}

BoxAnswer HeadlessHost::ShowBox(std::string_view caption, std::string_view text,
                                BoxButtons buttons) {
    // With widgets on, queued answers are neither used nor removed, and the box never counts as
    // unanswered.
    if (useWidgets_) {
        BoxAnswer answer = RunBoxWidgets(caption, text, buttons);
        PrintBoxLine(FormatBoxLine(caption, text, answer, false));
        return answer;
    }
    Answer queued;
    bool unanswered = !NextAnswer(queued);
    BoxAnswer answer;
    if (unanswered) {
        ++unansweredBoxes_;
        // An empty queue and a queued Ok differ in a Yes/No box: the first gives No, the second
        // Yes.
        answer = buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    } else if (buttons == BoxButtons::Ok) {
        // An OK box uses up the next answer whatever its kind: a queued No is gone afterwards and
        // the box still returns Ok.
        answer = BoxAnswer::Ok;
    } else {
        bool no = queued.kind == Answer::Kind::No || queued.kind == Answer::Kind::Cancel ||
                  queued.kind == Answer::Kind::Input;
        answer = no ? BoxAnswer::No : BoxAnswer::Yes;
    }
    PrintBoxLine(FormatBoxLine(caption, text, answer, unanswered));
    return answer;
}

bool HeadlessHost::AnswerInputDialog(std::string_view caption, std::string_view prompt,
                                     bool& decided, std::string& text) {
    // Here false means that no answer was given; `decided` and `text` keep the caller's values.
    if (useWidgets_) return false;
    Answer queued;
    decided = false;
    text.clear();
    // An empty queue leaves the dialog cancelled with an empty text. Unlike ShowBox, this does not
    // raise unansweredBoxes_.
    if (NextAnswer(queued)) {
        switch (queued.kind) {
            case Answer::Kind::Input:
                decided = true;
                text = queued.text;
                break;
            case Answer::Kind::Ok:
            case Answer::Kind::Yes:
                decided = true;
                break;
            case Answer::Kind::No:
            case Answer::Kind::Cancel:
                break;
        }
    }
    NoteInputDialog(caption, prompt, decided, text);
    return true;
}

// Caption Name, prompt Who? and text Bo give: input "Name" "Who?" -> decided "Bo". A cancelled
// dialog's text is not printed.
void HeadlessHost::NoteInputDialog(std::string_view caption, std::string_view prompt, bool decided,
                                   std::string_view text) {
    std::string line = "input ";
    AppendQuotedCp932(line, caption);
    line += ' ';
    AppendQuotedCp932(line, prompt);
    if (decided) {
        line += " -> decided ";
        AppendQuotedCp932(line, text);
    } else {
        line += " -> cancelled";
    }
    PrintBoxLine(line);
}

// Caption Quit and text Sure? with an empty queue give: box "Quit" "Sure?" -> No (unanswered), if
// the box had Yes and No buttons.
std::string FormatBoxLine(std::string_view caption, std::string_view text, BoxAnswer answer,
                          bool unanswered) {
    std::string line = "box ";
    AppendQuotedCp932(line, caption);
    line += ' ';
    AppendQuotedCp932(line, text);
    line += " -> ";
    line += AnswerName(answer);
    if (unanswered) line += " (unanswered)";
    return line;
}

}  // namespace kestu
