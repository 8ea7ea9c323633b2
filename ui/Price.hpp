#pragma once
#include <cstdint>

namespace game {

enum class PriceType : std::int32_t { Coins = 0, Ads = 1 };

// What a game or theme costs: coins, or (for Ads) the number shown on the price label.
struct Price {
    PriceType type = PriceType::Coins;
    std::int32_t value = 0;
};

}  // namespace game
