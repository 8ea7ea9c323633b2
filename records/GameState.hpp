#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "board/Cell.hpp"
#include "engine/Event.hpp"

namespace game {

namespace record {
class Problems;
}

// A game's saved record: its score, its top score and its flattened board (entry x * H + y
// holds cell (x, y); length 0 means no board is saved). Shared between the game's controller
// and the score counters; written only by an explicit UserProgress::SaveGameState.
class GameState {
  public:
    GameState() = default;
    virtual ~GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // Raised by SetScore when it has listeners.
    engine::Event<> StateUpdate;

    int Score() const { return score; }
    // Also raises the top score when the new score is above it.
    void SetScore(int value);
    int TopScore() const { return topScore; }
    std::vector<std::int32_t> GetField() const { return field; }
    void SetField(std::vector<std::int32_t> value) { field = std::move(value); }
    // The state of the game's own generator and the game's log (its seed and every move since
    // its board was dealt), kept so the game can be replayed and proved. A record written
    // before games kept logs has neither: 0 and null.
    std::uint64_t GetRandom() const { return random; }
    void SetRandom(std::uint64_t value) { random = value; }
    nlohmann::ordered_json GetLog() const;
    void SetLog(const nlohmann::ordered_json& value) { logText = value.is_object() ? value.dump() : ""; }
    // The log as its compact text (a game keeps its log's text up to date move by move).
    void SetLogText(std::string text) { logText = std::move(text); }
    const std::string& LogText() const { return logText; }

    // The stored text: compact JSON, members in declaration order, base class first.
    std::string ToJson() const;
    // Fills the record from stored text, leniently: absent or mistyped members keep their
    // current values, a bad board entry reads as empty. `problems` gets one line per member
    // that could not be read whole. False, and nothing changed, when the text is not a JSON
    // object.
    bool FromJson(std::string_view text, std::vector<std::string>* problems = nullptr);

  protected:
    virtual void WriteMembers(nlohmann::ordered_json& j) const;
    virtual void ReadMembers(const nlohmann::ordered_json& j, record::Problems& problems);

  private:
    std::int32_t score = 0;
    std::int32_t topScore = 0;
    std::vector<std::int32_t> field;
    std::uint64_t random = 0;
    // Kept as text: written into every save of the record, read only when a game loads.
    std::string logText;
};

// The figure-placing game's record: per tray slot the shape index (-1 once placed) and the
// turn in degrees.
class GameState1010 : public GameState {
  public:
    std::vector<std::int32_t> GetFigures() const { return figures; }
    void SetFigures(std::vector<std::int32_t> value) { figures = std::move(value); }
    std::vector<float> GetFigureRotations() const { return figureRotations; }
    void SetFigureRotations(std::vector<float> value) { figureRotations = std::move(value); }

  protected:
    void WriteMembers(nlohmann::ordered_json& j) const override;
    void ReadMembers(const nlohmann::ordered_json& j, record::Problems& problems) override;

  private:
    std::vector<std::int32_t> figures;
    std::vector<float> figureRotations;
};

// The falling-bricks game's record: the cell of the falling brick and the preview number.
class GameState2048Bricks : public GameState {
  public:
    Cell CurrentBrick() const { return currentBrick; }
    void SetCurrentBrick(Cell value) { currentBrick = value; }
    int NextBrick() const { return nextBrick; }
    void SetNextBrick(int value) { nextBrick = value; }

  protected:
    void WriteMembers(nlohmann::ordered_json& j) const override;
    void ReadMembers(const nlohmann::ordered_json& j, record::Problems& problems) override;

  private:
    Cell currentBrick;
    std::int32_t nextBrick = 0;
};

}  // namespace game
