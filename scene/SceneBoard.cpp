#include "scene/SceneBoard.hpp"

#include <map>
#include <memory>
#include <string>

#include "games/falling/FallingTemplates.hpp"
#include "games/figures/FiguresTemplates.hpp"
#include "games/grouptap/GroupTapTemplates.hpp"
#include "games/path/PathTemplates.hpp"
#include "scene/GameTitle.hpp"
#include "scene/KeepOnTop.hpp"
#include "scene/Layout.hpp"
#include "scene/Scene.hpp"
#include "scene/Widgets.hpp"
#include "ui/Art.hpp"
#include "ui/FittedText.hpp"
#include "ui/ScoreCounter.hpp"
#include "ui/TopScoreCounter.hpp"

namespace scene {
namespace {

using engine::Object;

game::GamePresetRef Preset(std::string id, game::Price price,
                           engine::TemplateRef<game::BaseGameController> t) {
    auto p = std::make_shared<game::GamePreset>();
    p->name = std::move(id);
    p->price = price;
    p->gamePrefab = std::move(t);
    return p;
}

// A caption over a number that shrinks to fit its box.
void Counter(const char* name, const char* caption, const engine::RectLayout& at, bool best) {
    Object* box = Node(name, nullptr, at);
    Label(Node("Caption", box, layout::CounterCaption), "Text", caption, 20, true);
    Object* value = Node("Value", box, layout::CounterValue);
    auto* t = value->AddComponent<game::FittedText>();
    t->fontSize = 34;
    t->bold = true;
    t->fill = 1;
    Themed(value, ColorType::Text);
    if (best)
        value->AddComponent<game::TopScoreCounter>();
    else
        value->AddComponent<game::ScoreCounter>();
}

}  // namespace

const std::vector<CarouselEntry>& Carousel() {
    static const std::vector<CarouselEntry> games = [] {
        using game::Price;
        using game::PriceType;
        std::vector<CarouselEntry> g;
        g.push_back({Preset("hex", Price{PriceType::Coins, 150}, game::HexPathGameTemplate()), "Hex Merge"});
        g.push_back(
            {Preset("path", Price{PriceType::Coins, 0}, game::SquarePathGameTemplate()), "Path Merge"});
        g.push_back({Preset("tap", Price{PriceType::Ads, 1}, game::GroupTapGameTemplate()), "Tap Eleven"});
        g.push_back(
            {Preset("falling", Price{PriceType::Coins, 200}, game::FallingGameTemplate()), "Drop Merge"});
        g.push_back({Preset("figures", Price{PriceType::Ads, 1}, game::FiguresGameTemplate()), "Figure Fit"});
        return g;
    }();
    return games;
}

void BuildTitleAndCounters() {
    Object* title = Node("title", nullptr, layout::Title);
    // The longest title fits between the title row's buttons at this size.
    Label(title, "Text", "", 35, true)->object().AddComponent<GameTitle>()->titles = [] {
        std::map<std::string, std::string> m;
        for (auto& e : Carousel()) m[e.preset->name] = e.title;
        return m;
    }();
    Counter("score", "SCORE", layout::ScoreCounter, false);
    Counter("topScore", "BEST", layout::BestCounter, true);
}

Object* BuildBoardCover() {
    Object* blocker = Node("fieldBlocker", nullptr, layout::BoardCover);
    auto* cover = Picture(blocker, nullptr, ColorType::Background, 0, true);
    cover->color = {0, 0, 0, 0.38f};
    blocker->GetComponent<game::SetThemeColor>()->setAlpha = false;  // keep the cover see-through
    blocker->AddComponent<KeepOnTop>();
    blocker->SetActive(false);
    return blocker;
}

Paging BuildPaging() {
    const game::Art& art = game::Art::Get();
    Paging p;
    p.row = Node("navigation", nullptr, layout::Paging);
    p.previous = BrickButton("previous", p.row, layout::PreviousPage, "", 1, art.chevronLeft);
    p.next = BrickButton("next", p.row, layout::NextPage, "", 1, art.chevronRight);
    const int count = static_cast<int>(Carousel().size());
    for (int i = 0; i < count; ++i) {
        Object* dot = Node("page" + std::to_string(i), p.row, layout::PageDot(i, count));
        // The text colour, faint for the other pages: it stands out on every theme's
        // background, where the board's colours need not.
        Picture(dot, art.circle, ColorType::Text)->color.a = layout::kPageDotOffAlpha;
        dot->GetComponent<game::SetThemeColor>()->setAlpha = false;
        auto* onImg = Picture(Node("On", dot, layout::PageDotOn), art.circle, ColorType::Text);
        auto* t = dot->AddComponent<engine::Toggle>();
        t->interactable = false;  // page indicators, not controls
        t->graphic = onImg;
        p.pages.emplace_back(t);
    }
    return p;
}

game::GameSelector* BuildCarousel(const CarouselParts& parts) {
    Object* selectorObj = engine::CreateObject("GameSelector");
    auto* selector = selectorObj->AddComponent<game::GameSelector>();
    for (auto& e : Carousel()) selector->gamePresets.push_back(e.preset);
    selector->navigation = parts.paging.row;
    selector->fieldBlocker = parts.cover;
    selector->next = parts.paging.next;
    selector->previous = parts.paging.previous;
    selector->toggles = parts.paging.pages;
    selector->restartButton = parts.restartButton;
    selector->priceLabel = parts.price;
    selector->monetizeButton = parts.purchase;
    selector->gameOver = parts.gameOver;
    return selector;
}

}  // namespace scene
