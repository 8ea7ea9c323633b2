#include "app/Driver.hpp"

#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/ScreenFit.hpp"
#include "engine/Time.hpp"

namespace app {
namespace {

// Compact, so an answer stays on one line. Bytes that are no valid UTF-8 are replaced; by default
// dump would throw on them, and Run does not catch that.
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Longest stretch one `wait` or `frames` runs: an hour of frames.
constexpr double kMaxWaitSeconds = 3600;
constexpr int kMaxFrames = 3600 * 60;
constexpr int kMaxWindow = 8192;  // pixels a side
// Frames `cell` steps while a reloading scene has no board yet.
constexpr int kSettleFrames = 60;

// A word of the input as quoted back in an error: at most 200 bytes, cut on a character.
// A word of the script as an error shows it: cut to 200 bytes on a character boundary, and
// control bytes (NUL, escapes that would steer a terminal) written as \xNN.
std::string Echo(const std::string& word) {
    constexpr size_t kMax = 200;
    std::string cutWord = word;
    if (word.size() > kMax) {
        size_t cut = kMax - 3;
        while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
        cutWord = word.substr(0, cut) + "...";
    }
    std::string out;
    for (unsigned char c : cutWord) {
        if (c < 0x20 || c == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

double Number(const std::string& word, int line, const char* what) {
    try {
        size_t used = 0;
        double v = std::stod(word, &used);
        // stod stops at the first character it cannot use and also accepts inf and nan: `12abc`
        // uses 2 of 5 characters and is refused here.
        if (used != word.size() || !std::isfinite(v)) throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        throw DriverError(line, std::string(what) + " must be a number, got '" + Echo(word) + "'");
    }
}

int Integer(const std::string& word, int line, const char* what) {
    const double v = Number(word, line, what);
    // `3.0` and `1e3` count as whole numbers. The bound of 1e9 keeps the cast below inside int.
    if (v != std::floor(v) || v < -1e9 || v > 1e9)
        throw DriverError(line, std::string(what) + " must be a whole number, got '" + Echo(word) + "'");
    return static_cast<int>(v);
}

void Arity(const std::vector<std::string>& w, size_t n, int line, const char* usage) {
    if (w.size() != n + 1) throw DriverError(line, std::string("usage: ") + usage);
}

// The whole preference store as one JSON object, each value as its kind.
nlohmann::ordered_json StoreJson() {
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
    return j;
}

const std::vector<std::pair<std::string, engine::Key>>& NamedKeys() {
    using engine::Key;
    static const std::vector<std::pair<std::string, Key>> named = {
        {"Left", Key::Left},     {"Right", Key::Right},       {"Up", Key::Up},       {"Down", Key::Down},
        {"Escape", Key::Escape}, {"Space", Key::Space},       {"Enter", Key::Enter}, {"Tab", Key::Tab},
        {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown}, {"F1", Key::F1},       {"Ctrl", Key::Ctrl}};
    return named;
}

}  // namespace

Driver::Driver(engine::Engine& eng, DriverHooks hooks, std::ostream& out, std::ostream& err)
    : eng_(eng), hooks_(std::move(hooks)), out_(out), err_(err) {}

std::optional<engine::Key> Driver::ParseKey(const std::string& name) {
    using engine::Key;
    // Letters are taken in either case, named keys just as written. The sums rely on A to Z and
    // Num0 to Num9 standing in unbroken order in Key.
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
    // Window y runs down from the top and screen y up from the bottom: on a screen 960 high, 100
    // becomes 860.
    return {static_cast<float>(x), static_cast<float>(static_cast<double>(engine::ScreenSize().y) - y)};
}

void Driver::RunUntil(long frame, int line) {
    const long now = engine::Time::frameCount();
    if (frame < now)
        throw DriverError(line,
                          "frame " + std::to_string(frame) + " has passed (now " + std::to_string(now) + ")");
    // One command steps at most as far as `frames` may.
    if (frame - now > kMaxFrames)
        throw DriverError(line, "FRAME must be at most " + std::to_string(kMaxFrames) +
                                    " frames ahead (now " + std::to_string(now) + ")");
    Frames(static_cast<int>(frame - now));
}

void Driver::Push(const engine::PointerInput& p) {
    // The hook runs before the engine gets the event, and every input command ends up here or in
    // the key version, so a recorder misses none.
    if (hooks_.pointerPushed) hooks_.pointerPushed(p);
    eng_.PushPointer(p);
}

void Driver::Push(engine::Key k) {
    if (hooks_.keyPushed) hooks_.keyPushed(k);
    eng_.PushKey(k);
}

const std::vector<Driver::Command>& Driver::Inputs() {
    using Phase = engine::PointerInput::Phase;
    const auto pointer = [](Phase phase) {
        return [phase](Driver& d, const Words& w, int line) {
            if (w.size() != 3 && w.size() != 4) throw DriverError(line, "usage: " + w[0] + " X Y [ID]");
            const auto p = d.WindowToScreen(Number(w[1], line, "X"), Number(w[2], line, "Y"));
            const int id = w.size() == 4 ? Integer(w[3], line, "ID") : 0;
            d.Push({phase, p, id});
        };
    };
    static const std::vector<Command> inputs = {
        {"press", "press X Y [ID]", kAnyArity, pointer(Phase::Down)},
        {"drag", "drag X Y [ID]", kAnyArity, pointer(Phase::Move)},
        {"release", "release X Y [ID]", kAnyArity, pointer(Phase::Up)},
        {"tap", "tap NAME", 1,
         [](Driver& d, const Words& w, int line) {
             const engine::Vec2 c = d.LiveObject(w[1], line)->rect().worldCenter();
             d.Push({Phase::Down, c, 0});
             d.Push({Phase::Up, c, 0});
         }},
        {"cell", "cell X Y", 2,
         [](Driver& d, const Words& w, int line) {
             const engine::Vec2 c = d.CellCenter(Integer(w[1], line, "X"), Integer(w[2], line, "Y"), line);
             d.Push({Phase::Down, c, 0});
             d.Push({Phase::Up, c, 0});
         }},
        // The window takes W x H pixels (a phone turned, a monitor) before the frame's input,
        // as the window loop sets it; the game goes on and the scene rearranges itself.
        {"window", "window W H", 2,
         [](Driver& d, const Words& w, int line) {
             const int width = Integer(w[1], line, "W"), height = Integer(w[2], line, "H");
             if (width < 1 || height < 1 || width > kMaxWindow || height > kMaxWindow)
                 throw DriverError(line, "W and H must be 1 to " + std::to_string(kMaxWindow));
             d.eng_.SetScreenSize(
                 engine::LogicalScreenFor(static_cast<float>(width), static_cast<float>(height)));
             if (d.hooks_.resized) d.hooks_.resized(width, height);
         }},
        {"key", "key NAME", 1,
         [](Driver& d, const Words& w, int line) {
             // "Ctrl+Q": the key with Ctrl held, as the window reports it.
             const bool ctrl = w[1].starts_with("Ctrl+");
             auto k = ParseKey(ctrl ? w[1].substr(5) : w[1]);
             if (!k) throw DriverError(line, "unknown key '" + Echo(w[1]) + "'");
             if (ctrl) d.Push(engine::Key::Ctrl);
             d.Push(*k);
         }},
    };
    return inputs;
}

const Driver::Command* Driver::Lookup(const std::vector<Command>& table, const std::string& name) {
    for (const Command& c : table)
        if (name == c.name) return &c;
    return nullptr;
}

void Driver::Invoke(const Command& c, const Words& w, int line) {
    if (c.arity != kAnyArity) Arity(w, static_cast<size_t>(c.arity), line, c.usage);
    c.run(*this, w, line);
}

void Driver::Input(const Words& all, size_t at, int line) {
    const Words w(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    const Command* input = Lookup(Inputs(), w[0]);
    if (!input)
        throw DriverError(line, "'" + w[0] + "' is not an input (press, drag, release, tap, cell, key)");
    Invoke(*input, w, line);
}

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

// Writes a line that Input reads back as the same event; an id of 0 is left out, as Input takes 0
// when none is given. A phase that is neither Down nor Move is written as a release.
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
                  static_cast<double>(engine::ScreenSize().y) - static_cast<double>(p.position.y));
    std::string s = buf;
    // Appended in two steps: GCC 12 at -O3 reports a false -Wrestrict on " " + to_string(...).
    if (p.pointerId != 0) {
        s += ' ';
        s += std::to_string(p.pointerId);
    }
    return s;
}

// An object under an inactive parent counts as missing too, so `tap` refuses a target on a hidden
// panel.
engine::Object* Driver::LiveObject(const std::string& path, int line) const {
    engine::Object* o = eng_.Find(path);
    if (!o || !o->activeInHierarchy()) throw DriverError(line, "no live object named '" + Echo(path) + "'");
    return o;
}

// Presses the slot, waits until its figure is held at full scale, then drags it to the
// release point of the cell and lets go there.
void Driver::DropFigure(int slot, int x, int y, int line) {
    using Phase = engine::PointerInput::Phase;
    const auto& tray = hooks_.figures;
    const std::string name = "slot " + std::to_string(slot);
    const auto press = tray.pressPoint ? tray.pressPoint(slot) : std::nullopt;
    if (!press) throw DriverError(line, "no figure " + name + " on the shown board");
    // Asked before the press, so that a slot without a figure fails with no input pushed.
    if (!tray.releasePoint || !tray.releasePoint(slot, x, y))
        throw DriverError(line, name + " holds no figure");
    Push({Phase::Down, *press, 0});
    Frames(1);
    constexpr int kMaxWait = 60;  // a glide takes 0.1 s of game time
    for (int i = 0; i < kMaxWait && !(tray.heldAtFullScale && tray.heldAtFullScale(slot)); ++i) Frames(1);
    if (!tray.heldAtFullScale || !tray.heldAtFullScale(slot))
        throw DriverError(line, name + " was not picked up (the game is frozen or covered)");
    // Asked again now that the figure is held. The move and the release each get a frame of their
    // own, so the scene has seen the figure over the cell before the pointer lifts.
    const engine::Vec2 release = *tray.releasePoint(slot, x, y);
    Push({Phase::Move, release, 0});
    Frames(1);
    Push({Phase::Up, release, 0});
    Frames(1);
}

// Right after a restart the scene reloads and its board starts a frame later: step until the
// shown board has the cell, or say which of the two it is.
engine::Vec2 Driver::CellCenter(int x, int y, int line) {
    auto c = hooks_.cellCenter ? hooks_.cellCenter(x, y) : std::nullopt;
    // With a board size known, a cell outside it stops the wait at once: `cell 9 0` on a board 8
    // wide fails without a frame. A size of zero means no board yet, and up to 60 frames are
    // stepped for it.
    for (int i = 0; !c && hooks_.cellCenter && i < kSettleFrames; ++i) {
        const auto s = hooks_.state ? hooks_.state() : nlohmann::ordered_json::object();
        const int w = s.value("w", 0), h = s.value("h", 0);
        if (w > 0 && h > 0 && (x < 0 || y < 0 || x >= w || y >= h)) break;  // not on the shown board
        Frames(1);
        c = hooks_.cellCenter(x, y);
    }
    if (c) return *c;
    const auto s = hooks_.state ? hooks_.state() : nlohmann::ordered_json::object();
    const int w = s.value("w", 0), h = s.value("h", 0);
    if (hooks_.cellCenter && x >= 0 && y >= 0 && (w <= 0 || h <= 0 || (x < w && y < h)))
        throw DriverError(line, "the board is still loading; no cell (" + std::to_string(x) + ", " +
                                    std::to_string(y) + ") yet");
    throw DriverError(line,
                      "no cell (" + std::to_string(x) + ", " + std::to_string(y) + ") on the shown board");
}

const std::vector<Driver::Command>& Driver::Commands() {
    static const std::vector<Command> commands = [] {
        std::vector<Command> c = {
            {"frames", "frames N", 1,
             [](Driver& d, const Words& w, int line) {
                 const int n = Integer(w[1], line, "N");
                 if (n < 0) throw DriverError(line, "N must not be negative");
                 if (n > kMaxFrames)
                     throw DriverError(line, "N must be at most " + std::to_string(kMaxFrames));
                 d.Frames(n);
             }},
            {"wait", "wait SECONDS", 1,
             [](Driver& d, const Words& w, int line) {
                 const double s = Number(w[1], line, "SECONDS");
                 if (s < 0) throw DriverError(line, "SECONDS must not be negative");
                 if (s > kMaxWaitSeconds) throw DriverError(line, "SECONDS must be at most 3600");
                 d.Frames(static_cast<int>(std::ceil(s / kFrame - 1e-6)));
             }},
            {"drop", "drop SLOT X Y", 3,
             [](Driver& d, const Words& w, int line) {
                 d.DropFigure(Integer(w[1], line, "SLOT"), Integer(w[2], line, "X"), Integer(w[3], line, "Y"),
                              line);
             }},
            {"queue", "queue COMMAND ...", kAnyArity,
             [](Driver& d, const Words& w, int line) {
                 if (w.size() < 2) throw DriverError(line, "usage: queue COMMAND ...");
                 d.Input(w, 1, line);
             }},
            {"at", "at FRAME COMMAND ...", kAnyArity,
             [](Driver& d, const Words& w, int line) {
                 if (w.size() < 3) throw DriverError(line, "usage: at FRAME COMMAND ...");
                 const int frame = Integer(w[1], line, "FRAME");
                 if (frame < 1) throw DriverError(line, "FRAME counts from 1");
                 d.RunUntil(frame - 1, line);
                 d.Input(w, 2, line);
             }},
            {"until", "until FRAME", 1,
             [](Driver& d, const Words& w, int line) { d.RunUntil(Integer(w[1], line, "FRAME"), line); }},
            {"state", "state", 0,
             [](Driver& d, const Words&, int) {
                 d.out_ << Dump(d.hooks_.state ? d.hooks_.state() : nlohmann::ordered_json::object()) << '\n';
             }},
            {"gamelog", "gamelog", 0,
             [](Driver& d, const Words&, int) {
                 d.out_ << Dump(d.hooks_.gameLog ? d.hooks_.gameLog() : nlohmann::ordered_json::object())
                        << '\n';
             }},
            {"prefs", "prefs", 0, [](Driver& d, const Words&, int) { d.out_ << Dump(StoreJson()) << '\n'; }},
            {"log", "log", 0,
             [](Driver& d, const Words&, int) {
                 d.out_ << Dump(nlohmann::ordered_json(engine::Log::Drain())) << '\n';
             }},
            {"screenshot", "screenshot FILE", 1,
             [](Driver& d, const Words& w, int line) {
                 std::string why;
                 if (!d.hooks_.screenshot || !d.hooks_.screenshot(w[1], why))
                     throw DriverError(
                         line, "screenshot failed: " + (why.empty() ? std::string("unavailable") : why));
             }},
            // Handled by Execute: it ends the run.
            {"quit", "quit", 0, [](Driver&, const Words&, int) {}},
        };
        // Every input also stands alone, followed by one frame.
        for (const Command& input : Inputs())
            c.push_back({input.name, input.usage, input.arity, [input](Driver& d, const Words& w, int line) {
                             input.run(d, w, line);
                             d.Frames(1);
                         }});
        return c;
    }();
    return commands;
}

bool Driver::Execute(const std::string& raw, int line) {
    std::string text = raw;
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    const auto w = SplitWords(text);
    if (w.empty()) return true;
    const Command* command = Lookup(Commands(), w[0]);
    if (!command) throw DriverError(line, "unknown command '" + Echo(w[0]) + "'");
    Invoke(*command, w, line);
    if (std::string_view(command->name) == "quit") return false;
    out_.flush();
    return true;
}

int Driver::Run(std::istream& in) {
    std::string line;
    int number = 0;
    // Also ends on a read error, which looks like the end here: a caller that must tell them apart
    // checks the stream, as RunHeadless does for a script.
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

}  // namespace app
