// The host for tests and demos: a fake clock, boxes answered from a queue, no SDL at all.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/Host.h"

namespace kestu {

class HeadlessHost : public Host {
public:
    // Where the fake clock starts: far from 0, so the first frame is late as at a real start.
    static constexpr double kStartMs = 10'000'000.0;

    HeadlessHost();

    // ---- Clock: every wait advances virtual time at once ----------------------------------
    double NowMs() override { return nowMs_; }
    void WaitUntilMs(double deadlineMs) override;
    void SleepMs(int ms) override;
    void YieldNow() override;
    // Moves the clock by ms (a test's own passage of time); negative values are ignored.
    void AdvanceMs(double ms);

    std::string ExeFolder() override;
    void SetExeFolder(std::string folder) { exeFolder_ = std::move(folder); }

    // ---- Message boxes --------------------------------------------------------------------
    // Each box takes the next queued answer. Ok answers an OK box, and in a Yes/No box presses
    // the default button (Yes). With the queue empty a box answers OK (No in a Yes/No box) and
    // counts as unanswered. Every box prints one line to the box sink (stdout by default):
    //   box "<caption>" "<text>" -> OK|Yes|No[ (unanswered)]
    BoxAnswer ShowBox(std::string_view caption, std::string_view text, BoxButtons buttons) override;
    void QueueBoxAnswer(BoxAnswer answer) { boxAnswers_.push_back(answer); }
    size_t QueuedBoxAnswers() const { return boxAnswers_.size(); }
    int UnansweredBoxes() const { return unansweredBoxes_; }
    // Every box line so far, in order, without the line feed.
    const std::vector<std::string>& BoxLines() const { return boxLines_; }
    // Replaces where box lines go (the line without its line feed).
    void SetBoxSink(std::function<void(const std::string&)> sink) { boxSink_ = std::move(sink); }

    // ---- Audio (HeadlessAudio.cpp) ----------------------------------------------------------
    // No device: the mixer runs on the fake clock (Host::OpenAudio). Each sound or music request
    // line goes to the box sink beside the box lines and is kept here, in order.
    void LogAudio(std::string_view line) override;
    const std::vector<std::string>& AudioLines() const { return audioLines_; }

private:
    std::vector<std::string> audioLines_;
    double nowMs_ = kStartMs;
    std::string exeFolder_;
    std::deque<BoxAnswer> boxAnswers_;
    int unansweredBoxes_ = 0;
    std::vector<std::string> boxLines_;
    std::function<void(const std::string&)> boxSink_;
};

// The line a headless box prints: texts as UTF-8 with '"', '\' and line feeds escaped.
std::string FormatBoxLine(std::string_view caption, std::string_view text, BoxAnswer answer,
                          bool unanswered);

}  // namespace kestu
