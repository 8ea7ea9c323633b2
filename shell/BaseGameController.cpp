#include "shell/BaseGameController.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "board/Saturate.hpp"
#include "board/WaveAlgorithm.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Random.hpp"
#include "shell/AdService.hpp"
#include "shell/VibrationService.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/LogLines.hpp"
#include "ui/SceneNames.hpp"

namespace game {

std::vector<Cell> BaseGameController::GetAdjacentCoords(Cell c) const {
    return SquareNeighbours(c, field.size()).ToVector();
}

engine::Vec2 BaseGameController::GetBrickPosition(engine::Vec2 cell) const {
    if (!fieldTransform || bricksCount.x <= 0 || bricksCount.y <= 0) return {};
    const engine::Vec2 size = fieldTransform->rect().size();
    const float cw = size.x / static_cast<float>(bricksCount.x);
    const float ch = size.y / static_cast<float>(bricksCount.y);
    // The template's pivot is read without building a brick.
    const engine::Vec2 pivot = brickPrefab ? brickPrefab->layout.pivot : engine::Vec2{0.5f, 0.5f};
    return {cell.x * cw + cw * pivot.x, cell.y * ch + ch * pivot.y};
}

namespace {
// The run's generator as it stood at each game's first deal still unmoved. It lives on an
// object of the run's engine that scene reloads keep: a new run deals afresh.
class KeptDeals : public engine::Component {
  public:
    std::map<std::string, engine::RandomSource, std::less<>> deals;
};

engine::Ref<KeptDeals>& KeptDealsRef() {
    static engine::Ref<KeptDeals> kept;
    return kept;
}

KeptDeals& Kept() {
    auto& kept = KeptDealsRef();
    if (!kept) {
        engine::Object* o = engine::CreateObject("keptDeals");
        engine::DontDestroyOnLoad(o);
        kept = o->AddComponent<KeptDeals>();
    }
    return *kept;
}
}  // namespace

void BaseGameController::DealAsBefore(const std::string& id, bool recordHoldsBoard) {
    if (recordHoldsBoard) {
        ForgetDeal(id);
        return;
    }
    auto& deals = Kept().deals;
    auto it = deals.find(id);
    if (it == deals.end())
        deals.emplace(id, engine::Random::Current());
    else
        engine::Random::Current() = it->second;
}

void BaseGameController::ForgetDeal(const std::string& id) {
    if (auto& kept = KeptDealsRef()) kept->deals.erase(id);
}

std::optional<engine::RandomSource> BaseGameController::KeptDeal(const std::string& id) {
    auto& kept = KeptDealsRef();
    if (!kept) return std::nullopt;
    auto it = kept->deals.find(id);
    return it == kept->deals.end() ? std::nullopt : std::optional<engine::RandomSource>(it->second);
}

void BaseGameController::KeepDeal(const std::string& id, const engine::RandomSource& deal) {
    Kept().deals.insert_or_assign(id, deal);
}

void BaseGameController::OnGameOver() {
    ForgetDeal(name());
    engine::Log::Write(logline::kGameOver);
    GameOver.Raise();
    // The services may not exist (tests, a game started before them): then there is no ad.
    if (engine::Object* services = engine::Find(names::kServiceManager))
        if (auto* ads = services->GetComponent<AdService>()) ads->ShowInterstitial();
}

void BaseGameController::Vibrate() const {
    constexpr int kVibrationMs = 30;
    if (engine::Object* manager = engine::Find(names::kBasicManager))
        if (auto* basic = manager->GetComponent<VibrationService>()) basic->OnVibrate(kVibrationMs);
}

Grid<int> BaseGameController::Numbers() const {
    Grid<int> out(field.size());
    for (Cell c : field.cells())
        if (const auto& b = field[c]) out[c] = b->Number();
    return out;
}

std::vector<int> BaseGameController::FieldNumbers() const {
    std::vector<int> out(field.count(), 0);
    for (Cell c : field.cells())
        if (auto* b = field[c].get()) out[field.indexOf(c)] = b->Number();
    return out;
}

std::optional<engine::Vec2> BaseGameController::CellScreenPosition(Cell c) const {
    if (!field.inBounds(c) || !fieldTransform) return std::nullopt;
    const engine::Rect& board = fieldTransform->rect();
    return board.worldTransform().Apply(board.localMin() + GetCellPosition(c));
}

std::shared_ptr<std::vector<BaseGameController::BrickPath>> BaseGameController::TakeGroupOffBoard(
    const std::vector<Cell>& area, int number) {
    auto paths = std::make_shared<std::vector<BrickPath>>();
    for (std::size_t i = 1; i < area.size(); ++i) {
        std::vector<Cell> path = WaveAlgorithm::GetPath(
            field, area[i], area[0], [this](Cell c) { return GetAdjacentCoords(c); },
            [number](const engine::Ref<NumberedBrick>& b) { return b && b->Number() == number; });
        if (!path.empty()) path.erase(path.begin());
        paths->push_back({field[area[i]], std::move(path)});
    }
    for (std::size_t i = 1; i < area.size(); ++i) field[area[i]] = nullptr;
    return paths;
}

void BaseGameController::AnimateMergeSteps(std::shared_ptr<std::vector<BrickPath>> paths,
                                           std::function<void()> arrived, std::function<void()> done) {
    std::vector<BrickPath>& entries = *paths;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BrickPath& a, const BrickPath& b) { return a.path.size() > b.path.size(); });
    const std::size_t longest = entries.empty() ? 0 : entries.front().path.size();

    if (longest == 0) {
        if (arrived) arrived();
        for (const BrickPath& p : entries)
            if (p.brick) engine::Destroy(&p.brick->object());
        done();
        return;
    }

    // Steps are taken off the list before any move starts: a move may finish inside its own
    // call and run the next round, which re-sorts the list.
    struct Step {
        engine::Ref<NumberedBrick> brick;
        engine::Vec2 target;
    };
    std::vector<Step> steps;
    for (BrickPath& p : entries) {
        if (p.path.size() != longest) break;
        const Cell next = p.path.front();
        p.path.erase(p.path.begin());
        steps.push_back({p.brick, GetCellPosition(next)});
    }
    auto movesLeft = std::make_shared<std::size_t>(steps.size());
    // Does nothing once this controller is gone.
    auto nextRound = [self = engine::Ref<BaseGameController>(this), paths, arrived = std::move(arrived),
                      done = std::move(done)] {
        if (self) self->AnimateMergeSteps(paths, arrived, done);
    };
    auto moved = [movesLeft, nextRound]() mutable {
        if (--*movesLeft == 0) nextRound();
    };
    for (const Step& s : steps) {
        if (s.brick)
            s.brick->DoLocalMove(s.target, moved);
        else
            moved();
    }
}

void BaseGameController::AwardCoin(const engine::Rect* at) {
    UserProgress& progress = UserProgress::Current();
    progress.SetCoins(SaturatingAdd(progress.Coins(), 1));
    // Null when the resource is missing: the coin still counts, only the effect is lost.
    if (at && fieldTransform) ShowCoinVFX(fieldTransform->parent(), at->worldTransform().Apply({0, 0}));
}

void BaseGameController::FinishGame(GameState& record) {
    record.SetField({});
    UserProgress::Current().SaveGameState(name());
    OnGameOver();
}

}  // namespace game
