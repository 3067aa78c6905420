// The headless host's schedule text: one scheduled input, answer or limit a line.
#include <algorithm>
#include <cerrno>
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
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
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

bool ParseNumber(const std::string& word, double& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    return *end == '\0' && errno == 0;
}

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
    text << file.rdbuf();
    return LoadSchedule(text.str(), error);
}

bool HeadlessHost::LoadSchedule(std::string_view text, std::string& error) {
    // Every line is checked before anything is scheduled.
    std::vector<std::function<void()>> plan;
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        std::string lineError;
        if (!ParseScheduleLine(text.substr(start, end - start), plan, lineError)) {
            error = "schedule line " + std::to_string(number) + ": " + lineError;
            return false;
        }
        start = end + 1;
    }
    for (auto& step : plan) step();
    return true;
}

bool HeadlessHost::ParseScheduleLine(std::string_view line,
                                     std::vector<std::function<void()>>& plan, std::string& error) {
    std::vector<std::string> w;
    std::vector<bool> quoted;
    if (!SplitWords(line, w, quoted)) {
        error = "a quote is not closed";
        return false;
    }
    if (w.empty()) return true;
    auto bad = [&](const std::string& what) {
        error = what;
        return false;
    };
    auto unknown = [&](const std::string& word) { return bad("unknown word \"" + word + "\""); };

    if (w[0] == "answer") {
        if (w.size() == 2 && !quoted[1]) {
            if (w[1] == "yes")
                return plan.push_back([this] { QueueBoxAnswer(BoxAnswer::Yes); }), true;
            if (w[1] == "no")
                return plan.push_back([this] { QueueBoxAnswer(BoxAnswer::No); }), true;
            if (w[1] == "ok")
                return plan.push_back([this] { QueueBoxAnswer(BoxAnswer::Ok); }), true;
            if (w[1] == "cancel") return plan.push_back([this] { QueueCancelAnswer(); }), true;
        }
        if (w.size() == 3 && w[1] == "input" && quoted[2]) {
            std::string answer = w[2];
            plan.push_back([this, answer] { QueueInputAnswer(answer); });
            return true;
        }
        return bad("answer takes yes, no, ok, cancel or input \"text\"");
    }
    if (w[0] == "limit") {
        if (w.size() < 3 || w.size() % 2 == 0)
            return bad("limit takes pairs: presents N pumps N ms N");
        for (size_t i = 1; i + 1 < w.size(); i += 2) {
            double value;
            if (!ParseNumber(w[i + 1], value) || value < 1) return bad("a limit below 1");
            if (w[i] == "presents") {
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

    // When: pump N, present N or time MS.
    if (w.size() < 3) return bad("expected: pump|present|time <count> <event>");
    double when;
    if (w[0] == "time") {
        if (!ParseNumber(w[1], when) || when < 0) return bad("a time below 0");
    } else if (w[0] == "pump" || w[0] == "present") {
        long n;
        if (!ParseInt(w[1], n) || n < 1) return bad("a count below 1");
        when = static_cast<double>(n);
    } else {
        return unknown(w[0]);
    }

    // What: the event, as an action on the host.
    Action action;
    size_t args = w.size() - 3;
    auto key = [&](const std::string& name, int& code) {
        code = VirtualKeyFromName(name);
        if (code < 0) error = "bad key name \"" + name + "\"";
        return code >= 0;
    };
    const std::string& what = w[2];
    if ((what == "tap" || what == "down" || what == "up") && args == 1) {
        int code;
        if (!key(w[3], code)) return false;
        if (what == "tap") action = [code](HeadlessHost& h) { h.Tap(code); };
        if (what == "down") action = [code](HeadlessHost& h) { h.KeyDown(code); };
        if (what == "up") action = [code](HeadlessHost& h) { h.KeyUp(code); };
    } else if (what == "text" && args == 1 && quoted[3]) {
        std::string typed = w[3];
        action = [typed](HeadlessHost& h) { h.Text(typed); };
    } else if (what == "mouse" && args == 4 && (w[3] == "down" || w[3] == "up")) {
        long button, x, y;
        if (!ParseInt(w[4], button) || !ParseInt(w[5], x) || !ParseInt(w[6], y)) {
            return bad("mouse takes down|up BUTTON X Y");
        }
        bool down = w[3] == "down";
        action = [=](HeadlessHost& h) {
            h.Mouse(static_cast<int>(button), down, static_cast<int>(x), static_cast<int>(y));
        };
    } else if (what == "close" && args == 0) {
        action = [](HeadlessHost& h) { h.Close(); };
    } else if ((what == "active" || what == "inactive") && args == 0) {
        bool active = what == "active";
        action = [active](HeadlessHost& h) { h.SetActive(active); };
    } else if (what == "joy" && args >= 1) {
        const std::string& joy = w[3];
        long a = 0, b = 0;
        if (joy == "attach" && args == 3 && ParseInt(w[4], a) && ParseInt(w[5], b)) {
            int axes = static_cast<int>(a), buttons = static_cast<int>(b);
            action = [axes, buttons](HeadlessHost& h) { h.AttachJoystick(axes, buttons); };
            // The pad counts as plugged in from the start, so the start-up opens it.
            plan.push_back([this, axes, buttons] {
                if (padAttached_ || padPlanned_) return;
                padPlanned_ = true;
                padInfo_.axisCount = std::clamp(axes, 0, kJoystickAxes);
                padInfo_.buttonCount = std::clamp(buttons, 0, kJoystickButtons);
            });
        } else if (joy == "detach" && args == 1) {
            action = [](HeadlessHost& h) { h.DetachJoystick(); };
        } else if (joy == "axis" && args == 3 && ParseInt(w[4], a) && ParseInt(w[5], b)) {
            int axis = static_cast<int>(a), value = static_cast<int>(b);
            action = [axis, value](HeadlessHost& h) { h.SetAxis(axis, value); };
        } else if (joy == "button" && args == 3 && ParseInt(w[4], a) &&
                   (w[5] == "down" || w[5] == "up")) {
            int button = static_cast<int>(a);
            bool down = w[5] == "down";
            action = [button, down](HeadlessHost& h) { h.SetButton(button, down); };
        } else {
            return bad("joy takes attach AXES BUTTONS, detach, axis I VALUE or button I down|up");
        }
    } else {
        if (what == "tap" || what == "down" || what == "up" || what == "text" || what == "mouse" ||
            what == "close" || what == "active" || what == "inactive") {
            return bad("wrong arguments for \"" + what + "\"");
        }
        return unknown(what);
    }

    if (w[0] == "pump") {
        int n = static_cast<int>(when);
        plan.push_back([this, n, action] { AtPump(n, action); });
    } else if (w[0] == "present") {
        int n = static_cast<int>(when);
        plan.push_back([this, n, action] { AtPresent(n, action); });
    } else {
        plan.push_back([this, when, action] { AtTime(when, action); });
    }
    return true;
}

}  // namespace kestu
