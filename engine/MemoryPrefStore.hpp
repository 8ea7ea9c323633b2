#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Prefs.hpp"

namespace engine {

// Preferences held in memory only: the store tests start from, and the fallback when no
// file store can be had (then `notKept` says why).
class MemoryPrefStore final : public PrefStore {
  public:
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    int GetInt(std::string_view key, int def = 0) const override;
    float GetFloat(std::string_view key, float def = 0) const override;
    std::string GetString(std::string_view key, std::string_view def = "") const override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<Entry> All() const override;
    std::string NotKeptReason() const override { return notKept; }

    // Set when this store stands in for a file store that could not be had.
    std::string notKept;

  private:
    const Entry* Find(std::string_view key, Kind kind) const;
    Entry& Slot(std::string_view key, Kind kind);

    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
