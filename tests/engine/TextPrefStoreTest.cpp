#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/Log.hpp"
#include "engine/TextPrefStore.hpp"

using engine::PrefStore;
using engine::TextPrefStore;

namespace {

// What a browser's localStorage is to the store: text under text keys, and a quota.
struct FakeStorage {
    std::map<std::string, std::string> items;
    bool full = false;
    std::size_t quota = SIZE_MAX;  // bytes of keys and values together, as browsers count
    std::size_t Used() const {
        std::size_t n = 0;
        for (const auto& [k, v] : items) n += k.size() + v.size();
        return n;
    }
};

class StorageView final : public engine::TextStorage {
  public:
    explicit StorageView(FakeStorage& s) : s_(s) {}
    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        for (const auto& [k, v] : s_.items) keys.push_back(k);
        return keys;
    }
    std::optional<std::string> Get(const std::string& key) const override {
        auto it = s_.items.find(key);
        if (it == s_.items.end()) return std::nullopt;
        return it->second;
    }
    bool Set(const std::string& key, const std::string& value) override {
        if (s_.full) return false;
        auto it = s_.items.find(key);
        const std::size_t old = it == s_.items.end() ? 0 : key.size() + it->second.size();
        if (s_.Used() - old + key.size() + value.size() > s_.quota) return false;
        s_.items[key] = value;
        return true;
    }
    void Remove(const std::string& key) override { s_.items.erase(key); }

  private:
    FakeStorage& s_;
};

std::unique_ptr<TextPrefStore> Open(FakeStorage& s) {
    return std::make_unique<TextPrefStore>(std::make_unique<StorageView>(s));
}

// Empties the log while searching it, so a second call finds just what was logged in between. To
// look for several messages, keep one Drain() result in a variable, as the full-storage test does.
bool LogHas(std::string_view part) {
    for (const auto& line : engine::Log::Drain())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(TextPrefStore, WritesOneJsonObjectPerValueThatAReopenReadsBack) {
    FakeStorage storage;
    // The explicit length 3 keeps the embedded NUL; built from the literal alone, the string would
    // end after "a".
    const std::string nul("a\0b", 3);
    {
        // This store dies at the end of the block, so the reads further down come from the stored
        // text and not from values held in memory.
        auto store = Open(storage);
        store->SetInt("Coin ammount", INT_MIN);
        store->SetInt("max", INT_MAX);
        store->SetFloat("game_2048_save_tap", 0.1f);
        store->SetFloat("fmax", FLT_MAX);
        store->SetFloat("inf", INFINITY);
        store->SetFloat("nan", NAN);
        store->SetString("UserProgress", R"({"coins":3,"name":"게임오버"})");
        store->SetString("nul", nul);
        store->SetString("empty", "");
    }
    EXPECT_EQ(storage.items.at("max"), R"({"kind":"int","value":2147483647})");
    // JSON has no number for infinity, so the value is the string "inf" and the kind is what marks
    // it as a float.
    EXPECT_EQ(storage.items.at("inf"), R"({"kind":"float","value":"inf"})");
    EXPECT_EQ(storage.items.at("empty"), R"({"kind":"string","value":""})");
    EXPECT_EQ(storage.items.at("UserProgress"),
              R"({"kind":"string","value":"{\"coins\":3,\"name\":\"게임오버\"}"})");

    auto store = Open(storage);
    EXPECT_EQ(store->GetInt("Coin ammount"), INT_MIN);
    EXPECT_EQ(store->GetInt("max"), INT_MAX);
    // Compared exactly, not approximately: the decimal text written for 0.1f must parse back to
    // the same float.
    EXPECT_EQ(store->GetFloat("game_2048_save_tap"), 0.1f);
    EXPECT_EQ(store->GetFloat("fmax"), FLT_MAX);
    EXPECT_EQ(store->GetFloat("inf"), INFINITY);
    // NaN is unequal to itself, so EXPECT_EQ cannot check it. The default of 1 shows that the NaN
    // came from the storage and not from the fallback.
    EXPECT_TRUE(std::isnan(store->GetFloat("nan", 1)));
    EXPECT_EQ(store->GetString("UserProgress"), R"({"coins":3,"name":"게임오버"})");
    EXPECT_EQ(store->GetString("nul"), nul);
    EXPECT_TRUE(store->HasKey("empty"));
    // Each value reads only as its own kind.
    EXPECT_EQ(store->GetString("max", "d"), "d");
    EXPECT_EQ(store->GetInt("UserProgress", -1), -1);
    EXPECT_EQ(store->All().size(), 9u);
}

TEST(TextPrefStore, ReadsAnIntOutsideTheIntRangeAsTheNearestInt) {
    FakeStorage storage;
    storage.items["big"] = R"({"kind":"int","value":99999999999})";
    storage.items["small"] = R"({"kind":"int","value":-99999999999})";
    // This is 2^64 - 1, beyond a signed 64-bit integer as well: passed through one it would
    // typically become -1, not INT_MAX.
    storage.items["huge"] = R"({"kind":"int","value":18446744073709551615})";
    auto store = Open(storage);
    EXPECT_EQ(store->GetInt("big"), INT_MAX);
    EXPECT_EQ(store->GetInt("small"), INT_MIN);
    EXPECT_EQ(store->GetInt("huge"), INT_MAX);
}

TEST(TextPrefStore, KeepsAsideAValueItCannotReadBeforeWritingThatKey) {
    // In turn: no JSON, no text, no object, no kind, an unknown kind, values that do not fit their
    // kind, and a good entry spoiled by an extra member.
    const char* unreadable[] = {
        "garbage",
        "",
        "[1]",
        R"({"value":1})",
        R"({"kind":"blob","value":1})",
        R"({"kind":"int","value":"7"})",
        R"({"kind":"int","value":1.5})",
        R"({"kind":"float","value":"fast"})",
        R"({"kind":"string","value":7})",
        R"({"kind":"int","value":1,"extra":2})",
    };
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        FakeStorage storage;
        storage.items["tap"] = text;
        storage.items["Sfx"] = R"({"kind":"int","value":0})";
        // Drops the lines of earlier rounds, which would otherwise satisfy the LogHas check below.
        engine::Log::Drain();
        auto store = Open(storage);
        // Read as absent, the rest read as usual, and nothing moved yet.
        EXPECT_FALSE(store->HasKey("tap"));
        EXPECT_EQ(store->GetString("tap", "d"), "d");
        EXPECT_EQ(store->GetInt("Sfx", 1), 0);
        EXPECT_EQ(store->All().size(), 1u);
        EXPECT_EQ(storage.items.at("tap"), text);

        store->SetString("tap", "{}");
        EXPECT_EQ(storage.items.at("unreadable:tap"), text);
        EXPECT_EQ(storage.items.at("tap"), R"({"kind":"string","value":"{}"})");
        EXPECT_TRUE(LogHas("\"tap\" was unreadable; kept aside as \"unreadable:tap\""));
        EXPECT_EQ(Open(storage)->All().size(), 2u);  // what was kept aside is no preference
    }
}

TEST(TextPrefStore, NeverOverwritesWhatItCouldNotRead) {
    FakeStorage storage;
    storage.items["path"] = "first damage";
    // The temporary store ends with this statement, so the next Open reads the map anew and meets
    // the second damaged text.
    Open(storage)->SetString("path", "fresh");
    storage.items["path"] = "second damage";
    Open(storage)->DeleteKey("path");  // deleting keeps it aside too
    EXPECT_EQ(storage.items.at("unreadable:path"), "first damage");
    EXPECT_EQ(storage.items.at("unreadable:path#2"), "second damage");
    EXPECT_EQ(storage.items.count("path"), 0u);
}

TEST(TextPrefStore, LeavesTextOfOtherPagesAlone) {
    FakeStorage storage;
    storage.items["theme"] = "dark";  // another page of the same site
    auto store = Open(storage);
    store->SetInt("Sfx", 1);
    // Text the store cannot read survives DeleteAll, whereas DeleteKey, which names one key, moves
    // it aside.
    store->DeleteAll();
    EXPECT_EQ(storage.items, (std::map<std::string, std::string>{{"theme", "dark"}}));
    EXPECT_TRUE(Open(storage)->All().empty());
}

TEST(TextPrefStore, AFullStorageLosesNothingThisRunAndSaysSo) {
    FakeStorage storage;
    storage.items["hex"] = "damaged";
    storage.full = true;
    engine::Log::Drain();
    auto store = Open(storage);
    // Nowhere to keep the damaged value: it stays as it was, never overwritten.
    store->SetString("hex", "new board");
    EXPECT_EQ(storage.items.at("hex"), "damaged");
    EXPECT_EQ(store->GetString("hex"), "new board");
    const auto lines = engine::Log::Drain();
    EXPECT_THAT(lines,
                testing::Contains(testing::HasSubstr("\"hex\" is unreadable and cannot be kept aside")));
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("writing \"hex\" failed")));

    store->SetInt("Coin ammount", 40);
    store->SetInt("Coin ammount", 41);
    // The storage took neither write, so 41 can come only from the store's own memory.
    EXPECT_EQ(store->GetInt("Coin ammount"), 41);
    EXPECT_FALSE(LogHas("failed"));  // said once, not at every write
    storage.full = false;
    store->SetInt("Sfx", 0);
    EXPECT_TRUE(LogHas("writing works again"));
    EXPECT_EQ(storage.items.at("Sfx"), R"({"kind":"int","value":0})");
    // With room again, the next write to this key can first put the damaged text aside and then
    // replace it.
    store->SetString("hex", "newer board");
    EXPECT_EQ(storage.items.at("unreadable:hex"), "damaged");
}

// A big value refused and a small one taken after it: the big one is not kept, so the player
// is still told, until room is made and a later write (or the retry) keeps it.
TEST(TextPrefStore, KeepsTellingUntilEveryRefusedValueIsKept) {
    const std::string board(400, 'x');
    for (const bool byRetry : {false, true}) {
        SCOPED_TRACE(byRetry ? "kept by the retry" : "kept by a later write");
        FakeStorage storage;
        storage.quota = 200;
        auto store = Open(storage);
        store->SetString("path", board);
        EXPECT_EQ(storage.items.count("path"), 0u);
        store->SetInt("Sfx", 1);
        EXPECT_EQ(storage.items.at("Sfx"), R"({"kind":"int","value":1})");
        EXPECT_EQ(store->NotKeptReason(), "the page's storage is full");
        EXPECT_TRUE(store->HasPending());

        storage.quota = SIZE_MAX;  // another page of the site freed room
        engine::Log::Drain();
        if (byRetry) {
            for (int frame = 0; frame < 60 && store->HasPending(); ++frame) store->RetryPending();
        } else {
            store->SetInt("Sfx", 0);
        }
        EXPECT_EQ(storage.items.at("path"), R"({"kind":"string","value":")" + board + "\"}");
        EXPECT_EQ(store->NotKeptReason(), "");
        EXPECT_FALSE(store->HasPending());
        EXPECT_TRUE(LogHas("writing works again"));
        EXPECT_EQ(Open(storage)->GetString("path"), board);
    }
}

// A refused value written again, or deleted, is no longer waiting to be kept.
TEST(TextPrefStore, ARefusedValueRewrittenOrDeletedStopsTheNotice) {
    FakeStorage storage;
    storage.quota = 100;
    auto store = Open(storage);
    store->SetString("hex", std::string(200, 'h'));
    store->SetString("tap", std::string(200, 't'));
    EXPECT_EQ(store->NotKeptReason(), "the page's storage is full");
    store->SetString("hex", "small");
    EXPECT_EQ(storage.items.at("hex"), R"({"kind":"string","value":"small"})");
    EXPECT_EQ(store->NotKeptReason(), "the page's storage is full");  // "tap" still waits
    store->DeleteKey("tap");
    EXPECT_EQ(store->NotKeptReason(), "");
    EXPECT_EQ(storage.items.count("tap"), 0u);
    store->SetString("tap", std::string(200, 't'));
    store->DeleteAll();
    EXPECT_EQ(store->NotKeptReason(), "");
}

// A lone surrogate in a browser's string (JSON.stringify writes it escaped; other copies give
// bytes that are no UTF-8) costs that character only: the rest of the value reads.
TEST(TextPrefStore, ReadsAValueWithALoneSurrogateAsTheRestOfIt) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string stored;
        std::string read;
    } const cases[] = {
        {"escaped high", R"({"kind":"string","value":"{\"coins\":5,\"currentThemeId\":\"a\ud800\"}"})",
         "{\"coins\":5,\"currentThemeId\":\"a" + fffd + "\"}"},
        {"escaped low first", R"({"kind":"string","value":"\udc00x\ud83d"})", fffd + "x" + fffd},
        {"bytes, each replaced", "{\"kind\":\"string\",\"value\":\"a\xED\xA0\x80\"}",
         "a" + fffd + fffd + fffd},
        {"a pair stays", R"({"kind":"string","value":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
        {"an escaped backslash is no escape", R"({"kind":"string","value":"\\ud800\ud800"})",
         "\\ud800" + fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStorage storage;
        storage.items["UserProgress"] = c.stored;
        auto store = Open(storage);
        EXPECT_EQ(store->GetString("UserProgress", "absent"), c.read);
    }
    FakeStorage storage;
    storage.items["Sfx"] = R"({"kind":"int","value":1,"x":"\ud800"})";  // still no value of ours
    EXPECT_FALSE(Open(storage)->HasKey("Sfx"));
}

}  // namespace
