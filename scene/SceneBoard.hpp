#pragma once
// The board area: the carousel of games with its title and counters, the cover over a
// locked or finished board, and the paging row.
#include <vector>

#include "engine/Engine.hpp"
#include "engine/UI.hpp"
#include "shell/GameSelector.hpp"

namespace scene {

// The title of the shown game and its score and best counters above the board.
void BuildTitleAndCounters();

// The see-through cover over the board of a locked or finished game; it takes the board's
// taps. Hidden.
engine::Object* BuildBoardCover();

// The paging row: previous, one indicator per game, next.
struct Paging {
    engine::Object* row = nullptr;
    engine::Button* previous = nullptr;
    engine::Button* next = nullptr;
    std::vector<engine::Ref<engine::Toggle>> pages;
};
Paging BuildPaging();
// Upright, the cover ends where the paging row (wherever the banner strip left it) begins,
// so the row's buttons stay whole under the kept-on-top cover.
void KeepCoverOffPaging(engine::Object& cover, const engine::Object& paging);

// The carousel itself: the selector of the games in game::Games() order, wired to the scene's
// parts.
struct CarouselParts {
    engine::Object* cover = nullptr;
    Paging paging;
    engine::Object* restartButton = nullptr;
    game::PriceLabel* price = nullptr;
    game::MonetizeButton* purchase = nullptr;
    engine::Object* gameOver = nullptr;
};
game::GameSelector* BuildCarousel(const CarouselParts& parts);

}  // namespace scene
