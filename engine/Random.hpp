#pragma once
#include <cstdint>
#include <deque>
#include <utility>

namespace engine {

// A seedable random generator. Draws can be scripted: a scripted value is returned by the
// next draw of its kind instead of a random one (tests).
class RandomSource {
  public:
    void Seed(std::uint64_t seed);
    int Range(int min, int maxExclusive);
    float Value();
    float Range(float min, float max);
    void ScriptInts(std::deque<int> values) { scriptedInts_ = std::move(values); }
    void ScriptFloats(std::deque<float> values) { scriptedFloats_ = std::move(values); }
    void ClearScript();

  private:
    std::uint64_t Next();

    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
    std::deque<int> scriptedInts_;
    std::deque<float> scriptedFloats_;
};

// The one generator of the running game: the source game::Runtime owns and sets for its
// life. Drawing while no run is going is a mistake of the caller (throws).
class Random {
  public:
    static void Seed(std::uint64_t seed) { Current().Seed(seed); }
    // Uniform integer in [min, maxExclusive); returns min when the range is empty.
    static int Range(int min, int maxExclusive) { return Current().Range(min, maxExclusive); }
    // Uniform float in [0, 1).
    static float Value() { return Current().Value(); }
    // Uniform float in [min, max], both ends included.
    static float Range(float min, float max) { return Current().Range(min, max); }

    static void ScriptInts(std::deque<int> values) { Current().ScriptInts(std::move(values)); }
    static void ScriptFloats(std::deque<float> values) { Current().ScriptFloats(std::move(values)); }
    static void ClearScript() { Current().ClearScript(); }

    static RandomSource& Current();
    // The runtime's hook: `source` serves every draw until it is replaced or cleared (null).
    static void SetCurrent(RandomSource* source);
};

}  // namespace engine
