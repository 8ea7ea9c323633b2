#pragma once
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.hpp"

namespace app {

// What the driver needs from the app beyond the engine.
struct DriverHooks {
    std::function<nlohmann::ordered_json()> state;
    // The shown game's log as its record keeps it (`gamelog`).
    std::function<nlohmann::ordered_json()> gameLog;
    // Screen point (logical, y up) of the centre of board cell (x, y) of the shown game.
    std::function<std::optional<engine::Vec2>(int x, int y)> cellCenter;
    // Writes the current frame as PNG; false with a reason on failure.
    std::function<bool(const std::string& file, std::string& error)> screenshot;
    // The window took this size (screenshots are drawn at it).
    std::function<void(int width, int height)> resized;
    // The figure game's tray, slots counted from 1 like its keys; each answers nothing (or
    // false) when the shown game has no such slot.
    struct FigureTray {
        // Screen point that presses the slot.
        std::function<std::optional<engine::Vec2>(int slot)> pressPoint;
        // True once the slot is held at full scale.
        std::function<bool(int slot)> heldAtFullScale;
        // Where the held figure is released so that the lower-left corner of its bounding box
        // (as turned) lands on cell (x, y); nothing when the slot holds no figure.
        std::function<std::optional<engine::Vec2>(int slot, int x, int y)> releasePoint;
    } figures;
    // Told of every input the driver hands the engine, before the frame that takes it (a
    // run being recorded).
    std::function<void(const engine::PointerInput&)> pointerPushed;
    std::function<void(engine::Key)> keyPushed;
};

// A malformed or failed command: its line number and why.
struct DriverError : std::runtime_error {
    int line;
    DriverError(int l, const std::string& why) : std::runtime_error(why), line(l) {}
};

// Runs the real scene from a script of commands, one per line, frames of 1/60 s.
class Driver {
  public:
    static constexpr float kFrame = 1.f / 60.f;

    Driver(engine::Engine& eng, DriverHooks hooks, std::ostream& out, std::ostream& err);
    // Runs until `quit` or the end of input. Returns the exit status: 0, or 2 after a bad line.
    int Run(std::istream& in);
    // One command line (throws DriverError); false once `quit` was read.
    bool Execute(const std::string& line, int lineNumber);

    static std::optional<engine::Key> ParseKey(const std::string& name);
    // The name ParseKey reads back; empty for Key::None and Key::Count.
    static std::string KeyName(engine::Key k);
    // The command that hands the engine exactly this pointer input ("press X Y [ID]", window
    // coordinates written so they read back to the same screen point).
    static std::string PointerCommand(const engine::PointerInput& p);

  private:
    using Words = std::vector<std::string>;
    // One command of the script: its name, its usage (said when the words do not fit), how
    // many words follow it (kAnyArity: it checks them itself) and what it does.
    static constexpr int kAnyArity = -1;
    struct Command {
        const char* name;
        const char* usage;
        int arity;
        std::function<void(Driver&, const Words&, int line)> run;
    };
    // The commands of a line, and the inputs that `queue` and `at` hand over without a frame.
    static const std::vector<Command>& Commands();
    static const std::vector<Command>& Inputs();
    static const Command* Lookup(const std::vector<Command>& table, const std::string& name);
    void Invoke(const Command& c, const Words& w, int lineNumber);

    void Frames(int n);
    // Runs frames until `frame` frames have run since the engine started.
    void RunUntil(long frame, int lineNumber);
    // press/drag/release/tap/cell/key from word `at` on: hands the inputs to the engine.
    void Input(const Words& w, size_t at, int lineNumber);
    void Push(const engine::PointerInput& p);
    void Push(engine::Key k);
    engine::Vec2 WindowToScreen(double x, double y) const;
    engine::Object* LiveObject(const std::string& path, int lineNumber) const;
    void DropFigure(int slot, int x, int y, int lineNumber);
    engine::Vec2 CellCenter(int x, int y, int lineNumber);

    engine::Engine& eng_;
    DriverHooks hooks_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace app
