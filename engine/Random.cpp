/*
 * Produces repeatable pseudo-random draws from one 64-bit state, unless scripted values are
 * queued. Seeding also empties both script queues, so scripts must be set after it.
 */
#include "engine/Random.hpp"

#include <stdexcept>

namespace engine {
namespace {
RandomSource* current = nullptr;
}  // namespace

RandomSource& Random::Current() {
    if (!current) throw std::logic_error("no random source: no game::Runtime is running");
    return *current;
}

void Random::SetCurrent(RandomSource* source) { current = source; }

void RandomSource::Seed(std::uint64_t seed) {
    state_ = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    ClearScript();
}

// splitmix64: small, fast, the same on every platform.
std::uint64_t RandomSource::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int RandomSource::Range(int min, int maxExclusive) {
    if (!scriptedInts_.empty()) {
        // Scripted values come back as they are, without a check against min and maxExclusive.
        int v = scriptedInts_.front();
        scriptedInts_.pop_front();
        return v;
    }
    if (maxExclusive <= min) return min;
    // Widened to 64 bits first, since INT_MAX - INT_MIN would overflow int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps the draw unbiased.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // limit is a multiple of span. For span 6 it is UINT64_MAX - 3, so the few draws at or above
    // it are redrawn and each remainder stays equally likely.
    std::uint64_t r;
    do r = Next();
    while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float RandomSource::Value() {
    if (!scriptedFloats_.empty()) {
        float v = scriptedFloats_.front();
        scriptedFloats_.pop_front();
        return v;
    }
    // The top 24 bits give at most 1 - 2^-24, which a float holds exactly, so the cast cannot
    // round up to 1.
    return static_cast<float>((Next() >> 40) * (1.0 / 16777216.0));
}

float RandomSource::Range(float min, float max) {
    if (!scriptedFloats_.empty()) return Value();
    // 24 random bits over [0, 2^24] inclusive, so both ends can come up.
    const double u = static_cast<double>(Next() % 16777217ull) / 16777216.0;
    return static_cast<float>(min + (max - min) * u);
}

void RandomSource::ClearScript() {
    scriptedInts_.clear();
    scriptedFloats_.clear();
}

}  // namespace engine
