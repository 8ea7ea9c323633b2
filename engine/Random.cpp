#include "engine/Random.hpp"

namespace engine {
namespace {
// splitmix64: small, fast, the same on every platform.
std::uint64_t state = 0x9E3779B97F4A7C15ull;
std::deque<int> scriptedInts;
std::deque<float> scriptedFloats;
}  // namespace

void Random::Seed(std::uint64_t seed) {
    state = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    ClearScript();
}

std::uint64_t Random::Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Random::Range(int min, int maxExclusive) {
    if (!scriptedInts.empty()) {
        int v = scriptedInts.front();
        scriptedInts.pop_front();
        return v;
    }
    if (maxExclusive <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps the draw unbiased.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = Next();
    while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float Random::Value() {
    if (!scriptedFloats.empty()) {
        float v = scriptedFloats.front();
        scriptedFloats.pop_front();
        return v;
    }
    return static_cast<float>((Next() >> 40) * (1.0 / 16777216.0));
}

float Random::Range(float min, float max) {
    if (!scriptedFloats.empty()) return Value();
    // 24 random bits over [0, 2^24] inclusive, so both ends can come up.
    const double u = static_cast<double>(Next() % 16777217ull) / 16777216.0;
    return static_cast<float>(min + (max - min) * u);
}

void Random::ScriptInts(std::deque<int> values) { scriptedInts = std::move(values); }
void Random::ScriptFloats(std::deque<float> values) { scriptedFloats = std::move(values); }
void Random::ClearScript() {
    scriptedInts.clear();
    scriptedFloats.clear();
}

}  // namespace engine
