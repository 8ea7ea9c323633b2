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

// Longest stretch one `wait` or `frames` runs: an hour of frames.
constexpr double kMaxWaitSeconds = 3600;
constexpr int kMaxFrames = 3600 * 60;
constexpr int kMaxWindow = 8192;  // pixels a side
// Frames `cell` steps while a reloading scene has no board yet.
constexpr int kSettleFrames = 60;

// A word of the input as quoted back in an error: at most 200 bytes, cut on a character.
std::string Echo(const std::string& word) {
    constexpr size_t kMax = 200;
    if (word.size() <= kMax) return word;
    size_t cut = kMax - 3;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    return word.substr(0, cut) + "...";
}

double Number(const std::string& word, int line, const char* what) {
    try {
        size_t used = 0;
        double v = std::stod(word, &used);
        if (used != word.size() || !std::isfinite(v)) throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        throw DriverError(line, std::string(what) + " must be a number, got '" + Echo(word) + "'");
    }
}

int Integer(const std::string& word, int line, const char* what) {
    const double v = Number(word, line, what);
    if (v != std::floor(v) || v < -1e9 || v > 1e9)
        throw DriverError(line, std::string(what) + " must be a whole number, got '" + Echo(word) + "'");
    return static_cast<int>(v);
}

void Arity(const std::vector<std::string>& w, size_t n, int line, const char* usage) {
    if (w.size() != n + 1) throw DriverError(line, std::string("usage: ") + usage);
}

const std::vector<std::pair<std::string, engine::Key>>& NamedKeys() {
    using engine::Key;
    static const std::vector<std::pair<std::string, Key>> named = {
        {"Left", Key::Left},     {"Right", Key::Right},       {"Up", Key::Up},       {"Down", Key::Down},
        {"Escape", Key::Escape}, {"Space", Key::Space},       {"Enter", Key::Enter}, {"Tab", Key::Tab},
        {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown}, {"Ctrl", Key::Ctrl}};
    return named;
}

}  // namespace

Driver::Driver(engine::Engine& eng, DriverHooks hooks, std::ostream& out, std::ostream& err)
    : eng_(eng), hooks_(std::move(hooks)), out_(out), err_(err) {}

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
    if (hooks_.pointerPushed) hooks_.pointerPushed(p);
    eng_.PushPointer(p);
}

void Driver::Push(engine::Key k) {
    if (hooks_.keyPushed) hooks_.keyPushed(k);
    eng_.PushKey(k);
}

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
        const engine::Vec2 c = LiveObject(w[1], line)->rect().worldCenter();
        Push({Phase::Down, c, 0});
        Push({Phase::Up, c, 0});
    } else if (cmd == "cell") {
        Arity(w, 2, line, "cell X Y");
        const int x = Integer(w[1], line, "X"), y = Integer(w[2], line, "Y");
        const engine::Vec2 c = CellCenter(x, y, line);
        Push({Phase::Down, c, 0});
        Push({Phase::Up, c, 0});
    } else if (cmd == "key") {
        Arity(w, 1, line, "key NAME");
        // "Ctrl+Q": the key with Ctrl held, as the window reports it.
        const bool ctrl = w[1].starts_with("Ctrl+");
        auto k = ParseKey(ctrl ? w[1].substr(5) : w[1]);
        if (!k) throw DriverError(line, "unknown key '" + Echo(w[1]) + "'");
        if (ctrl) Push(engine::Key::Ctrl);
        Push(*k);
    } else {
        throw DriverError(line, "'" + cmd + "' is not an input (press, drag, release, tap, cell, key)");
    }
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
    if (!tray.releasePoint || !tray.releasePoint(slot, x, y))
        throw DriverError(line, name + " holds no figure");
    Push({Phase::Down, *press, 0});
    Frames(1);
    constexpr int kMaxWait = 60;  // a glide takes 0.1 s of game time
    for (int i = 0; i < kMaxWait && !(tray.heldAtFullScale && tray.heldAtFullScale(slot)); ++i) Frames(1);
    if (!tray.heldAtFullScale || !tray.heldAtFullScale(slot))
        throw DriverError(line, name + " was not picked up (the game is frozen or covered)");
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
        if (n > kMaxFrames) throw DriverError(line, "N must be at most " + std::to_string(kMaxFrames));
        Frames(n);
    } else if (cmd == "wait") {
        Arity(w, 1, line, "wait SECONDS");
        const double s = Number(w[1], line, "SECONDS");
        if (s < 0) throw DriverError(line, "SECONDS must not be negative");
        if (s > kMaxWaitSeconds) throw DriverError(line, "SECONDS must be at most 3600");
        Frames(static_cast<int>(std::ceil(s / kFrame - 1e-6)));
    } else if (cmd == "drop") {
        Arity(w, 3, line, "drop SLOT X Y");
        DropFigure(Integer(w[1], line, "SLOT"), Integer(w[2], line, "X"), Integer(w[3], line, "Y"), line);
    } else if (cmd == "press" || cmd == "drag" || cmd == "release" || cmd == "tap" || cmd == "cell" ||
               cmd == "key") {
        Input(w, 0, line);
        Frames(1);
    } else if (cmd == "queue") {
        if (w.size() < 2) throw DriverError(line, "usage: queue COMMAND ...");
        Input(w, 1, line);
    } else if (cmd == "at") {
        if (w.size() < 3) throw DriverError(line, "usage: at FRAME COMMAND ...");
        const int frame = Integer(w[1], line, "FRAME");
        if (frame < 1) throw DriverError(line, "FRAME counts from 1");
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
        if (!hooks_.screenshot || !hooks_.screenshot(w[1], why))
            throw DriverError(line, "screenshot failed: " + (why.empty() ? std::string("unavailable") : why));
    } else if (cmd == "window") {
        Arity(w, 2, line, "window W H");
        const int width = Integer(w[1], line, "W"), height = Integer(w[2], line, "H");
        if (width < 1 || height < 1 || width > kMaxWindow || height > kMaxWindow)
            throw DriverError(line, "W and H must be 1 to " + std::to_string(kMaxWindow));
        // The game goes on; the scene rearranges itself for the new shape in the next frame.
        eng_.SetScreenSize(engine::LogicalScreenFor(static_cast<float>(width), static_cast<float>(height)));
        if (hooks_.resized) hooks_.resized(width, height);
        Frames(1);
    } else if (cmd == "quit") {
        Arity(w, 0, line, "quit");
        return false;
    } else {
        throw DriverError(line, "unknown command '" + Echo(cmd) + "'");
    }
    out_.flush();
    return true;
}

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

}  // namespace app
