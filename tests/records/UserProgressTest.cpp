#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "records/UserProgress.hpp"
#include "shell/Runtime.hpp"
#include "support/TempDir.hpp"

using game::GameState;
using game::GameState1010;
using game::GameState2048Bricks;
using game::UserProgress;

using namespace std::string_literals;

namespace {

constexpr const char* kFresh =
    R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})";

// Counts the calls that reach the store, to show an operation leaves it alone.
class CountingStore : public engine::PrefStore {
  public:
    void SetInt(std::string_view k, int v) override { ++calls, inner.SetInt(k, v); }
    void SetFloat(std::string_view k, float v) override { ++calls, inner.SetFloat(k, v); }
    void SetString(std::string_view k, std::string_view v) override { ++calls, inner.SetString(k, v); }
    int GetInt(std::string_view k, int d) const override { return ++calls, inner.GetInt(k, d); }
    float GetFloat(std::string_view k, float d) const override { return ++calls, inner.GetFloat(k, d); }
    std::string GetString(std::string_view k, std::string_view d) const override {
        return ++calls, inner.GetString(k, d);
    }
    bool HasKey(std::string_view k) const override { return ++calls, inner.HasKey(k); }
    void DeleteKey(std::string_view k) override { ++calls, inner.DeleteKey(k); }
    void DeleteAll() override { ++calls, inner.DeleteAll(); }
    std::vector<Entry> All() const override { return ++calls, inner.All(); }

    mutable int calls = 0;
    engine::MemoryPrefStore inner;
};

// Every test is a new run: an empty store and no record loaded yet.
class Progress : public testing::Test {
  protected:
    void SetUp() override {
        auto counting = std::make_unique<CountingStore>();
        store = counting.get();
        game::Runtime::Options o;
        o.store = std::move(counting);
        run.emplace(std::move(o));
        engine::Log::Drain();
    }
    void TearDown() override { run.reset(); }
    // What the next run would load.
    UserProgress& Restart() {
        run->ReloadProgress();
        return UserProgress::Current();
    }
    static std::string Stored() { return engine::Prefs::GetString("UserProgress", "<absent>"); }
    static int LogCount(std::string_view part) {
        int n = 0;
        for (const auto& line : engine::Log::Drain()) n += line.find(part) != std::string::npos;
        return n;
    }
    CountingStore* store = nullptr;
    std::optional<game::Runtime> run;
};

TEST_F(Progress, FirstRunStartsEmptyAndSavesTheEmptyRecord) {
    UserProgress& p = UserProgress::Current();
    EXPECT_TRUE(engine::Log::Contains("UserProgress : {}"));
    EXPECT_EQ(&UserProgress::Current(), &p);  // loaded once
    EXPECT_EQ(p.Coins(), 0);
    for (const char* id : {"", "Game2048", "DarkTheme"}) {
        EXPECT_FALSE(p.IsItemPurchased(id));
        EXPECT_EQ(p.GetItemPurchaseProgress(id), 0);
    }
    EXPECT_EQ(p.CurrentGameId(), std::nullopt);
    EXPECT_EQ(p.CurrentThemeId(), std::nullopt);
    EXPECT_EQ(Stored(), "<absent>");  // loading writes nothing
    EXPECT_TRUE(p.ProgressUpdate.HasListeners());

    p.Save();
    EXPECT_EQ(Stored(), kFresh);
}

TEST_F(Progress, EveryPersistedFieldReadsBackInTheNextRun) {
    UserProgress& p = UserProgress::Current();
    p.SetCoins(-12);
    p.OnItemPurchased("Game1010");
    p.OnItemPurchased("게임");
    p.SetItemPurchaseProgress("Hexa", 30);
    p.SetCurrentGameId("");
    p.SetCurrentThemeId("Dark \"night\"");
    const std::string text =
        R"({"coins":-12,"purchasedItems":["Game1010","게임"],"purchaseInProgress":[{"item":"Hexa","value":30}],)"
        R"("currentGameId":"","currentThemeId":"Dark \"night\""})";
    EXPECT_EQ(Stored(), text);

    UserProgress& next = Restart();
    EXPECT_TRUE(engine::Log::Contains("UserProgress : " + text));
    EXPECT_EQ(next.Coins(), -12);
    EXPECT_TRUE(next.IsItemPurchased("Game1010"));
    EXPECT_TRUE(next.IsItemPurchased("게임"));
    EXPECT_FALSE(next.IsItemPurchased("game1010"));  // exact case
    EXPECT_EQ(next.GetItemPurchaseProgress("Hexa"), 30);
    EXPECT_EQ(next.CurrentGameId(), std::optional<std::string>(""));  // "" stays "", not none
    EXPECT_EQ(next.CurrentThemeId(), std::optional<std::string>("Dark \"night\""));
    next.Save();
    EXPECT_EQ(Stored(), text);
}

TEST_F(Progress, BuyingTwiceListsTheItemTwice) {
    UserProgress& p = UserProgress::Current();
    p.OnItemPurchased("Hexa");
    p.OnItemPurchased("Hexa");
    EXPECT_TRUE(p.IsItemPurchased("Hexa"));
    EXPECT_EQ(
        Stored(),
        R"({"coins":0,"purchasedItems":["Hexa","Hexa"],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})");
}

TEST_F(Progress, SettingPurchaseProgressMovesTheItemsOnlyEntryToTheEnd) {
    // A stored list may hold an item twice; the first entry counts, a new value replaces both.
    engine::Prefs::SetString(
        "UserProgress",
        R"({"purchaseInProgress":[{"item":"a","value":1},{"item":"b","value":2},{"item":"a","value":3}]})");
    UserProgress& p = UserProgress::Current();
    EXPECT_EQ(p.GetItemPurchaseProgress("a"), 1);
    p.SetItemPurchaseProgress("a", 5);
    EXPECT_EQ(p.GetItemPurchaseProgress("a"), 5);
    EXPECT_EQ(p.GetItemPurchaseProgress("b"), 2);
    EXPECT_EQ(
        Stored(),
        R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[{"item":"b","value":2},{"item":"a","value":5}],)"
        R"("currentGameId":"","currentThemeId":""})");
}

TEST_F(Progress, EachChangeIsSavedBeforeProgressUpdateIsRaised) {
    struct Case {
        const char* name;
        std::function<void(UserProgress&)> change;
        const char* stored;
    } const cases[] = {
        {"SetCoins", [](UserProgress& p) { p.SetCoins(40); },
         R"({"coins":40,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})"},
        {"SetCurrentGameId", [](UserProgress& p) { p.SetCurrentGameId("Game2048"); },
         R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"Game2048","currentThemeId":""})"},
        {"SetCurrentThemeId", [](UserProgress& p) { p.SetCurrentThemeId("Neon"); },
         R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":"Neon"})"},
        {"OnItemPurchased", [](UserProgress& p) { p.OnItemPurchased("Neon"); },
         R"({"coins":0,"purchasedItems":["Neon"],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})"},
        {"SetItemPurchaseProgress", [](UserProgress& p) { p.SetItemPurchaseProgress("Neon", 7); },
         R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[{"item":"Neon","value":7}],"currentGameId":"","currentThemeId":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Prefs::DeleteAll();
        UserProgress& p = Restart();
        std::vector<std::string> seen;
        p.ProgressUpdate.Add([&] { seen.push_back(Stored()); });
        c.change(p);
        EXPECT_EQ(seen, std::vector<std::string>{c.stored});
    }
}

TEST_F(Progress, SavingAndGameStatesRaiseNothing) {
    UserProgress& p = UserProgress::Current();
    int raised = 0;
    p.ProgressUpdate.Add([&] { ++raised; });
    p.Save();
    p.SetGameState("G", std::make_shared<GameState>());
    p.SaveGameState("G");
    p.GetGameState<GameState>("G");
    EXPECT_EQ(raised, 0);
}

TEST_F(Progress, ErasingTheStoreLeavesTheRecordInMemory) {
    UserProgress& p = UserProgress::Current();
    p.SetCoins(10);
    engine::Prefs::DeleteAll();
    EXPECT_EQ(p.Coins(), 10);
    p.SetCoins(p.Coins() + 5);
    EXPECT_EQ(
        Stored(),
        R"({"coins":15,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})");
}

// Tampered progress records: each is loaded at start and saved again. What can be read is
// kept; every member that cannot be read whole logs one line naming it; a record that cannot
// be read at all is kept aside under "UserProgress.unreadable-<time>" before the save.
TEST_F(Progress, TamperedRecordsKeepWhatCanBeRead) {
    const std::string longId(257, 'x');
    const std::string id256(256, 'y');
    struct Case {
        std::string stored;
        std::string saved;
        std::vector<std::string> named;  // members logged as unreadable, in order
        bool keptAside = false;
    } const cases[] = {
        {"not json", kFresh, {}, true},
        {"", kFresh, {}, true},
        {"[1,2]", kFresh, {}, true},
        {R"({"coins":5)", kFresh, {}, true},
        {"{}", kFresh, {}},
        {R"({"coins":7,"gems":3,"gameStates":{}})",
         R"({"coins":7,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})",
         {}},
        {R"({"coins":100.0})",
         R"({"coins":100,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})",
         {}},
        {R"({"coins":3.5})", kFresh, {"coins"}},
        {R"({"coins":"12"})", kFresh, {"coins"}},
        // Past 32 bits: the most coins there can be, not none; the stored text is kept aside.
        {R"({"coins":2147483648})",
         R"({"coins":2147483647,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})",
         {"coins"}},
        {R"({"coins":1e18})",
         R"({"coins":2147483647,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})",
         {"coins"}},
        {R"({"coins":-2147483648})",
         R"({"coins":-2147483648,"purchasedItems":[],"purchaseInProgress":[],"currentGameId":"","currentThemeId":""})",
         {}},
        // A bad element costs only itself.
        {R"({"purchasedItems":["hex",null,"Midnight",1],"currentGameId":"g"})",
         R"({"coins":0,"purchasedItems":["hex","Midnight"],"purchaseInProgress":[],"currentGameId":"g","currentThemeId":""})",
         {"purchasedItems"}},
        {R"({"purchasedItems":"a"})", kFresh, {"purchasedItems"}},
        {R"({"purchaseInProgress":[{"item":"a","value":2},3,{"item":"b"},{"value":4},{"item":5,"value":6}]})",
         R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[{"item":"a","value":2}],"currentGameId":"","currentThemeId":""})",
         {"purchaseInProgress"}},
        {R"({"purchaseInProgress":[{"item":"hex","value":-2147483648},{"item":"tap","value":7.0}]})",
         R"({"coins":0,"purchasedItems":[],"purchaseInProgress":[{"item":"hex","value":0},{"item":"tap","value":7}],"currentGameId":"","currentThemeId":""})",
         {}},
        {R"({"currentGameId":null,"currentThemeId":7})", kFresh, {"currentGameId", "currentThemeId"}},
        // Ids past 256 bytes are refused; 256 is still an id.
        {R"({"coins":9,"purchasedItems":[")" + longId + R"(","ok"],"currentGameId":")" + longId +
             R"(","currentThemeId":")" + id256 + R"("})",
         R"({"coins":9,"purchasedItems":["ok"],"purchaseInProgress":[],"currentGameId":"","currentThemeId":")" +
             id256 + R"("})",
         {"purchasedItems", "currentGameId"}},
        // Bytes that are not UTF-8 are replaced, a NUL inside or after the text costs nothing.
        {"{\"coins\":40,\"purchasedItems\":[\"h\xffx\",\"Midnight\"],\"currentThemeId\":\"a\0b\"}\0\0"s,
         "{\"coins\":40,\"purchasedItems\":[\"h\xEF\xBF\xBDx\",\"Midnight\"],\"purchaseInProgress\":[],"
         "\"currentGameId\":\"\",\"currentThemeId\":\"a\\u0000b\"}",
         {}},
        {R"({"coins":12,"currentThemeId":"\ud800x"})",
         "{\"coins\":12,\"purchasedItems\":[],\"purchaseInProgress\":[],\"currentGameId\":\"\","
         "\"currentThemeId\":"
         "\"\xEF\xBF\xBDx\"}",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::Prefs::DeleteAll();
        engine::Prefs::SetString("UserProgress", c.stored);
        engine::Log::Drain();
        UserProgress& p = Restart();
        std::vector<std::string> log = engine::Log::Drain();
        p.Save();
        EXPECT_EQ(Stored(), c.saved);

        std::vector<std::string> named;
        int asideLines = 0;
        for (const auto& line : log) {
            const std::string prefix = "UserProgress : \"";
            if (line.starts_with(prefix))
                named.push_back(line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size()));
            asideLines +=
                line.find("is not a JSON object, kept as \"UserProgress.unreadable-") != std::string::npos;
        }
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(asideLines, c.keptAside ? 1 : 0);
        // A record read in part keeps its whole text aside too: the save replaces it.
        int partLines = 0;
        for (const auto& line : log)
            partLines +=
                line.find("the stored text is kept as \"UserProgress.unreadable-") != std::string::npos;
        EXPECT_EQ(partLines, c.named.empty() ? 0 : 1);
        std::vector<std::string> aside;
        for (const auto& e : engine::Prefs::Store().All())
            if (e.key.starts_with("UserProgress.unreadable-")) aside.push_back(e.stringValue);
        EXPECT_EQ(aside, c.keptAside || !c.named.empty() ? std::vector<std::string>{c.stored}
                                                         : std::vector<std::string>{});
    }
}

TEST_F(Progress, UnreadableRecordsOfAnyKindAreKeptAsideOnce) {
    engine::Prefs::SetInt("UserProgress", 3);
    UserProgress& p = UserProgress::Current();
    EXPECT_EQ(p.Coins(), 0);
    p.SetCoins(5);
    Restart();
    int kept = 0;
    for (const auto& e : engine::Prefs::Store().All())
        if (e.key.starts_with("UserProgress.unreadable-")) {
            ++kept;
            EXPECT_EQ(e.kind, engine::PrefStore::Kind::Int);
            EXPECT_EQ(e.intValue, 3);
        }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(UserProgress::Current().Coins(), 5);

    // A game's record too.
    engine::Prefs::SetString("tap", R"({"score":4,"field":[1,)");
    EXPECT_EQ(UserProgress::Current().GetGameState<GameState>("tap")->Score(), 0);
    UserProgress::Current().SaveGameState("tap");
    bool keptTap = false;
    for (const auto& e : engine::Prefs::Store().All())
        keptTap |= e.key.starts_with("tap.unreadable-") && e.stringValue == R"({"score":4,"field":[1,)";
    EXPECT_TRUE(keptTap);
}

// A stored number that no kind of the store can hold as it is (written by another program) is
// kept aside as its exact text, not changed: 2^40 stays 2^40, 1e300 stays 1e300.
TEST(ProgressAside, ANumberOutOfTheStoresRangeIsKeptAsideUnchanged) {
    testing_support::TempDir dir;
    engine::OpenPrefStore(dir.path()).reset();  // makes the file and its table
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO prefs VALUES('UserProgress','int',1099511627776);"
                               "INSERT INTO prefs VALUES('tap','float',1e300);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    game::Runtime::Options o;
    o.store = engine::OpenPrefStore(dir.path());
    game::Runtime run(std::move(o));
    UserProgress::Current().SetCoins(5);
    UserProgress::Current().GetGameState<GameState>("tap");
    UserProgress::Current().SaveGameState("tap");
    std::map<std::string, std::string> aside;
    for (const auto& e : engine::Prefs::Store().All())
        if (e.key.find(".unreadable-") != std::string::npos)
            aside[e.key.substr(0, e.key.find('.'))] =
                e.kind == engine::PrefStore::Kind::String
                    ? e.stringValue
                    : "changed to " + std::to_string(e.intValue) + "/" + std::to_string(e.floatValue);
    EXPECT_EQ(aside["UserProgress"], "1099511627776");
    EXPECT_EQ(std::strtod(aside["tap"].c_str(), nullptr), 1e300) << aside["tap"];
    engine::Log::Drain();
}

// A record that stays unreadable (nothing was saved over it) is found again at every start;
// each distinct text is kept once.
TEST_F(Progress, AnUnreadableRecordIsKeptAsideOncePerDistinctText) {
    const auto asideTexts = [] {
        std::vector<std::string> out;
        for (const auto& e : engine::Prefs::Store().All())
            if (e.key.starts_with("UserProgress.unreadable-") || e.key.starts_with("tap.unreadable-"))
                out.push_back(e.stringValue);
        return out;
    };
    engine::Prefs::SetString("UserProgress", "not json");
    engine::Prefs::SetString("tap", R"({"score":"many"})");  // read in part
    for (int start = 0; start < 3; ++start) {
        Restart();
        UserProgress::Current().GetGameState<GameState>("tap");
    }
    EXPECT_EQ(asideTexts(), (std::vector<std::string>{"not json", R"({"score":"many"})"}));
    engine::Prefs::SetString("UserProgress", "not json either");
    Restart();
    Restart();
    EXPECT_EQ(asideTexts().size(), 3u);
}

TEST_F(Progress, ARecordNestedTooDeepIsKeptAsideUnread) {
    const std::string deep =
        R"({"score":4,"field":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    engine::Prefs::SetString("tap", deep);
    EXPECT_EQ(UserProgress::Current().GetGameState<GameState>("tap")->Score(), 0);
    UserProgress::Current().SaveGameState("tap");
    bool kept = false;
    for (const auto& e : engine::Prefs::Store().All())
        kept |= e.key.starts_with("tap.unreadable-") && e.stringValue == deep;
    EXPECT_TRUE(kept);
}

TEST_F(Progress, MistypedIdsStayNone) {
    engine::Prefs::SetString("UserProgress", R"({"currentGameId":null,"currentThemeId":["x"]})");
    UserProgress& p = UserProgress::Current();
    EXPECT_EQ(p.CurrentGameId(), std::nullopt);
    EXPECT_EQ(p.CurrentThemeId(), std::nullopt);
}

// ---- The cache of game state records ----

TEST_F(Progress, EmptyGameIdGivesNoneAndTouchesNeitherCacheNorStore) {
    UserProgress& p = UserProgress::Current();
    engine::Prefs::SetString("", R"({"score":4})");
    p.SetGameState("", std::make_shared<GameState>());
    int before = store->calls;
    EXPECT_EQ(p.GetGameState<GameState>(""), nullptr);
    EXPECT_EQ(p.GetGameState<GameState1010>(""), nullptr);
    EXPECT_EQ(store->calls, before);
}

TEST_F(Progress, UnknownGameGivesNoneAndIsNotCached) {
    UserProgress& p = UserProgress::Current();
    EXPECT_EQ(p.GetGameState<GameState>("Game2048"), nullptr);
    p.SaveGameState("Game2048");  // nothing cached: nothing written
    EXPECT_FALSE(engine::Prefs::HasKey("Game2048"));

    engine::Prefs::SetString("Game2048", R"({"score":3,"topScore":8,"field":[]})");
    auto state = p.GetGameState<GameState>("Game2048");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->TopScore(), 8);
}

TEST_F(Progress, RegisteredRecordIsWrittenOnlyWhenSaved) {
    UserProgress& p = UserProgress::Current();
    auto state = std::make_shared<GameState2048Bricks>();
    p.SetGameState("Bricks", state);
    EXPECT_FALSE(engine::Prefs::HasKey("Bricks"));
    EXPECT_EQ(p.GetGameState<GameState2048Bricks>("Bricks"), state);

    state->SetScore(12);
    state->SetCurrentBrick({1, 4});
    p.SaveGameState("Bricks");
    EXPECT_EQ(engine::Prefs::GetString("Bricks"),
              R"({"score":12,"topScore":12,"field":[],"currentBrick":{"x":1,"y":4},"nextBrick":0})");

    // Registering another record replaces the cached one.
    auto other = std::make_shared<GameState2048Bricks>();
    p.SetGameState("Bricks", other);
    EXPECT_EQ(p.GetGameState<GameState2048Bricks>("Bricks"), other);
    p.SaveGameState("Bricks");
    EXPECT_EQ(engine::Prefs::GetString("Bricks"),
              R"({"score":0,"topScore":0,"field":[],"currentBrick":{"x":0,"y":0},"nextBrick":0})");
}

TEST_F(Progress, PlainRecordIsUpgradedByRereadingTheStoredText) {
    engine::Prefs::SetString(
        "Figures", R"({"score":5,"topScore":9,"field":[1,0],"figures":[2,-1],"figureRotations":[90.0,0.0]})");
    UserProgress& p = UserProgress::Current();
    auto plain = p.GetGameState<GameState>("Figures");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<GameState1010>(plain), nullptr);
    plain->SetScore(7);  // not saved, so lost by the re-read

    auto figures = p.GetGameState<GameState1010>("Figures");
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->Score(), 5);
    EXPECT_EQ(figures->GetFigures(), (std::vector<int32_t>{2, -1}));
    EXPECT_EQ(figures->GetFigureRotations(), (std::vector<float>{90, 0}));
    // From now on a plain request sees the same subclass record.
    EXPECT_EQ(p.GetGameState<GameState>("Figures"), figures);
    EXPECT_EQ(p.GetGameState<GameState1010>("Figures"), figures);
}

TEST_F(Progress, UpgradeWithoutStoredTextGivesNoneAndKeepsThePlainRecord) {
    UserProgress& p = UserProgress::Current();
    auto plain = std::make_shared<GameState>();
    p.SetGameState("Figures", plain);
    EXPECT_EQ(p.GetGameState<GameState1010>("Figures"), nullptr);
    EXPECT_EQ(p.GetGameState<GameState>("Figures"), plain);
}

TEST_F(Progress, CachedRecordIsNotRereadAfterTheStoreChanges) {
    engine::Prefs::SetString("Path", R"({"score":1,"topScore":1,"field":[]})");
    UserProgress& p = UserProgress::Current();
    auto state = p.GetGameState<GameState>("Path");
    engine::Prefs::DeleteAll();
    EXPECT_EQ(p.GetGameState<GameState>("Path"), state);
    p.SaveGameState("Path");
    EXPECT_EQ(engine::Prefs::GetString("Path"), R"({"score":1,"topScore":1,"field":[]})");
}

TEST_F(Progress, UnreadableGameTextGivesADefaultRecordAndOneLogLine) {
    engine::Prefs::SetString("Path", "{\"score\":");
    UserProgress& p = UserProgress::Current();
    engine::Log::Drain();
    auto state = p.GetGameState<GameState2048Bricks>("Path");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->ToJson(),
              R"({"score":0,"topScore":0,"field":[],"currentBrick":{"x":0,"y":0},"nextBrick":0})");
    EXPECT_EQ(LogCount("GameState Path : "), 1);
    EXPECT_EQ(p.GetGameState<GameState>("Path"), state);
}

// A controller starting up and the score counter end up with one shared record.
TEST_F(Progress, ControllerStartUpSharesItsRecordWithTheScoreCounter) {
    UserProgress& p = UserProgress::Current();
    std::shared_ptr<GameState> counterRecord;
    p.ProgressUpdate.Add([&] { counterRecord = p.GetGameState<GameState>(p.CurrentGameId().value_or("")); });

    auto state = p.GetGameState<GameState1010>("Figures");
    ASSERT_EQ(state, nullptr);
    state = std::make_shared<GameState1010>();
    p.SetGameState("Figures", state);
    p.SetCurrentGameId("Figures");
    EXPECT_EQ(counterRecord, state);

    int refreshed = 0;
    counterRecord->StateUpdate.Add([&] { ++refreshed; });
    state->SetScore(20);
    EXPECT_EQ(refreshed, 1);
}

}  // namespace
