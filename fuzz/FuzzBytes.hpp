#pragma once
// Reads fuzzer bytes as structured values, so the targets that build a saved state spend
// their inputs on odd states rather than on JSON syntax. Past the end every read gives 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace fuzzing {

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return empty() ? 0 : size_ - at_; }

    std::uint8_t Byte() { return empty() ? 0 : data_[at_++]; }
    bool Bit() { return (Byte() & 1) != 0; }
    // 0 ... n - 1.
    int Below(int n) { return n > 0 ? Byte() % n : 0; }
    std::uint32_t Word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    float RawFloat() {
        const std::uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    std::string Text(std::size_t maxLength) {
        const std::size_t n = std::min<std::size_t>(maxLength, left());
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }

    // An int from the classes that break arithmetic: small ones, both limits and their
    // neighbours, negatives, and any 32 bits.
    int OddInt() {
        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr int kMin = std::numeric_limits<int>::min();
        switch (Below(10)) {
            case 0:
                return 0;
            case 1:
                return Below(100);
            case 2:
                return kMax - Below(64);
            case 3:
                return kMin + Below(64);
            case 4:
                return -1 - Below(100);
            case 5:
                return 1 << Below(31);
            case 6:
                return kMax / 2 + Below(64) - 32;
            case 7:
                return static_cast<int>(Word());
            default:
                return Below(10000);
        }
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace fuzzing
