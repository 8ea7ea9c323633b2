#pragma once
#include <cstdint>
#include <deque>

namespace engine {

// The one seedable random generator of the process. Draws can be scripted: a scripted
// value is returned by the next draw of its kind instead of a random one (tests).
class Random {
  public:
    static void Seed(std::uint64_t seed);
    // Uniform integer in [min, maxExclusive); returns min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Uniform float in [0, 1).
    static float Value();
    // Uniform float in [min, max], both ends included.
    static float Range(float min, float max);

    static void ScriptInts(std::deque<int> values);
    static void ScriptFloats(std::deque<float> values);
    static void ClearScript();

  private:
    static std::uint64_t Next();
};

}  // namespace engine
