#pragma once
#include <string>

#include "engine/DisplayList.hpp"
#include "engine/UI.hpp"

namespace game {

// A one-line label that shrinks its font to stay inside its own width (long scores, numbers
// on small bricks). With `compact` set, a number whose decimal form would have to shrink
// below `minFontSize` is drawn in its compact form instead (131072 as "131K"); the text
// itself, and whatever reads it, keeps the exact number.
class FittedText : public engine::Text {
  public:
    float fill = 0.86f;  // share of the width the text may take
    bool compact = false;
    float minFontSize = 12.f;  // logical units, which are pixels at the default window size

    void Emit(engine::DisplayList& out, float groupAlpha) const override;

    // Three significant digits, cut (not rounded) and marked K, M or G: 1048576 -> "1.04M".
    // Below 1000 the decimal form.
    static std::string CompactNumber(long long value);
    // Estimated width of `text` in ems of the bold face (digits are 0.7 em wide).
    static float WidthInEms(const std::string& text);
    // The font size at which `text` fits `width`: `fontSize` or smaller.
    static float FittedSize(const std::string& text, float fontSize, float width);
};

}  // namespace game
