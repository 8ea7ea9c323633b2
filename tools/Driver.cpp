/*
 * Runs a line-based script against an engine: each line is cut at '#', split into words and either
 * steps frames, feeds input or prints a line of JSON. Time moves only when a command steps it, so
 * the same script puts its inputs on the same frames at each run. Run reads lines and hands them
 * to Execute, which sends the input commands through Input and Push. A bad line surfaces as a
 * DriverError carrying its line number, and that ends the script. KeyName and PointerCommand go
 * the other way, turning input back into words that ParseKey and Input accept.
 */
#include "tools/Driver.hpp"

#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"

namespace tools {
namespace {

// An indent of -1 keeps the JSON on one line, so a reader can take one line per answer. The
// replace handler swaps invalid UTF-8 for the replacement character, where the default handler
// would throw.
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The whole word must be consumed: "12px" parses as 12 with two characters used, and is refused.
// stod also accepts "inf" and "nan", hence the finite check. Its own exceptions and the one thrown
// here end in the same catch, so the script sees one message.
double Number(const std::string& word, int line, const char* what) {
    try {
        size_t used = 0;
        double v = std::stod(word, &used);
        if (used != word.size() || !std::isfinite(v)) throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        throw DriverError(line, std::string(what) + " must be a number, got '" + word + "'");
    }
}

int Integer(const std::string& word, int line, const char* what) {
    const double v = Number(word, line, what);
    // The range is checked before the cast, since converting a double that int cannot hold is
    // undefined. "1e3" passes as 1000, "2.5" does not.
    if (v != std::floor(v) || v < -1e9 || v > 1e9)
        throw DriverError(line, std::string(what) + " must be a whole number, got '" + word + "'");
    return static_cast<int>(v);
}

// n counts the arguments alone; w[0] is the command, hence the + 1.
void Arity(const std::vector<std::string>& w, size_t n, int line, const char* usage) {
    if (w.size() != n + 1) throw DriverError(line, std::string("usage: ") + usage);
}

// ParseKey and KeyName both search this one table, so a name written by one is read by the other.
// A key added here works in both directions.
const std::vector<std::pair<std::string, engine::Key>>& NamedKeys() {
    using engine::Key;
    static const std::vector<std::pair<std::string, Key>> named = {
        {"Left", Key::Left},     {"Right", Key::Right},      {"Up", Key::Up},       {"Down", Key::Down},
        {"Escape", Key::Escape}, {"Space", Key::Space},      {"Enter", Key::Enter}, {"Tab", Key::Tab},
        {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown}};
    return named;
}

}  // namespace

Driver::Driver(engine::Engine& eng, DriverHooks hooks, std::ostream& out, std::ostream& err)
    : eng_(eng), hooks_(std::move(hooks)), out_(out), err_(err) {}

// Letters are taken in either case, but the longer names must match exactly. The arithmetic relies
// on Key listing A to Z and Num0 to Num9 without gaps: 'c' becomes 'C', which is Key::A + 2.
std::optional<engine::Key> Driver::ParseKey(const std::string& name) {
    using engine::Key;
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
        return std::nullopt;
    }
    for (auto& [n, k] : NamedKeys())
        if (name == n) return k;
    return std::nullopt;
}

void Driver::Frames(int n) {
    for (int i = 0; i < n; ++i) eng_.Step(kFrame);
}

// In double, so a point written by PointerCommand reads back to the very same float.
engine::Vec2 Driver::WindowToScreen(double x, double y) const {
    // y is flipped about the screen height: were that 960, a window y of 100 would become 860.
    return {static_cast<float>(x), static_cast<float>(static_cast<double>(engine::kScreenHeight) - y)};
}

// Steps until the frame count equals `frame`. Being there already steps nothing; a frame that has
// passed is an error, as time cannot be taken back.
void Driver::RunUntil(long frame, int line) {
    const long now = engine::Time::frameCount();
    if (frame < now)
        throw DriverError(line,
                          "frame " + std::to_string(frame) + " has passed (now " + std::to_string(now) + ")");
    Frames(static_cast<int>(frame - now));
}

// Input goes through the two Push overloads so that the hook hears of each event, in order, before
// the engine gets it.
void Driver::Push(const engine::PointerInput& p) {
    if (hooks_.pointerPushed) hooks_.pointerPushed(p);
    eng_.PushPointer(p);
}

void Driver::Push(engine::Key k) {
    if (hooks_.keyPushed) hooks_.keyPushed(k);
    eng_.PushKey(k);
}

// Queues the input command whose name is at all[at] and steps no frame; the caller decides when it
// is played. That is how several queued inputs can fall into one frame.
void Driver::Input(const std::vector<std::string>& all, size_t at, int line) {
    using Phase = engine::PointerInput::Phase;
    const std::vector<std::string> w(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    const std::string& cmd = w[0];
    if (cmd == "press" || cmd == "drag" || cmd == "release") {
        if (w.size() != 3 && w.size() != 4) throw DriverError(line, "usage: " + cmd + " X Y [ID]");
        const auto p = WindowToScreen(Number(w[1], line, "X"), Number(w[2], line, "Y"));
        const int id = w.size() == 4 ? Integer(w[3], line, "ID") : 0;
        const Phase phase = cmd == "press" ? Phase::Down : cmd == "drag" ? Phase::Move : Phase::Up;
        Push({phase, p, id});
    } else if (cmd == "tap") {
        Arity(w, 1, line, "tap NAME");
        // The object's centre is pushed as it is, without WindowToScreen, because it is not a
        // window point. Down and up are both queued before the next step.
        const engine::Vec2 c = LiveObject(w[1], line)->rect().worldCenter();
        Push({Phase::Down, c, 0});
        Push({Phase::Up, c, 0});
    } else if (cmd == "cell") {
        Arity(w, 2, line, "cell X Y");
        const int x = Integer(w[1], line, "X"), y = Integer(w[2], line, "Y");
        // A missing hook and a cell the hook does not know both end as "no cell".
        auto c = hooks_.cellCenter ? hooks_.cellCenter(x, y) : std::nullopt;
        if (!c) throw DriverError(line, "no cell (" + w[1] + ", " + w[2] + ") on the shown board");
        Push({Phase::Down, *c, 0});
        Push({Phase::Up, *c, 0});
    } else if (cmd == "key") {
        Arity(w, 1, line, "key NAME");
        auto k = ParseKey(w[1]);
        if (!k) throw DriverError(line, "unknown key '" + w[1] + "'");
        Push(*k);
    } else {
        throw DriverError(line, "'" + cmd + "' is not an input (press, drag, release, tap, cell, key)");
    }
}

// The inverse of ParseKey, with letters in upper case. A key that has no name gives an empty
// string, which the caller must not write as a command.
std::string Driver::KeyName(engine::Key k) {
    using engine::Key;
    const int i = static_cast<int>(k);
    if (i >= static_cast<int>(Key::A) && i <= static_cast<int>(Key::Z))
        return std::string(1, static_cast<char>('A' + (i - static_cast<int>(Key::A))));
    if (i >= static_cast<int>(Key::Num0) && i <= static_cast<int>(Key::Num9))
        return std::string(1, static_cast<char>('0' + (i - static_cast<int>(Key::Num0))));
    for (auto& [n, key] : NamedKeys())
        if (key == k) return n;
    return "";
}

std::string Driver::PointerCommand(const engine::PointerInput& p) {
    using Phase = engine::PointerInput::Phase;
    char buf[96];
    // %.9g gives a float back exactly. The y flip is exact in double for every point a window
    // delivers (0, or at least 2^-20 from it), and needs 17 digits.
    std::snprintf(buf, sizeof buf, "%s %.9g %.17g",
                  p.phase == Phase::Down   ? "press"
                  : p.phase == Phase::Move ? "drag"
                                           : "release",
                  static_cast<double>(p.position.x),
                  static_cast<double>(engine::kScreenHeight) - static_cast<double>(p.position.y));
    std::string s = buf;
    // Pointer 0 is left out because Input assumes it when the ID is absent.
    if (p.pointerId != 0) s += " " + std::to_string(p.pointerId);
    return s;
}

// An inactive object, or one under an inactive parent, is reported just like one that does not
// exist.
engine::Object* Driver::LiveObject(const std::string& path, int line) const {
    engine::Object* o = eng_.Find(path);
    if (!o || !o->activeInHierarchy()) throw DriverError(line, "no live object named '" + path + "'");
    return o;
}

// Returns false only for quit. Blank lines and lines holding only a comment do nothing and return
// true.
bool Driver::Execute(const std::string& raw, int line) {
    std::string text = raw;
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    const auto w = Words(text);
    if (w.empty()) return true;
    const std::string& cmd = w[0];

    if (cmd == "frames") {
        Arity(w, 1, line, "frames N");
        const int n = Integer(w[1], line, "N");
        if (n < 0) throw DriverError(line, "N must not be negative");
        Frames(n);
    } else if (cmd == "wait") {
        Arity(w, 1, line, "wait SECONDS");
        const double s = Number(w[1], line, "SECONDS");
        if (s < 0) throw DriverError(line, "SECONDS must not be negative");
        // Rounds up to whole frames, so the wait is not cut short. The small subtraction absorbs
        // division noise: 30.0000001 frames stay 30 instead of becoming 31, while 30.5 still gives
        // 31.
        Frames(static_cast<int>(std::ceil(s / kFrame - 1e-6)));
    } else if (cmd == "press" || cmd == "drag" || cmd == "release" || cmd == "tap" || cmd == "cell" ||
               cmd == "key") {
        Input(w, 0, line);
        // An input given directly is played at once by one frame; queue and at leave that step to
        // a later command.
        Frames(1);
    } else if (cmd == "queue") {
        if (w.size() < 2) throw DriverError(line, "usage: queue COMMAND ...");
        Input(w, 1, line);
    } else if (cmd == "at") {
        if (w.size() < 3) throw DriverError(line, "usage: at FRAME COMMAND ...");
        const int frame = Integer(w[1], line, "FRAME");
        if (frame < 1) throw DriverError(line, "FRAME counts from 1");
        // Stops one frame early so that the input is waiting when FRAME itself is stepped. With
        // the count at 4, "at 10 key Space" steps five frames to 9 and queues the key; the next
        // step is frame 10. A second "at 10" line still works, since the count is still 9.
        RunUntil(frame - 1, line);
        Input(w, 2, line);
    } else if (cmd == "until") {
        Arity(w, 1, line, "until FRAME");
        RunUntil(Integer(w[1], line, "FRAME"), line);
    } else if (cmd == "state") {
        Arity(w, 0, line, "state");
        out_ << Dump(hooks_.state ? hooks_.state() : nlohmann::ordered_json::object()) << '\n';
    } else if (cmd == "prefs") {
        Arity(w, 0, line, "prefs");
        // Each value keeps its stored kind, so the number 5 and the string "5" stay distinct in
        // the output.
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (auto& e : engine::Prefs::Store().All()) {
            switch (e.kind) {
                case engine::PrefStore::Kind::Int:
                    j[e.key] = e.intValue;
                    break;
                case engine::PrefStore::Kind::Float:
                    j[e.key] = e.floatValue;
                    break;
                case engine::PrefStore::Kind::String:
                    j[e.key] = e.stringValue;
                    break;
            }
        }
        out_ << Dump(j) << '\n';
    } else if (cmd == "log") {
        Arity(w, 0, line, "log");
        out_ << Dump(nlohmann::ordered_json(engine::Log::Drain())) << '\n';
    } else if (cmd == "screenshot") {
        Arity(w, 1, line, "screenshot FILE");
        std::string why;
        // The hook may explain a failure through `why`; without a hook or a reason, the message
        // says "unavailable".
        if (!hooks_.screenshot || !hooks_.screenshot(w[1], why))
            throw DriverError(line, "screenshot failed: " + (why.empty() ? std::string("unavailable") : why));
    } else if (cmd == "quit") {
        Arity(w, 0, line, "quit");
        return false;
    } else {
        throw DriverError(line, "unknown command '" + cmd + "'");
    }
    // Flushed after each command, so a program driving this through a pipe can read the answer
    // before it sends the next line.
    out_.flush();
    return true;
}

// Returns 0 at quit or at the end of the input, and 2 at the first bad line, leaving the rest
// unread. Blank and comment lines count towards the number, so it matches the script as an editor
// shows it.
int Driver::Run(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            if (!Execute(line, number)) break;
        } catch (const DriverError& e) {
            err_ << "line " << e.line << ": " << e.what() << std::endl;
            return 2;
        }
    }
    return 0;
}

}  // namespace tools
