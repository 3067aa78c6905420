// The headless host's schedule text: one scheduled input, answer or limit a line.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/host/VirtualKeys.h"
#include "platform/host/headless/HeadlessHost.h"

namespace kestu {

namespace {

// Splits a line into words; a word in double quotes may hold blanks and the escapes \" and \\.
// False for an open quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted) {
    // words and quoted grow in step, so quoted[i] tells whether words[i] stood in quotes: on "key
    // down" close gives the words on, key down and close with the flags false, true, false.
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // The carriage return counts as a blank, so lines that end in CRLF split like lines that
        // end in LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # starts a comment only where a word would begin: "close # end" keeps close alone, but
        // a#b stays one word and a quoted # is plain text.
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // Whatever follows a backslash is taken as it is, so an escaped quote reaches the
                // word without ending it.
                if (d == '\\' && i < line.size()) d = line[i++];
                word += d;
            }
            if (!closed) return false;
            words.push_back(word);
            quoted.push_back(true);
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            word += line[i++];
        }
        words.push_back(word);
        quoted.push_back(false);
    }
    return true;
}

// Takes the word only if strtod uses it up and reports no range error, so "12x", an empty word and
// 1e999 fail. strtod also reads "nan" and "inf", so a range check in the caller has to allow for
// them.
bool ParseNumber(const std::string& word, double& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    return *end == '\0' && errno == 0;
}

// Real time for the "after" lines: the steady clock, as a test that reads their trace lines
// reads it.
double SteadyNowMs() {
    const std::chrono::duration<double, std::milli> now =
        std::chrono::steady_clock::now().time_since_epoch();
    return now.count();
}

// Reads a decimal number under the same whole-word rule as ParseNumber. The bound of two thousand
// million either way lets callers cast the result to a 32-bit int without loss, even where long is
// 64 bits wide.
bool ParseInt(const std::string& word, long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(word.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && value >= -2'000'000'000 && value <= 2'000'000'000;
}

}  // namespace

bool HeadlessHost::LoadScheduleFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "schedule \"" + path + "\": cannot be read";
        return false;
    }
    std::stringstream text;
    // An empty file inserts nothing and sets the fail bit of text, but str() still gives an empty
    // string, which LoadSchedule reads as one blank line and accepts.
    text << file.rdbuf();
    return LoadSchedule(text.str(), error);
}

// Works in two phases: ParseScheduleLine turns each line into steps in plan, and the steps run
// once the last line has parsed. A bad line returns before that, so it leaves the host's schedule,
// limits and event numbers as they were.
bool HeadlessHost::LoadSchedule(std::string_view text, std::string& error) {
    // Every line is checked before anything is scheduled.
    std::vector<std::function<void()>> plan;
    const int eventBase = eventCount_;
    int eventCount = 0;
    int number = 0;
    size_t start = 0;
    // The test is <= so that an empty text still counts as one line. For "a\nb" start goes 0, 2, 4
    // and the loop ends, as 4 is past the size of 3; a final newline just adds one blank line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        std::string lineError;
        if (!ParseScheduleLine(text.substr(start, end - start), plan, eventBase, eventCount,
                               lineError)) {
            error = "schedule line " + std::to_string(number) + ": " + lineError;
            return false;
        }
        start = end + 1;
    }
    // Ids handed out by this load are eventBase and up, so the total moves on by the same count
    // and the next load cannot reuse them.
    eventCount_ += eventCount;
    for (auto& step : plan) step();
    return true;
}

// Starts the wait of a line whose predecessor has fired. A +3 line armed at pump 5 is due at pump
// 8, while a trace line has no due point until NoteTraceLine sees its prefix.
void HeadlessHost::Arm(Relative& relative) {
    if (relative.onTrace) {
        relative.state = Relative::State::Watching;
    } else {
        relative.state = Relative::State::Due;
        relative.duePump = pumps_ + relative.pumps;
    }
}

// Called once an event line's action has run. The line numbered right after it, if it is a
// relative one, leaves Waiting here; lines with a fixed pump, present or time have no entry in
// relatives_ and are not held back by order.
void HeadlessHost::EventFired(int id) {
    for (Relative& relative : relatives_) {
        if (relative.state == Relative::State::Waiting && relative.after == id) Arm(relative);
    }
}

// Turns watching lines whose prefix matches into due ones. The change of state means that a line
// reacts to its first match alone, and lines still Waiting miss the text altogether.
void HeadlessHost::NoteTraceLine(std::string_view line) {
    for (Relative& relative : relatives_) {
        // substr stops at the end of the line, so a trace line shorter than the prefix compares
        // unequal instead of reading past its end.
        if (relative.state == Relative::State::Watching &&
            line.substr(0, relative.prefix.size()) == relative.prefix) {
            relative.state = Relative::State::Due;
            // Both due points are set, and RunDueRelatives picks one by delayMs. An "on" line goes
            // by the next pump, so its action does not run in the middle of the code that wrote
            // the trace; an "after" line with 250 ms matched at 1000 is due at 1250.
            relative.duePump = pumps_ + 1;
            relative.dueRealMs = SteadyNowMs() + relative.delayMs;
        }
    }
}

// Fires the relative lines that are due. With realTimeOnly set, lines that count pumps are left
// for a later call and just the "after" lines are looked at.
void HeadlessHost::RunDueRelatives(bool realTimeOnly) {
    // A line that fires can arm the next one for a later pump only, so one pass takes all
    // that are due now; the actions run in file order.
    std::vector<size_t> due;
    // The clock is read once, so all lines in this pass are judged against the same moment.
    const double now = SteadyNowMs();
    for (size_t i = 0; i < relatives_.size(); ++i) {
        const Relative& relative = relatives_[i];
        if (relative.state != Relative::State::Due) continue;
        const bool realTime = relative.delayMs >= 0;
        // A line with a delay ignores pump numbers and the others ignore the clock. The pump test
        // is <=, so a line whose exact pump was passed by still fires at the next full call.
        if (realTime ? now >= relative.dueRealMs : !realTimeOnly && relative.duePump <= pumps_)
            due.push_back(i);
    }
    for (size_t i : due) {
        Relative& relative = relatives_[i];
        // Marked before the action runs, so a nested call made from the action would not collect
        // this line again.
        relative.state = Relative::State::Done;
        if (relative.delayMs >= 0) {
            char line[128];
            std::snprintf(line, sizeof line, "after %g due %.3f fired %.3f", relative.delayMs,
                          relative.dueRealMs, SteadyNowMs());
            Trace(line);
        }
        Action action = relative.action;
        action(*this);
        // Comes after the action, so the next line is still Waiting while the action runs, and
        // trace lines written by the action cannot satisfy its prefix.
        EventFired(relative.id);
    }
}

// Checks one line and adds its steps to plan without touching the host's state. A blank or comment
// line succeeds with no step. On false, error is set and plan may already hold steps of this line,
// so the caller must drop the whole plan.
bool HeadlessHost::ParseScheduleLine(std::string_view line,
                                     std::vector<std::function<void()>>& plan, int eventBase,
                                     int& eventCount, std::string& error) {
    std::vector<std::string> w;
    std::vector<bool> quoted;
    if (!SplitWords(line, w, quoted)) {
        error = "a quote is not closed";
        return false;
    }
    if (w.empty()) return true;
    // Gives false, so that a check can set the error and leave in one return statement.
    auto bad = [&](const std::string& what) {
        error = what;
        return false;
    };
    auto unknown = [&](const std::string& word) { return bad("unknown word \"" + word + "\""); };

    if (w[0] == "answer") {
        if (w.size() == 2 && !quoted[1]) {
            // The comma operator queues the step first and then makes the whole return expression
            // true.
            if (w[1] == "yes")
                return plan.push_back([this] { QueueBoxAnswer(BoxAnswer::Yes); }), true;
            if (w[1] == "no")
                return plan.push_back([this] { QueueBoxAnswer(BoxAnswer::No); }), true;
            if (w[1] == "ok")
                return plan.push_back([this] { QueueBoxAnswer(BoxAnswer::Ok); }), true;
            if (w[1] == "cancel") return plan.push_back([this] { QueueCancelAnswer(); }), true;
        }
        if (w.size() == 3 && w[1] == "input" && quoted[2]) {
            // Copied into the lambda, since w is gone when the plan runs.
            std::string answer = w[2];
            plan.push_back([this, answer] { QueueInputAnswer(answer); });
            return true;
        }
        return bad("answer takes yes, no, ok, cancel or input \"text\"");
    }
    if (w[0] == "limit") {
        // The count includes the word limit itself, so whole pairs make it odd: "limit pumps 50"
        // has 3 words, and "limit pumps 50 ms" has 4 and is refused.
        if (w.size() < 3 || w.size() % 2 == 0)
            return bad("limit takes pairs: presents N pumps N ms N");
        for (size_t i = 1; i + 1 < w.size(); i += 2) {
            double value;
            if (!ParseNumber(w[i + 1], value) || value < 1) return bad("a limit below 1");
            if (w[i] == "presents") {
                // Capped before the cast because a double beyond the int range cannot be
                // converted: 3e9 becomes 2000000000. A fraction is cut off, so 2.9 counts as 2.
                int n = static_cast<int>(std::min(value, 2e9));
                plan.push_back([this, n] { presentLimit_ = n; });
            } else if (w[i] == "pumps") {
                int n = static_cast<int>(std::min(value, 2e9));
                plan.push_back([this, n] { pumpLimit_ = n; });
            } else if (w[i] == "ms") {
                plan.push_back([this, value] { timeLimitMs_ = value; });
            } else {
                return unknown(w[i]);
            }
        }
        return true;
    }

    // When: pump N, present N, time MS, on "PREFIX" (the pump after the next trace line that
    // begins so), after "PREFIX" MS (MS of real time after it, at a pump or a quit look) or +N
    // (N pumps after the event line before it fired).
    enum class When { Pump, Present, Time, OnTrace, AfterPumps } when;
    // Holds the pump or present number, the time in ms or the pump count of a + line, depending on
    // when; trace lines leave it at 0.
    double at = 0;
    // A negative delay marks a line without one; RunDueRelatives takes any value from 0 up as real
    // time.
    double delayMs = -1;
    std::string prefix;
    size_t e = 2;  // where the event's words begin
    if (w[0] == "time") {
        when = When::Time;
        if (w.size() < 3) return bad("expected: time <ms> <event>");
        if (!ParseNumber(w[1], at) || at < 0) return bad("a time below 0");
    } else if (w[0] == "pump" || w[0] == "present") {
        when = w[0] == "pump" ? When::Pump : When::Present;
        if (w.size() < 3) return bad("expected: pump|present|time <count> <event>");
        long n;
        if (!ParseInt(w[1], n) || n < 1) return bad("a count below 1");
        at = static_cast<double>(n);
    } else if (w[0] == "on") {
        when = When::OnTrace;
        if (w.size() < 3 || !quoted[1]) return bad("expected: on \"<trace line prefix>\" <event>");
        prefix = w[1];
    } else if (w[0] == "after") {
        // Shares OnTrace with "on", so both arm and match alike; delayMs is what tells them apart
        // later.
        when = When::OnTrace;
        if (w.size() < 4 || !quoted[1])
            return bad("expected: after \"<trace line prefix>\" <ms> <event>");
        prefix = w[1];
        if (!ParseNumber(w[2], delayMs))
            return bad("expected: after \"<trace line prefix>\" <ms> <event>");
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        if (!(delayMs >= 0 && delayMs <= 1e9)) return bad("a time below 0 or beyond 1e9");
        // A quoted word is not taken as a pump count, and a bare + falls through to the unknown
        // word error.
        e = 3;
    } else if (w[0].size() > 1 && w[0][0] == '+' && !quoted[0]) {
        when = When::AfterPumps;
        if (w.size() < 2) return bad("expected: +<pumps> <event>");
        long n;
        if (!ParseInt(w[0].substr(1), n) || n < 1) return bad("a count below 1");
        at = static_cast<double>(n);
        // There is no separate count word here, so the event starts one word earlier: in "+3
        // close" the event is w[1].
        e = 1;
    } else {
        return unknown(w[0]);
    }

    // What: the event, as an action on the host; a(i) is its i-th argument.
    Action action;
    // Each branch above made sure that w[e] exists, so the unsigned subtraction cannot wrap. "pump
    // 5 mouse down 1 10 20" has 7 words and e is 2, which leaves 4 arguments with a(0) being down.
    const size_t args = w.size() - e - 1;
    auto a = [&](size_t i) -> const std::string& { return w[e + 1 + i]; };
    auto key = [&](const std::string& name, int& code) {
        // A negative code means an unknown name; the error is set here, so callers just return
        // false.
        code = VirtualKeyFromName(name);
        if (code < 0) error = "bad key name \"" + name + "\"";
        return code >= 0;
    };
    const std::string& what = w[e];
    if ((what == "tap" || what == "down" || what == "up") && args == 1) {
        int code;
        if (!key(a(0), code)) return false;
        if (what == "tap") action = [code](HeadlessHost& h) { h.Tap(code); };
        if (what == "down") action = [code](HeadlessHost& h) { h.KeyDown(code); };
        if (what == "up") action = [code](HeadlessHost& h) { h.KeyUp(code); };
    } else if (what == "text" && args == 1 && quoted[e + 1]) {
        std::string typed = a(0);
        action = [typed](HeadlessHost& h) { h.Text(typed); };
    } else if (what == "mouse" && args == 4 && (a(0) == "down" || a(0) == "up")) {
        long button, x, y;
        if (!ParseInt(a(1), button) || !ParseInt(a(2), x) || !ParseInt(a(3), y)) {
            return bad("mouse takes down|up BUTTON X Y");
        }
        bool down = a(0) == "down";
        action = [=](HeadlessHost& h) {
            h.Mouse(static_cast<int>(button), down, static_cast<int>(x), static_cast<int>(y));
        };
    } else if (what == "shot" && args == 1 && quoted[e + 1]) {
        const std::string name = a(0);
        // A plain file name: the shots stay in their folder.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
            name == "..")
            return bad("shot takes a file name without a folder");
        action = [name](HeadlessHost& h) { h.ShotAtNextPresent(name); };
    } else if (what == "close" && args == 0) {
        action = [](HeadlessHost& h) { h.Close(); };
    } else if ((what == "active" || what == "inactive") && args == 0) {
        bool active = what == "active";
        action = [active](HeadlessHost& h) { h.SetActive(active); };
    } else if (what == "joy" && args >= 1) {
        const std::string& joy = a(0);
        long p = 0, q = 0;
        // attach AXES BUTTONS, then where the first axes rest when not in the middle.
        std::vector<int> rests;
        // args >= 3 is tested before args - 3, which would wrap for fewer. "joy attach 2 8 100"
        // has 4 arguments: 2 axes, 8 buttons and one rest position for the first axis.
        bool restsRead = joy == "attach" && args >= 3 && args - 3 <= size_t{kJoystickAxes};
        for (size_t i = 3; restsRead && i < args; ++i) {
            long rest = 0;
            restsRead = ParseInt(a(i), rest) && rest >= 0 && rest <= kMaxJoystickPosition;
            rests.push_back(static_cast<int>(rest));
        }
        // An attach with a bad number or rest position matches no branch below either, and so ends
        // in the usage error.
        if (restsRead && ParseInt(a(1), p) && ParseInt(a(2), q)) {
            int axes = static_cast<int>(p), buttons = static_cast<int>(q);
            action = [axes, buttons, rests](HeadlessHost& h) {
                h.AttachJoystick(axes, buttons, rests);
            };
            // The pad counts as plugged in from the start, so the start-up opens it.
            plan.push_back([this, axes, buttons, rests] {
                // The first attach line describes the pad; later ones still attach it when their
                // event fires but do not change this early description.
                if (padAttached_ || padPlanned_) return;
                padPlanned_ = true;
                DescribePad(axes, buttons, rests);
            });
        } else if (joy == "detach" && args == 1) {
            action = [](HeadlessHost& h) { h.DetachJoystick(); };
        } else if (joy == "axis" && args == 3 && ParseInt(a(1), p) && ParseInt(a(2), q)) {
            int axis = static_cast<int>(p), value = static_cast<int>(q);
            action = [axis, value](HeadlessHost& h) { h.SetAxis(axis, value); };
        } else if (joy == "button" && args == 3 && ParseInt(a(1), p) &&
                   (a(2) == "down" || a(2) == "up")) {
            int button = static_cast<int>(p);
            bool down = a(2) == "down";
            action = [button, down](HeadlessHost& h) { h.SetButton(button, down); };
        } else {
            return bad(
                "joy takes attach AXES BUTTONS [REST...], detach, axis I VALUE or button I "
                "down|up");
        }
    } else {
        // A known event with wrong arguments gets its own message, so that it is not reported as
        // an unknown word.
        if (what == "tap" || what == "down" || what == "up" || what == "text" || what == "mouse" ||
            what == "close" || what == "active" || what == "inactive" || what == "shot") {
            return bad("wrong arguments for \"" + what + "\"");
        }
        return unknown(what);
    }

    // Every event line has a number in file order; a line that waits for the one before it is
    // armed when that one fires, so each event line tells when it has.
    const int id = eventBase + eventCount++;
    // The first event line of a load waits for nothing, even when earlier loads had events. With
    // eventBase 4 the ids 4, 5, 6 get after values of -1, 4, 5.
    const int after = id > eventBase ? id - 1 : -1;
    if (when == When::OnTrace || when == When::AfterPumps) {
        Relative relative;
        relative.id = id;
        relative.after = after;
        relative.onTrace = when == When::OnTrace;
        relative.prefix = prefix;
        relative.pumps = static_cast<int>(at);
        relative.delayMs = delayMs;
        relative.action = std::move(action);
        plan.push_back([this, relative] {
            // Steps run in file order, so relatives_ is in file order too, which RunDueRelatives
            // counts on when several lines are due at once.
            relatives_.push_back(relative);
            // With no line before it, nothing would call EventFired for it, so it is armed on
            // loading.
            if (relative.after < 0) Arm(relatives_.back());
        });
        return true;
    }
    // Lines with a fixed point are wrapped so that they report their firing too. After "pump 5
    // close", a "+2" line is armed in pump 5 and due at pump 7.
    Action fired = [id, action](HeadlessHost& h) {
        action(h);
        h.EventFired(id);
    };
    if (when == When::Pump) {
        int n = static_cast<int>(at);
        plan.push_back([this, n, fired] { AtPump(n, fired); });
    } else if (when == When::Present) {
        int n = static_cast<int>(at);
        plan.push_back([this, n, fired] { AtPresent(n, fired); });
    } else {
        plan.push_back([this, at, fired] { AtTime(at, fired); });
    }
    return true;
}

}  // namespace kestu
