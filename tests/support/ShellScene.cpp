#include "support/ShellScene.hpp"

#include "records/UserProgress.hpp"
#include "shell/RestartButton.hpp"
#include "ui/TopScoreCounter.hpp"

namespace shell_test {

using namespace game;
using engine::Object;
using engine::Ref;

void TestGame::Start() {
    started.push_back(name());
    state = StartGameState<GameState>();
    field = Grid<Ref<NumberedBrick>>(bricksCount);
    loadedSavedBoard = state->GetField().size() == field.count();
}

void TestGame::AddScore(int points) { state->SetScore(state->Score() + points); }

void TestGame::SaveBoard(std::vector<std::int32_t> board) {
    state->SetField(std::move(board));
    UserProgress::Current().SaveGameState(name());
}

void TestGame::EndGame() {
    SaveBoard({});
    OnGameOver();
}

engine::AnimatorControllerRef BoardStates() {
    auto ctl = std::make_shared<engine::AnimatorController>();
    ctl->entry = "Big";
    ctl->states = {{"Big", {{0.1f, engine::Vec2{1, 1}, {}, {}}}, false, ""},
                   {"Middle", {{0.1f, engine::Vec2{0.8f, 0.8f}, {}, {}}}, false, ""},
                   {"Small", {{0.1f, engine::Vec2{0.6f, 0.6f}, {}, {}}}, false, ""}};
    ctl->transitions = {{"", "Big", "Big"}, {"", "Middle", "Middle"}, {"", "Small", "Small"}};
    ctl->unscaledTime = true;
    return ctl;
}

engine::TemplateRef<BaseGameController> TestGameTemplate() {
    static const auto states = BoardStates();
    return engine::MakeTemplate<BaseGameController>(
        "TestGame", engine::RectLayout::Sized({300, 300}), [](Object& root) -> BaseGameController* {
            auto* game = root.AddComponent<TestGame>();
            Object* board = engine::CreateObject("Field", &root);
            board->rect().Apply(engine::RectLayout::Stretch());
            auto* animator = board->AddComponent<engine::Animator>();
            animator->controller = states;
            game->bricksCount = {3, 3};
            game->fieldTransform = board;
            game->fieldAnimator = animator;
            return game;
        });
}

GamePresetRef Preset(std::string name, Price price) {
    static const auto prefab = TestGameTemplate();
    return std::make_shared<const GamePreset>(GamePreset{std::move(name), price, prefab});
}

namespace {
// A square button at a screen position, so a tap can reach it.
engine::Button* MakeButton(const char* name, Object* parent, engine::Vec2 at) {
    Object* o = engine::CreateObject(name, parent);
    o->rect().setSizeDelta({40, 40});
    o->rect().setAnchoredPosition(at);
    o->AddComponent<engine::Image>();
    return o->AddComponent<engine::Button>();
}

engine::Text* MakeText(const char* name, Object* parent) {
    return engine::CreateObject(name, parent)->AddComponent<engine::Text>();
}

void BuildShell(const std::vector<GamePresetRef>& presets) {
    Object* root = engine::CreateObject("GameSelector");
    auto* selector = root->AddComponent<GameSelector>();
    selector->gamePresets = presets;

    Object* navigation = engine::CreateObject("Navigation", root);
    selector->navigation = navigation;
    selector->previous = MakeButton("Previous", navigation, {-200, -400});
    selector->next = MakeButton("Next", navigation, {200, -400});
    for (size_t i = 0; i < presets.size(); ++i)
        selector->toggles.push_back(
            engine::CreateObject("Page" + std::to_string(i), navigation)->AddComponent<engine::Toggle>());

    selector->fieldBlocker = engine::CreateObject("FieldBlocker", root);

    engine::Button* restart = MakeButton("RestartButton", root, {200, 400});
    restart->object().AddComponent<RestartButton>();
    selector->restartButton = &restart->object();

    Object* label = engine::CreateObject("PriceLabel", root);
    auto* priceLabel = label->AddComponent<PriceLabel>();
    priceLabel->priceText = MakeText("Text", label);
    priceLabel->coinIcon = engine::CreateObject("CoinIcon", label);
    priceLabel->adsIcon = engine::CreateObject("AdsIcon", label);
    selector->priceLabel = priceLabel;

    Object* purchase = engine::CreateObject("MonetizeButton", root);
    auto* monetize = purchase->AddComponent<MonetizeButton>();
    monetize->buy = MakeButton("Buy", purchase, {-100, 0});
    monetize->watchAds = MakeButton("WatchAds", purchase, {0, 0});
    monetize->getCoins = MakeButton("GetCoins", purchase, {100, 0});
    monetize->loading = engine::CreateObject("Loading", purchase);
    selector->monetizeButton = monetize;

    Object* over = engine::CreateObject("GameOver", root);
    selector->gameOver = over;

    // Counters sit outside the selector, as in the real screen.
    MakeText("Coins", nullptr)->object().AddComponent<CoinsCounter>();
    MakeText("Score", nullptr)->object().AddComponent<ScoreCounter>();
    MakeText("TopScore", nullptr)->object().AddComponent<TopScoreCounter>();
}

template <class T>
Ref<T> FindComponent(std::string_view path) {
    Object* o = engine::Find(path);
    return Ref<T>(o ? o->GetComponent<T>() : nullptr);
}
}  // namespace

Shell LoadShell(engine::Engine& eng, std::vector<GamePresetRef> presets, int* builds) {
    eng.RegisterScene("Shell", [presets, builds] {
        if (builds) ++*builds;
        BuildShell(presets);
    });
    eng.LoadSceneNow("Shell");
    return Shell::Find();
}

Shell Shell::Find() {
    Shell s;
    s.selector = FindComponent<GameSelector>("GameSelector");
    s.navigation = engine::Find("GameSelector/Navigation");
    s.fieldBlocker = engine::Find("GameSelector/FieldBlocker");
    s.gameOver = engine::Find("GameSelector/GameOver");
    s.next = FindComponent<engine::Button>("GameSelector/Navigation/Next");
    s.previous = FindComponent<engine::Button>("GameSelector/Navigation/Previous");
    s.restart = FindComponent<engine::Button>("GameSelector/RestartButton");
    if (s.selector) s.toggles = s.selector->toggles;
    s.priceLabel = FindComponent<PriceLabel>("GameSelector/PriceLabel");
    s.priceText = FindComponent<engine::Text>("GameSelector/PriceLabel/Text");
    s.coinIcon = engine::Find("GameSelector/PriceLabel/CoinIcon");
    s.adsIcon = engine::Find("GameSelector/PriceLabel/AdsIcon");
    s.monetize = FindComponent<MonetizeButton>("GameSelector/MonetizeButton");
    s.buy = FindComponent<engine::Button>("GameSelector/MonetizeButton/Buy");
    s.watchAds = FindComponent<engine::Button>("GameSelector/MonetizeButton/WatchAds");
    s.getCoins = FindComponent<engine::Button>("GameSelector/MonetizeButton/GetCoins");
    s.loading = engine::Find("GameSelector/MonetizeButton/Loading");
    s.coins = FindComponent<engine::Text>("Coins");
    s.score = FindComponent<engine::Text>("Score");
    s.topScore = FindComponent<engine::Text>("TopScore");
    return s;
}

TestGame* Shell::game() const {
    return selector ? dynamic_cast<TestGame*>(selector->CurrentGame()) : nullptr;
}

std::vector<bool> Shell::toggleStates() const {
    std::vector<bool> on;
    for (auto& t : toggles) on.push_back(t && t->isOn());
    return on;
}

}  // namespace shell_test
