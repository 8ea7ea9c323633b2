#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Sprite.hpp"

namespace engine {

// What a back end keeps per bitmap sprite (its uploaded pixels), bounded two ways: an entry
// goes as soon as nothing holds its sprite any more (a playing clip makes a new sprite for
// every frame), and past `budgetBytes` the least recently drawn go first.
template <class Value>
class BitmapCache {
  public:
    explicit BitmapCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The entry for `sprite`, marked as drawn now; `created` is true for a new, empty one.
    // `bytes` is what the entry costs (it may grow, e.g. a scaled copy beside the pixels).
    struct Use {
        Value& value;
        bool created;
    };
    Use Touch(const SpriteRef& sprite, std::size_t bytes) {
        auto [it, created] = entries_.try_emplace(sprite->id);
        Entry& e = it->second;
        if (created) e.sprite = sprite;
        e.lastUsed = frame_;
        bytes_ = bytes_ - e.bytes + bytes;
        e.bytes = bytes;
        return {e.value, created};
    }

    // At the end of a frame: drops what no one holds, then the oldest while over budget
    // (never what was drawn this frame). `dropped(id)` is told of each before it goes.
    template <class F>
    void EndFrame(F&& dropped) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.sprite.expired()) {
                dropped(it->first);
                bytes_ -= it->second.bytes;
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        if (bytes_ > budget_) {
            std::vector<std::pair<std::uint64_t, std::uint64_t>> byAge;  // last used, id
            for (const auto& [id, e] : entries_)
                if (e.lastUsed != frame_) byAge.emplace_back(e.lastUsed, id);
            std::sort(byAge.begin(), byAge.end());
            for (const auto& [used, id] : byAge) {
                if (bytes_ <= budget_) break;
                dropped(id);
                bytes_ -= entries_[id].bytes;
                entries_.erase(id);
            }
        }
        ++frame_;
    }
    void EndFrame() {
        EndFrame([](std::uint64_t) {});
    }

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }

  private:
    struct Entry {
        std::weak_ptr<const Sprite> sprite;
        std::size_t bytes = 0;
        std::uint64_t lastUsed = 0;
        Value value{};
    };
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::uint64_t, Entry> entries_;  // by Sprite::id
};

}  // namespace engine
