/*
 * Checks preference storage by running one parameterized set of cases against the memory and
 * SQLite back ends, then testing what concerns the file: reopening, rows written by other tools, a
 * killed writer, damaged files, and locked or unusable folders. Raw SQLite connections read or
 * change the same file behind the store's back. Tests that reopen a file first close the earlier
 * store, by scope or reset, so values must come from disk. The log is shared by the whole process,
 * so tests drain it before the action whose lines they check.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Prefs.hpp"
#include "engine/desktop/DataDir.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/Files.hpp"
#include "support/TempDir.hpp"

using engine::MemoryPrefStore;
using engine::PrefStore;
using engine::SqlitePrefStore;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

// Draining empties the log, so a call uses up what it searches: a second LogHas after the same
// action would not see the earlier lines again.
bool LogHas(std::string_view part) {
    for (const auto& line : engine::Log::Drain())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Leaves out a moved -wal companion, so one store moved aside counts as one copy. Directory order
// is unspecified; use copies[0] only after checking that there is exactly one.
std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.starts_with("prefs.sqlite3.corrupt-") && !name.ends_with("-wal")) out.push_back(e.path());
    }
    return out;
}

// A raw connection, as another tool would have.
struct RawDb {
    // SQLite makes a new database when the file is absent, which the foreign-database damage cases
    // rely on.
    explicit RawDb(const fs::path& file) { sqlite3_open(file.c_str(), &db); }
    ~RawDb() { sqlite3_close(db); }
    // Returns the SQLite result code. The text may hold several statements separated by
    // semicolons; they run in order up to the first error.
    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // Gives each row as one string, its columns joined by '|' and SQL NULL written as NULL. The
    // row with key i, kind int, type integer and value -4 becomes "i|int|integer|-4".
    std::vector<std::string> Rows(const char* sql) {
        std::vector<std::string> rows;
        sqlite3_exec(
            db, sql,
            [](void* out, int n, char** values, char**) {
                // The lambda captures nothing, so that it converts to the C callback pointer; the
                // result vector comes in through the void pointer instead. Returning anything but
                // 0 would stop the query.
                std::string row;
                for (int i = 0; i < n; ++i)
                    row += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
                static_cast<std::vector<std::string>*>(out)->push_back(row);
                return 0;
            },
            &rows, nullptr);
        return rows;
    }
    // Set to null by a test that closes the connection early; the destructor's sqlite3_close does
    // nothing on a null handle.
    sqlite3* db = nullptr;
};

// Opens the SQLite back end directly, without OpenPrefStore's fallback to memory, so a failure is
// reported with its reason. EXPECT does not end the test, so the result is still null after a
// failed open.
std::unique_ptr<SqlitePrefStore> OpenSqlite(const fs::path& dir) {
    auto opened = SqlitePrefStore::Open(dir / SqlitePrefStore::kFileName);
    EXPECT_TRUE(opened.store) << opened.why;
    return std::move(opened.store);
}

// ---- Behaviour every back end shares ----

struct Backend {
    const char* name;
    // Gets the test's own folder; the memory back end ignores it.
    std::function<std::unique_ptr<PrefStore>(const fs::path& dir)> open;
    // googletest finds this by argument-dependent lookup and prints the name instead of the raw
    // bytes of the struct.
    friend void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }
};

class EveryStore : public testing::TestWithParam<Backend> {
  protected:
    void SetUp() override { store = GetParam().open(dir.path()); }
    // Declared before store: members are destroyed in reverse order, so the store closes its file
    // before the folder object goes.
    TempDir dir;
    std::unique_ptr<PrefStore> store;
};

// The defaults -1 and "d" differ from the stored values, so a default returned is told apart from
// a converted value. No conversion is made even where one looks easy: 7 is not read as 7.0 or "7",
// nor 2.5 as 2.
TEST_P(EveryStore, ReadsEachValueOnlyAsTheKindItWasWritten) {
    store->SetInt("i", 7);
    store->SetFloat("f", 2.5f);
    store->SetString("s", "text");

    EXPECT_EQ(store->GetInt("i", -1), 7);
    EXPECT_EQ(store->GetFloat("f", -1), 2.5f);
    EXPECT_EQ(store->GetString("s", "d"), "text");
    // Another kind, or no key at all, gives the caller's default.
    EXPECT_EQ(store->GetFloat("i", -1), -1);
    EXPECT_EQ(store->GetString("i", "d"), "d");
    EXPECT_EQ(store->GetInt("f", -1), -1);
    EXPECT_EQ(store->GetString("f", "d"), "d");
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetFloat("s", -1), -1);
    EXPECT_EQ(store->GetInt("absent", -1), -1);
    EXPECT_EQ(store->GetString("absent", "d"), "d");
}

// A key holds one value in total, not one for each kind, so the earlier int must be gone from both
// the getters and the listing.
TEST_P(EveryStore, WritingAnotherKindReplacesTheValue) {
    store->SetInt("k", 5);
    store->SetString("k", "now text");
    EXPECT_EQ(store->GetInt("k", -1), -1);
    EXPECT_EQ(store->GetString("k"), "now text");
    auto all = store->All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, PrefStore::Kind::String);

    store->SetFloat("k", 1.5f);
    EXPECT_EQ(store->GetString("k", "d"), "d");
    EXPECT_EQ(store->GetFloat("k"), 1.5f);
}

TEST_P(EveryStore, KeepsExtremeNumbersAndEveryByteOfAString) {
    // The explicit length keeps the bytes from the NUL on; built from the literal alone, the
    // string would be just "a".
    const std::string nul("a\0b", 3);
    const std::string big(100'000, 'x');
    // Pasted into SQL text, this would close the quoted value and drop the table. It serves as
    // both key and value, so both have to be passed as data.
    const std::string injection = "'); DROP TABLE prefs; --";
    store->SetInt("min", INT_MIN);
    store->SetInt("max", INT_MAX);
    store->SetFloat("fmax", FLT_MAX);
    store->SetFloat("tiny", FLT_TRUE_MIN);
    // 0.1f has no exact binary form, but a float widened to double and narrowed again is the same
    // float, so exact equality is the right check. Rounding to a short decimal text on the way
    // could break it.
    store->SetFloat("tenth", 0.1f);
    store->SetString("nul", nul);
    store->SetString("empty", "");
    store->SetString("korean", "게임오버");
    store->SetString("big", big);
    store->SetString(injection, injection);
    store->SetString(nul, "key with a NUL");

    EXPECT_EQ(store->GetInt("min"), INT_MIN);
    EXPECT_EQ(store->GetInt("max"), INT_MAX);
    EXPECT_EQ(store->GetFloat("fmax"), FLT_MAX);
    EXPECT_EQ(store->GetFloat("tiny"), FLT_TRUE_MIN);
    EXPECT_EQ(store->GetFloat("tenth"), 0.1f);
    EXPECT_EQ(store->GetString("nul"), nul);
    // An empty string is a stored value, not a missing one: the key exists, and the read gives ""
    // instead of the default.
    EXPECT_TRUE(store->HasKey("empty"));
    EXPECT_EQ(store->GetString("empty", "d"), "");
    EXPECT_EQ(store->GetString("korean"), "게임오버");
    EXPECT_EQ(store->GetString("big"), big);
    EXPECT_EQ(store->GetString(injection), injection);
    EXPECT_EQ(store->GetString(nul), "key with a NUL");
    EXPECT_FALSE(store->HasKey("a"));  // the NUL key is not cut short
    // The eleven writes above use eleven different keys, so a key that was lost, cut short or
    // merged with another changes the count.
    EXPECT_EQ(store->All().size(), 11u);
}

TEST_P(EveryStore, DeletesOneKeyOrAll) {
    store->SetInt("a", 1);
    store->SetString("b", "2");
    store->DeleteKey("a");
    // Deleting an absent key has no effect on the others.
    store->DeleteKey("never there");
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_TRUE(store->HasKey("b"));
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_TRUE(store->All().empty());
    // DeleteAll must leave the store usable, not just empty.
    store->SetInt("a", 3);
    EXPECT_EQ(store->GetInt("a"), 3);
}

// The order is that of unsigned key bytes, not of insertion or locale: the empty key first, 'B'
// (0x42) before 'a' (0x61), "a" before the longer "ab", and the Korean key last because its UTF-8
// form starts with 0xED.
TEST_P(EveryStore, ListsEntriesByKeyBytes) {
    for (const char* key : {"b", "한글", "", "B", "a", "ab"}) store->SetInt(key, 1);
    store->SetFloat("c", 0.5f);
    store->SetString("d", "dee");
    std::vector<std::string> keys;
    for (const auto& e : store->All()) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "c", "d", "한글"}));
    auto all = store->All();
    // In that order "c" stands at index 5 and "d" at 6. The value 0.5 is exact in binary, so it
    // compares equal as float or double.
    EXPECT_EQ(all[5].kind, PrefStore::Kind::Float);
    EXPECT_EQ(all[5].floatValue, 0.5);
    EXPECT_EQ(all[6].kind, PrefStore::Kind::String);
    EXPECT_EQ(all[6].stringValue, "dee");
    EXPECT_EQ(all[0].kind, PrefStore::Kind::Int);
    EXPECT_EQ(all[0].intValue, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, EveryStore,
                         testing::Values(Backend{"Memory",
                                                 [](const fs::path&) -> std::unique_ptr<PrefStore> {
                                                     return std::make_unique<MemoryPrefStore>();
                                                 }},
                                         Backend{"Sqlite",
                                                 [](const fs::path& dir) -> std::unique_ptr<PrefStore> {
                                                     return OpenSqlite(dir);
                                                 }}),
                         [](const testing::TestParamInfo<Backend>& info) {
                             // Becomes the last part of the test name, as in
                             // Backends/EveryStore.DeletesOneKeyOrAll/Sqlite. googletest allows
                             // only letters, digits and underscores here, and each name must be
                             // unique in the suite.
                             return std::string(info.param.name);
                         });

// ---- The SQLite file ----

TEST(SqliteStore, KeepsValuesAcrossReopenInTheTableToolsRead) {
    TempDir dir;
    {
        auto store = OpenSqlite(dir.path());
        store->SetInt("i", -4);
        store->SetFloat("f", 0.25f);
        store->SetString("s", "hi");
    }
    {
        auto store = OpenSqlite(dir.path());
        EXPECT_EQ(store->GetInt("i"), -4);
        EXPECT_EQ(store->GetFloat("f"), 0.25f);
        EXPECT_EQ(store->GetString("s"), "hi");
    }
    RawDb raw(dir / "prefs.sqlite3");
    // typeof shows how SQLite really stored each value, so the kind column and the storage type
    // are checked together. Outside tools depend on this layout; a change to it breaks them as
    // well as stores already on disk.
    EXPECT_EQ(raw.Rows("SELECT key, kind, typeof(value), value FROM prefs ORDER BY key"),
              (std::vector<std::string>{"f|float|real|0.25", "i|int|integer|-4", "s|string|text|hi"}));
    // WAL mode is recorded in the database file, so a new connection reports it without having set
    // it.
    EXPECT_EQ(raw.Rows("PRAGMA journal_mode"), (std::vector<std::string>{"wal"}));
}

TEST(SqliteStore, RowsAToolWroteReadAsDefaultsUnlessTheyAreOurKinds) {
    TempDir dir;
    // Creates the file with its table and closes it at once, so that the raw connection has a
    // table to insert into.
    OpenSqlite(dir.path()).reset();
    {
        RawDb raw(dir / "prefs.sqlite3");
        // The values miss their kinds in different ways: 4294967296 is 2^32 and does not fit an
        // int, 'bool' is no kind of the store, '12' is text under an int kind, 1e300 is far above
        // FLT_MAX (about 3.4e38), and NULL is no string. Only the integer 3 under 'float' can be
        // read, as 3.0.
        ASSERT_EQ(
            raw.Exec("INSERT INTO prefs VALUES('wide', 'int', 4294967296), ('bool', 'bool', 1),"
                     "('textInt', 'int', '12'), ('intFloat', 'float', 3), ('hugeFloat', 'float', 1e300),"
                     "('nullString', 'string', NULL)"),
            SQLITE_OK);
    }
    auto store = OpenSqlite(dir.path());
    EXPECT_EQ(store->GetInt("wide", -1), -1);
    EXPECT_EQ(store->GetInt("bool", -1), -1);
    // HasKey asks only whether the row is there, so it can be true for a key that each getter
    // reads as its default.
    EXPECT_TRUE(store->HasKey("bool"));
    EXPECT_EQ(store->GetInt("textInt", -1), -1);
    EXPECT_EQ(store->GetFloat("intFloat", -1), 3.0f);
    EXPECT_EQ(store->GetFloat("hugeFloat", -1), -1);
    EXPECT_EQ(store->GetString("nullString", "d"), "d");
    std::vector<std::string> listed;
    for (const auto& e : store->All()) listed.push_back(e.key);
    // The listing goes by kind and storage type, not by range: wide and hugeFloat are listed
    // although their getters refuse them, while bool, textInt and nullString are left out.
    EXPECT_EQ(listed, (std::vector<std::string>{"hugeFloat", "intFloat", "wide"}));
}

// Every write the child reported done before it was killed is there after a reopen.
TEST(SqliteStore, KilledWriterLosesNoAcknowledgedWrite) {
    TempDir dir;
    constexpr int kWrites = 1'000'000;  // far more than it gets through before the kill
    constexpr int kKillAfter = 2000;
    // Differs for each index, so a value stored under the wrong key counts as missing too.
    auto value = [](int i) { return "value " + std::to_string(i) + std::string(200, 'v'); };

    // Carries the acknowledgements: the child sends index i only after both writes of round i are
    // committed, and the parent later expects each index it received to be on disk.
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acks[0]);
        // Opened after the fork, in the child itself, because an SQLite connection must not be
        // carried across a fork.
        auto store = engine::OpenPrefStore(dir.path());
        // A memory store would acknowledge writes that die with the process. The exit code shows
        // up in the parent's failure message, and _exit runs no destructors, so the child does not
        // touch dir, which the parent still needs.
        if (!dynamic_cast<SqlitePrefStore*>(store.get())) _exit(3);
        for (int i = 0; i < kWrites; ++i) {
            store->SetString("key" + std::to_string(i), value(i));
            store->SetInt("count", i + 1);
            // Acknowledge committed writes only: a write the file did not take at once (our
            // own checkpointer busy for a moment under load) stays pending until it is retried.
            while (store->HasPending()) {
                usleep(1000);
                store->RetryPending();
            }
            // A write this small to a pipe is atomic under POSIX, so the parent gets whole indexes
            // even when the kill comes at a bad moment. A full pipe blocks the child until the
            // parent reads.
            if (write(acks[1], &i, sizeof i) != sizeof i) _exit(4);
        }
        _exit(0);
    }
    // The parent must give up its write end, or the read loop after the kill would never see the
    // end of the pipe and would hang.
    close(acks[1]);
    // The child sends its indexes in rising order, so last is also the highest one acknowledged;
    // got counts how many were read before the kill.
    int last = -1, got = 0, i = 0;
    while (got < kKillAfter && read(acks[0], &i, sizeof i) == sizeof i) last = i, ++got;
    // SIGKILL cannot be caught, so the child gets no chance to close its store or flush anything.
    kill(child, SIGKILL);
    while (read(acks[0], &i, sizeof i) == sizeof i) last = i;  // acknowledged before it died
    close(acks[0]);
    int status = 0;
    // Reaps the child before the file is reopened, and gives the status that tells a real kill
    // from an early exit with code 3 or 4.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended early, status " << status;
    // 2000 acknowledgements cover the indexes 0 to 1999, so last is at least 1999. The upper bound
    // shows that the child was still writing when it was killed, not finished.
    ASSERT_GE(last, kKillAfter - 1);
    ASSERT_LT(last, kWrites - 1);
    // It died with its writes in the WAL, not after a clean close.
    EXPECT_TRUE(fs::exists(dir / "prefs.sqlite3-wal"));

    auto store = OpenSqlite(dir.path());
    ASSERT_TRUE(store);
    // At least, not equal: the child may have committed another round without getting to
    // acknowledge it. With last at 1999, count is 2000, or 2001 if the kill fell between commit
    // and acknowledgement.
    EXPECT_GE(store->GetInt("count"), last + 1);
    int missing = 0;
    // Each comparison adds 1 for a value that is absent or altered, so one expectation reports the
    // total instead of thousands of lines.
    for (int k = 0; k <= last; ++k) missing += store->GetString("key" + std::to_string(k)) != value(k);
    EXPECT_EQ(missing, 0) << "of " << last + 1 << " acknowledged writes";
}

// Settings read through Prefs: a value of another kind reads as the default and is told once.
TEST(Prefs, ASettingOfTheWrongKindReadsAsItsDefaultWithOneLogLine) {
    MemoryPrefStore store;
    // Prefs keeps a pointer to this local store, so it has to be cleared before the function
    // returns.
    engine::Prefs::SetCurrent(&store);
    store.SetString("Sfx", "on");
    store.SetFloat("adCount", 2.5f);
    store.SetString("volume", "loud");
    store.SetInt("noAds", 0);  // the default itself, stored: no fault
    engine::Log::Drain();
    EXPECT_EQ(engine::Prefs::GetInt("Sfx", 1), 1);
    // A second read of the same bad setting gives the default again but adds no line to the log.
    EXPECT_EQ(engine::Prefs::GetInt("Sfx", 1), 1);
    EXPECT_EQ(engine::Prefs::GetInt("adCount"), 0);
    EXPECT_EQ(engine::Prefs::GetFloat("volume", 0.5f), 0.5f);
    EXPECT_EQ(engine::Prefs::GetInt("noAds", 0), 0);
    EXPECT_EQ(engine::Prefs::GetInt("missing", 3), 3);
    const auto log = engine::Log::Drain();
    // Must come before the ASSERT below, which returns on failure and would leave Prefs pointing
    // at a destroyed store.
    engine::Prefs::SetCurrent(nullptr);
    // Four reads met a wrong kind, but the repeated "Sfx" is told once, which leaves three lines.
    // A stored value equal to its default and a missing key add none.
    ASSERT_EQ(log.size(), 3u) << (log.empty() ? "" : log[0]);
    EXPECT_NE(log[0].find("\"Sfx\" holds no int value; read as 1"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("\"adCount\" holds no int value"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("\"volume\" holds no float value"), std::string::npos) << log[2];
}

// ---- Opening in a folder: damaged files, unusable folders ----

struct Damage {
    const char* name;
    // Gets the path where the store file belongs and puts something unusable there; a row may add
    // a -wal beside it.
    std::function<void(const fs::path& file)> make;
    // True where SQLite never opens the old WAL, so it must turn up unchanged beside the moved
    // item. For the other rows it is enough that the old WAL is not left beside the fresh store.
    bool walMovesAlong = false;
    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class DamagedStoreFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedStoreFile, IsMovedAsideAndAFreshStoreStarts) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    GetParam().make(file);
    // A folder has no bytes to compare, so the content is read and checked only for a regular
    // file.
    const bool wasFile = fs::is_regular_file(file);
    const std::string before = wasFile ? ReadFile(file) : "";
    // The += appends to the file name itself on a temporary copy, leaving file unchanged; the /
    // operator would name a child of it.
    const fs::path wal = fs::path(file) += "-wal";
    const bool hadWal = fs::exists(wal);
    const std::string walBefore = hadWal ? ReadFile(wal) : "";
    // Drops what was logged while the damage was made, since TruncatedStore opens a store of its
    // own.
    engine::Log::Drain();

    auto store = engine::OpenPrefStore(dir.path());
    ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr);
    EXPECT_TRUE(LogHas("moved aside to prefs.sqlite3.corrupt-"));
    auto copies = CorruptCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    if (wasFile) {
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of binary bytes.
        EXPECT_TRUE(ReadFile(copies[0]) == before) << "the moved file is not the one that was there";
    }
    if (hadWal) {
        // SQLite drops a WAL it can read no frames from; one it never opened goes along.
        EXPECT_FALSE(fs::exists(wal) && ReadFile(wal) == walBefore)
            << "the old WAL is beside the fresh store";
        if (GetParam().walMovesAlong) {
            EXPECT_TRUE(ReadFile(fs::path(copies[0]) += "-wal") == walBefore)
                << "the WAL did not move with it";
        }
    }
    EXPECT_FALSE(store->HasKey("prefs"));
    store->SetString("fresh", "yes");
    store.reset();

    // The fresh store must pass as healthy on the next open: its value is read back and no second
    // copy appears.
    auto again = engine::OpenPrefStore(dir.path());
    EXPECT_EQ(again->GetString("fresh"), "yes");
    EXPECT_EQ(CorruptCopies(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStoreFile,
    testing::Values(Damage{"Garbage",
                           [](const fs::path& f) {
                               std::string bytes;
                               // Gives the same bytes on each run. The largest product, 8191 *
                               // 7919, is about 65 million and fits an int.
                               for (int i = 0; i < 8192; ++i)
                                   bytes += static_cast<char>((i * 7919 + 13) & 0xff);
                               WriteFile(f, bytes);
                           }},
                    Damage{"GarbageWithItsOwnWal",
                           [](const fs::path& f) {
                               WriteFile(f, std::string(4096, '\x5a'));
                               WriteFile(fs::path(f) += "-wal", std::string(4096, '\x17'));
                           }},
                    Damage{"DatabaseHeaderThenGarbage",
                           [](const fs::path& f) {
                               // The length 16 keeps the NUL that ends SQLite's file header
                               // string. The file then starts like a real database, so looking at
                               // the header alone would not find the damage.
                               std::string bytes("SQLite format 3\0", 16);
                               bytes += std::string(4080, '\xff');
                               WriteFile(f, bytes);
                           }},
                    Damage{"TruncatedStore",
                           [](const fs::path& f) {
                               {
                                   // The inner scope closes the store before the file is read:
                                   // SQLite copies the WAL into the main file when the last
                                   // connection closes. The 400 values of 300 bytes come to
                                   // 120,000 bytes, so cutting the file in half removes pages that
                                   // its header still counts.
                                   auto store = SqlitePrefStore::Open(f).store;
                                   for (int i = 0; i < 400; ++i)
                                       store->SetString("k" + std::to_string(i), std::string(300, 'x'));
                               }
                               std::string bytes = ReadFile(f);
                               WriteFile(f, bytes.substr(0, bytes.size() / 2));
                           }},
                    Damage{"ForeignPrefsTable",
                           [](const fs::path& f) {
                               // The table has the right name but other columns, so finding a
                               // table called prefs is not enough to accept the file.
                               RawDb raw(f);
                               raw.Exec("CREATE TABLE prefs(name TEXT, data BLOB)");
                           }},
                    // Another program's database: ours only when it holds nothing or our table.
                    Damage{"ForeignDatabaseWithoutAPrefsTable",
                           [](const fs::path& f) {
                               RawDb raw(f);
                               raw.Exec("CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('mine')");
                           }},
                    Damage{"FolderInItsPlaceWithAWal",
                           [](const fs::path& f) {
                               // The folder is not empty, so a plain remove would not clear it; it
                               // has to be renamed with its content.
                               fs::create_directories(f / "inside");
                               WriteFile(fs::path(f) += "-wal", std::string(4096, '\x17'));
                           },
                           true}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(OpenPrefStore, LeavesAnEmptyFileAndAHealthyStoreWhereTheyAre) {
    TempDir dir;
    // SQLite takes a file of zero bytes as a new, empty database, so it must not be treated as
    // damage.
    WriteFile(dir / "prefs.sqlite3", "");
    auto store = engine::OpenPrefStore(dir.path());
    ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr);
    store->SetInt("kept", 1);
    // Needed because the assignment below opens the new store before it destroys the old one;
    // without the reset both would have the file open at once.
    store.reset();
    store = engine::OpenPrefStore(dir.path());
    EXPECT_EQ(store->GetInt("kept"), 1);
    EXPECT_TRUE(CorruptCopies(dir.path()).empty());
}

TEST(OpenPrefStore, StoreLockedByAnotherProgramIsLeftAloneAndMemoryUsed) {
    TempDir dir;
    // The temporary store is destroyed at the end of this statement, so the value is on disk and
    // no connection of ours is left open.
    OpenSqlite(dir.path())->SetString("progress", "mine");
    RawDb other(dir / "prefs.sqlite3");
    // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read; the exclusive locking
    // mode keeps them out altogether.
    ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"), SQLITE_OK);
    engine::Log::Drain();

    auto store = engine::OpenPrefStore(dir.path());
    // A locked file is not a damaged one. Moving it aside would take it from the program that is
    // using it, so this run goes to memory and the file stays.
    EXPECT_NE(dynamic_cast<MemoryPrefStore*>(store.get()), nullptr);
    EXPECT_TRUE(LogHas("preferences are kept in memory for this run"));
    EXPECT_TRUE(CorruptCopies(dir.path()).empty());

    other.Exec("ROLLBACK; PRAGMA locking_mode=NORMAL");
    // Going back to normal locking mode gives up the lock only at the next access to the file, so
    // the close is what surely frees it for the open below.
    sqlite3_close(other.db);
    other.db = nullptr;
    EXPECT_EQ(OpenSqlite(dir.path())->GetString("progress"), "mine");
}

TEST(OpenPrefStore, FolderThatCannotHoldAFileFallsBackToMemoryAndLogs) {
    TempDir dir;
    WriteFile(dir / "plain-file", "x");
    struct Case {
        const char* name;
        fs::path folder;
        // Set where the refusal rests on permission bits, which do not bind root. The plain-file
        // row fails for root as well, since a file cannot be a parent folder.
        bool needsNonRoot;
    } const cases[] = {
        {"below a plain file", dir / "plain-file" / "numbrick", false},
        {"read-only folder", dir / "readonly", true},
    };
    fs::create_directory(dir / "readonly");
    // Read and execute without write: the folder can be listed and entered, but no file can be
    // created in it.
    fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && geteuid() == 0) continue;  // root writes anyway
        engine::Log::Drain();
        auto store = engine::OpenPrefStore(c.folder);
        ASSERT_NE(dynamic_cast<MemoryPrefStore*>(store.get()), nullptr);
        EXPECT_TRUE(LogHas("preferences are kept in memory for this run"));
        // The fallback must work as a store for the rest of the run, not merely be returned.
        store->SetInt("still", 2);
        EXPECT_EQ(store->GetInt("still"), 2);
    }
}

// ---- The data folder and the log file ----

TEST(DataFolder, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    } const cases[] = {
        {"/data/xdg", "/home/player", "/data/xdg/numbrick"},
        {"relative/ignored", "/home/player", "/home/player/.local/share/numbrick"},
        {"", "/home/player", "/home/player/.local/share/numbrick"},
    };
    // Both environment values are passed in as arguments, so the process environment is left
    // alone. An absolute XDG path wins; a relative or empty one counts as unset and the path under
    // home is used.
    for (const Case& c : cases)
        EXPECT_EQ(engine::DataDir::Default(c.xdg, c.home), fs::path(c.folder)) << c.xdg;
}

TEST(DataFolder, PrepareCreatesTheFolder) {
    TempDir dir;
    // Neither level exists beforehand, so Prepare must create the parents too, and it returns the
    // folder it was given.
    EXPECT_EQ(engine::DataDir::Prepare(dir / "chosen" / "deep"), dir / "chosen" / "deep");
    EXPECT_TRUE(fs::is_directory(dir / "chosen" / "deep"));
}

TEST(LogFile, AppendsEveryLineAcrossRuns) {
    TempDir dir;
    // A positive result is the id that RemoveSink needs later; 0 means that no log file was
    // opened.
    int sink = engine::InstallLogFile(dir.path());
    ASSERT_GT(sink, 0);
    engine::Log::Write("first");
    engine::Log::Write("게임오버");
    // Read while the sink is still installed, so a line held back in a buffer until close would
    // make this fail.
    EXPECT_EQ(ReadFile(dir / "numbrick.log"), "first\n게임오버\n");  // flushed at once
    engine::Log::RemoveSink(sink);
    engine::Log::Write("not in the file");

    // Installing again on an existing file must append: the first run's lines stay in front, and
    // the line written between the two sinks is absent.
    sink = engine::InstallLogFile(dir.path());
    engine::Log::Write("second run");
    engine::Log::RemoveSink(sink);
    EXPECT_EQ(ReadFile(dir / "numbrick.log"), "first\n게임오버\nsecond run\n");

    // The log file does not create its folder, so the folder has to exist before the call.
    EXPECT_EQ(engine::InstallLogFile(dir / "missing-folder"), 0);
}

}  // namespace
