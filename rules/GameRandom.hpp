#pragma once
#include <cstdint>

namespace game::rules {

// A game's own generator: every draw of one game (cells, numbers, figures, coin rolls) comes
// from here, so its seed and its moves replay the game exactly, anywhere. The whole state is
// one word, saved with the game's record (SplitMix64).
class GameRandom {
  public:
    explicit GameRandom(std::uint64_t state = 0) : state_(state) {}

    std::uint64_t State() const { return state_; }

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform integer in [min, maxExclusive); min, after one draw, when the range is empty.
    int Range(int min, int maxExclusive) {
        const std::uint64_t top = Next() >> 32;
        if (maxExclusive <= min) return min;
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
        return static_cast<int>(min + static_cast<std::int64_t>((top * span) >> 32));
    }
    // Uniform float in [0, 1).
    float Value() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

  private:
    std::uint64_t state_;
};

}  // namespace game::rules
