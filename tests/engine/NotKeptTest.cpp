// Each store says, for the player, why what the game writes is not being kept.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/MemoryPrefStore.hpp"
#include "engine/TextPrefStore.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/TempDir.hpp"

namespace {

// A page's storage whose quota can run out.
class QuotaStorage final : public engine::TextStorage {
  public:
    // Set looks at this on each call, so a test can fill or free the storage between two writes.
    bool full = false;
    std::vector<std::string> Keys() const override { return {}; }
    std::optional<std::string> Get(const std::string&) const override { return std::nullopt; }
    bool Set(const std::string&, const std::string&) override { return !full; }
    void Remove(const std::string&) override {}
};

TEST(NotKept, APageWhoseStorageIsFullSaysSoUntilAWriteWorksAgain) {
    auto storage = std::make_unique<QuotaStorage>();
    // Taken before the move, which leaves the unique_ptr null; the reference stays good only as
    // long as the store keeps the object alive.
    QuotaStorage& quota = *storage;
    engine::TextPrefStore store(std::move(storage));
    store.SetInt("a", 1);
    EXPECT_EQ(store.NotKeptReason(), "");
    quota.full = true;
    store.SetInt("a", 2);
    EXPECT_EQ(store.NotKeptReason(), "the page's storage is full");
    EXPECT_EQ(store.GetInt("a"), 2) << "played on in memory";
    quota.full = false;
    store.SetInt("a", 3);
    EXPECT_EQ(store.NotKeptReason(), "");
}

TEST(NotKept, AStoreFileLockedByAnotherProgramSaysSavingIsHeldUpUntilItIsFree) {
    testing_support::TempDir dir;
    auto store = engine::OpenPrefStore(dir.path());
    store->SetString("a", "1");
    EXPECT_EQ(store->NotKeptReason(), "");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / engine::SqlitePrefStore::kFileName).c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's single write lock at once, without waiting for a first write,
    // so the store cannot commit until this connection rolls back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetString("a", "2");
    EXPECT_EQ(store->NotKeptReason(), "saving is held up");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Stops as soon as RetryPending returns false. If the write never gets through, the loop gives
    // up after 200 sleeps of 5 ms, about one second, and the check below fails instead of the test
    // hanging.
    for (int i = 0; i < 200 && store->RetryPending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(store->NotKeptReason(), "");
}

TEST(NotKept, AFolderWhereNoStoreCanBeMadeFallsBackToMemoryThatSaysSo) {
    testing_support::TempDir dir;
    // A file where the data folder should be: nothing can be made under it.
    const auto blocked = dir.path() / "file";
    { std::ofstream(blocked) << "x"; }
    std::string notKept;
    // The parent of this path is a regular file, so creating the folder fails whatever rights the
    // user has, root included.
    auto store = engine::OpenPrefStore(blocked / "data", &notKept);
    EXPECT_FALSE(notKept.empty());
    EXPECT_EQ(store->NotKeptReason(), "no store file can be made");
    EXPECT_EQ(engine::MemoryPrefStore().NotKeptReason(), "")
        << "a plain memory store keeps nothing by design";
}

}  // namespace
