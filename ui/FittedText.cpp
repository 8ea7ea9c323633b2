/*
 * Draws a label with its font shrunk to the available width, estimating that width from
 * per-character ems instead of measuring the font. Emit lets the base class produce the draw
 * command and then edits that command, so the component's own text and fontSize stay as they were.
 * If the shrunk size is too small and the text is a whole number, the compact form is fitted
 * instead.
 */
#include "ui/FittedText.hpp"

#include <cstdlib>

namespace game {

std::string FittedText::CompactNumber(long long value) {
    // The magnitude as unsigned, so the most negative value has one too.
    const unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const std::string sign = value < 0 ? "-" : "";
    if (magnitude < 1000) return sign + std::to_string(magnitude);
    static const char suffixes[] = {'K', 'M', 'G'};
    int unit = 0;
    unsigned long long scale = 1000;
    // Stops at G, so larger values keep more digits: 5000000000000 becomes "5000G".
    while (unit < 2 && magnitude / scale >= 1000) {
        scale *= 1000;
        ++unit;
    }
    const unsigned long long whole = magnitude / scale;  // 1 to 999 (more only past G)
    // Digits after the point so that three are shown in all; cut, never rounded up.
    const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    std::string out = sign + std::to_string(whole);
    if (decimals > 0) {
        // For 1048576, whole is 1 and rest 48576; steps of 100000 and 10000 give the digits 0 and
        // 4, hence "1.04M".
        unsigned long long rest = magnitude % scale;
        unsigned long long step = scale;
        out += '.';
        for (int i = 0; i < decimals; ++i) {
            step /= 10;
            out += static_cast<char>('0' + rest / step);
            rest %= step;
        }
    }
    return out + suffixes[unit];
}

float FittedText::WidthInEms(const std::string& text) {
    float ems = 0;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9')
            ems += 0.7f;
        else if (ch == '.' || ch == ',')
            ems += 0.38f;
        else if (ch == '-')
            ems += 0.42f;
        else if (ch == 'M' || ch == 'W')
            ems += 1.0f;
        else
            ems += 0.8f;
    }
    return ems;
}

float FittedText::FittedSize(const std::string& text, float fontSize, float width) {
    const float needed = WidthInEms(text) * fontSize;
    // "131072" is 4.2 em wide; at size 40 it needs 168, so a width of 100 gives about 23.8.
    return needed > width && needed > 0 ? fontSize * width / needed : fontSize;
}

void FittedText::Emit(engine::DisplayList& out, float groupAlpha) const {
    const size_t before = out.commands.size();
    engine::Text::Emit(out, groupAlpha);
    // With no command added, back() would be another element's command or not exist.
    if (out.commands.size() == before) return;
    engine::DrawCommand& c = out.commands.back();
    const float width = rect().size().x * fill;
    c.fontSize = FittedSize(c.text, fontSize, width);
    if (!compact || c.fontSize >= minFontSize) return;
    char* end = nullptr;
    const long long value = std::strtoll(c.text.c_str(), &end, 10);
    // Text that is not a number from start to end stays as it is, only shrunk.
    if (end == c.text.c_str() || *end != '\0') return;
    c.text = CompactNumber(value);
    // Fitted from the full fontSize again, as the shorter text may need less shrinking.
    c.fontSize = FittedSize(c.text, fontSize, width);
}

}  // namespace game
