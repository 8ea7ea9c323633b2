#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/DisplayList.hpp"
#include "engine/Input.hpp"
#include "engine/Prefs.hpp"
#include "engine/raster/TextRenderer.hpp"

namespace app {

// A recorded run, one line each:
//   numbrick-record 1
//   seed N
//   store ["int"|"float"|"string", KEY, VALUE]    the store as the run found it, one per key
//   at FRAME press|drag|release X Y [ID]           driver commands: each input with the frame
//   at FRAME key NAME                              that took it, in the order it was pushed
//   at FRAME window W H                            the window's size from that frame on
//   until FRAME                                    the run's last frame
//   end-store [[KIND, KEY, VALUE], ...]            the store when the run ended
//   end-picture HASH                               the last picture drawn by the headless renderer
// Inputs are written as they come, so a run that crashed still leaves its record up to there.

// A record file that is refused: unreadable, not a record, or a line that is not one of its
// lines. The program exits with status 2 for it, as for a bad command line.
struct RecordError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `text` cut to `maxBytes`, with its length said when cut: for messages about a file.
std::string Cut(const std::string& text, std::size_t maxBytes);

// The store as [[kind, key, value], ...] ordered by key.
nlohmann::json StoreToJson(const engine::PrefStore& store);
// What a replay's end store has that the recorded one has not, key by key: each key that
// differs with both values, each cut to `maxValueBytes`.
std::string StoreDifference(const nlohmann::json& recorded, const nlohmann::json& replayed,
                            std::size_t maxValueBytes = 200);
// Fills an empty store from StoreToJson's form; throws RecordError on a malformed entry.
void StoreFromJson(const nlohmann::json& entries, engine::PrefStore& store);
// FNV-1a of the picture the headless renderer draws for `list` (540 x 960).
std::string PictureHash(const engine::DisplayList& list, const engine::FontPaths& fonts);

class RunRecorder {
  public:
    // Opens `file` and writes the header; throws std::runtime_error when it cannot.
    // A write that fails (a full disk) is told once in the log and on `err` when given.
    RunRecorder(const std::filesystem::path& file, std::uint64_t seed, const engine::PrefStore& startStore,
                std::ostream* err = nullptr);

    // An input pushed for the coming frame (the one after Time::frameCount()).
    void Pointer(const engine::PointerInput& p);
    void Key(engine::Key k);
    // The window's size in pixels for the coming frame: written when it is not the one last
    // written (the first call writes the size the run opened at).
    void Window(int width, int height);
    // What the window loop pushed for its coming frame.
    void Frame(const std::vector<engine::PointerInput>& pointers, const std::vector<engine::Key>& keys);
    // The run ended: writes its last frame, its store and its last picture.
    void Finish(const engine::DisplayList& last, const engine::FontPaths& fonts);

  private:
    void Line(const std::string& text);

    std::filesystem::path file_;
    std::ofstream out_;
    std::ostream* err_;
    bool finished_ = false;
    bool failed_ = false;
    int width_ = 0, height_ = 0;
};

struct RunRecord {
    std::uint64_t seed = 0;
    nlohmann::json startStore = nlohmann::json::array();
    // Driver commands with their line numbers in the file.
    std::vector<std::pair<int, std::string>> commands;
    std::optional<nlohmann::json> endStore;
    std::optional<std::string> endPicture;

    // Throws RecordError naming the line when the file is not a record.
    static RunRecord Read(const std::filesystem::path& file);
};

}  // namespace app
