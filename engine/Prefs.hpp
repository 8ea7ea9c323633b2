#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Key-value preference store with int, float and string values. Reading a key of another
// kind returns the caller's default, like an absent key.
class PrefStore {
  public:
    enum class Kind { Int, Float, String };
    struct Entry {
        std::string key;
        Kind kind;
        long long intValue = 0;
        double floatValue = 0;
        std::string stringValue;
    };

    // A kind's name as the file stores write it: "int", "float" or "string".
    static const char* KindName(Kind kind);
    // The kind a written name stands for; nothing for any other text.
    static std::optional<Kind> KindNamed(std::string_view name);

    virtual ~PrefStore() = default;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual int GetInt(std::string_view key, int def = 0) const = 0;
    virtual float GetFloat(std::string_view key, float def = 0) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view def = "") const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Every entry, ordered by key (the driver's `prefs` command, tests).
    virtual std::vector<Entry> All() const = 0;
    // A store that could not write at once (the file is locked by another program) keeps
    // those writes pending and tries again here, once per frame. True while some still wait.
    virtual bool RetryPending() { return false; }
    virtual bool HasPending() const { return false; }
    // Why what the game writes is not being kept now (the store takes no writes, or they are
    // held up), said for the player; empty while writes are kept.
    virtual std::string NotKeptReason() const { return ""; }
    // True the first time only: the player is told once a run that progress is not kept, however
    // often the scene is built anew (a restart reloads it).
    bool FirstNotKeptNotice() { return !std::exchange(notKeptTold_, true); }

  private:
    bool notKeptTold_ = false;
};

// The store of the running game: the one game::Runtime owns, set by it for its life.
// Reaching for it while no run is going is a mistake of the caller (throws).
class Prefs {
  public:
    static PrefStore& Store();
    static bool HasStore();
    // The runtime's hook: `store` serves every call until it is replaced or cleared (null).
    static void SetCurrent(PrefStore* store);
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    // A key that holds a value of another kind (or an int out of range) reads as `def`, and
    // the first such read of each key in a run logs one line.
    static int GetInt(std::string_view key, int def = 0);
    static float GetFloat(std::string_view key, float def = 0);
    static std::string GetString(std::string_view key, std::string_view def = "") {
        return Store().GetString(key, def);
    }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    // Keeps `text` (a stored value that cannot be read) under `base`, or `base.2`, `base.3`
    // ...: the first free key, or the one that holds the same text already, so a value that
    // stays unreadable from start to start is kept once. Returns the key.
    static std::string KeepTextAside(const std::string& base, const std::string& text);
};

}  // namespace engine
