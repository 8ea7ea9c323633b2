#pragma once

namespace engine {

// Frame time. Scaled time follows the global time scale (0 freezes game time).
class Time {
  public:
    static float deltaTime() { return delta_; }
    static float unscaledDeltaTime() { return unscaledDelta_; }
    static double time() { return time_; }
    static double unscaledTime() { return unscaledTime_; }
    static float timeScale() { return scale_; }
    static void setTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
    static long frameCount() { return frame_; }

    // Engine use: start a frame of `unscaledDt` seconds.
    static void BeginFrame(float unscaledDt) {
        unscaledDelta_ = unscaledDt;
        delta_ = unscaledDt * scale_;
        unscaledTime_ += unscaledDt;
        time_ += delta_;
        ++frame_;
    }
    static void Reset() {
        delta_ = unscaledDelta_ = 0;
        time_ = unscaledTime_ = 0;
        scale_ = 1;
        frame_ = 0;
    }

  private:
    static inline float delta_ = 0, unscaledDelta_ = 0, scale_ = 1;
    static inline double time_ = 0, unscaledTime_ = 0;
    static inline long frame_ = 0;
};

}  // namespace engine
