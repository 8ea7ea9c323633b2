// The store file when things go wrong: damaged or foreign files, folders in the way, a file
// or folder that takes no writes, a full disk, another program holding the write lock, and a
// game killed while that lock is held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/desktop/DataDir.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/Files.hpp"
#include "support/TempDir.hpp"

using engine::PrefStore;
using engine::SqlitePrefStore;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

// Looks for the text inside single lines, so a phrase split over two log entries is not found, and
// an empty log gives false.
bool LogHas(const std::vector<std::string>& log, std::string_view part) {
    for (const auto& line : log)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Lists the stores that were moved aside in a folder. Their -wal and -shm companions are left out,
// so one store moved with its side files still counts as one.
std::vector<fs::path> Aside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm"))
            out.push_back(e.path());
    }
    return out;
}

// A plain SQLite connection that bypasses the store code. The tests use it to spoil a file, to
// hold its write lock, or to check its health from outside.
struct RawDb {
    explicit RawDb(const fs::path& file) { sqlite3_open(file.c_str(), &db); }
    ~RawDb() { Close(); }
    // Clears the pointer so that the destructor does nothing after an early Close. Some callers
    // need the early one, because they rewrite the file or open the store again straight
    // afterwards.
    void Close() {
        if (db) sqlite3_close(db);
        db = nullptr;
    }
    int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Gives the first column of the last row, since the callback overwrites the result for each
    // row. A null value becomes "NULL"; a query that fails or finds no row leaves the string
    // empty. A healthy integrity_check has the single row "ok".
    std::string One(const char* sql) {
        std::string out;
        sqlite3_exec(
            db, sql,
            [](void* o, int, char** v, char**) {
                *static_cast<std::string*>(o) = v[0] ? v[0] : "NULL";
                // Zero tells SQLite to go on with the next row; any other value would end the
                // query with an error.
                return 0;
            },
            &out, nullptr);
        return out;
    }
    sqlite3* db = nullptr;
};

// The rows every case starts from: one of each kind, as the game writes them.
void Fill(PrefStore& s) {
    s.SetString("UserProgress", R"({"coins":350,"purchasedItems":["hex"]})");
    s.SetInt("Sfx", 0);
    s.SetFloat("game_2048_save_tap", 1.5f);
    // The letters repeat after 26 keys, so k0 and k26 both hold sixty times 'a'. With the three
    // rows above this makes 3 + 40 = 43 entries, the number the tests look for in the log. Change
    // one and the other must follow.
    for (int i = 0; i < 40; ++i) s.SetString("k" + std::to_string(i), std::string(60, 'a' + i % 26));
}

void ExpectFilled(const PrefStore& s) {
    EXPECT_EQ(s.GetString("UserProgress"), R"({"coins":350,"purchasedItems":["hex"]})");
    // The fallback 1 differs from the stored 0, so a lost key cannot pass for a kept one.
    EXPECT_EQ(s.GetInt("Sfx", 1), 0);
    // 1.5 has an exact binary form, so comparing for equality is fair here.
    EXPECT_EQ(s.GetFloat("game_2048_save_tap"), 1.5f);
    // Counts the differences first, so a store that lost all its rows gives one failure instead of
    // forty.
    int missing = 0;
    for (int i = 0; i < 40; ++i)
        missing += s.GetString("k" + std::to_string(i)) != std::string(60, 'a' + i % 26);
    EXPECT_EQ(missing, 0);
}

// Returns with the store closed again, since the opened one is a local. A failed ASSERT leaves
// this helper but not the test that called it.
void MakeFilledStore(const fs::path& dir) {
    auto opened = SqlitePrefStore::Open(dir / SqlitePrefStore::kFileName);
    ASSERT_TRUE(opened.store) << opened.why;
    Fill(*opened.store);
}

// ---- Files that are stores of a kind, but not usable ones: rows recovered, file aside ----

struct Spoil {
    const char* name;
    std::function<void(const fs::path& file)> make;  // on a filled, closed store
    // A part of the reason expected in the log, which tells whether the store was rejected for the
    // intended fault and not for some other one.
    const char* logged;
};

class SpoiledStore : public testing::TestWithParam<Spoil> {};

TEST_P(SpoiledStore, RowsGoIntoAFreshStoreAndTheFileIsKeptAside) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    MakeFilledStore(dir.path());
    GetParam().make(file);
    // Taken after the spoiling and before the store code sees the file, so the copy kept aside can
    // be compared with it byte for byte.
    const std::string before = ReadFile(file);
    // Empties the log, so that what is drained after the open comes from that open alone.
    engine::Log::Drain();

    auto store = engine::OpenPrefStore(dir.path());
    const auto log = engine::Log::Drain();
    // A start that cannot use the file still returns a working store, but of another class. The
    // cast tells the two apart.
    ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr);
    EXPECT_TRUE(LogHas(log, GetParam().logged));
    EXPECT_TRUE(LogHas(log, "starting a fresh one with the 43 entries that could be read"));
    ExpectFilled(*store);
    auto aside = Aside(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    // Compares inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a failure.
    EXPECT_TRUE(ReadFile(aside[0]) == before) << "the file kept aside is not the one that was there";

    // The fresh store takes writes and keeps them; it is healthy and stays where it is.
    store->SetString("new", "yes");
    EXPECT_FALSE(store->HasPending());
    // Closes the store before the raw connection looks at the file, so the check sees what was
    // really left on disk.
    store.reset();
    {
        RawDb raw(file);
        EXPECT_EQ(raw.One("PRAGMA integrity_check"), "ok");
    }
    auto again = engine::OpenPrefStore(dir.path());
    ExpectFilled(*again);
    EXPECT_EQ(again->GetString("new"), "yes");
    // Still one: the second start found the fresh store good and moved nothing.
    EXPECT_EQ(Aside(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpoiledStore,
    testing::Values(
        // An index entry changed in place: the file passes a quick check, not a full one.
        Spoil{"IndexOutOfStepWithItsTable",
              [](const fs::path& f) {
                  std::string bytes = ReadFile(f);
                  RawDb raw(f);
                  const int page = std::stoi(raw.One("PRAGMA page_size"));
                  // SQLite builds this index by itself for a primary key that is not an integer.
                  // Its root page is where the keys are looked for below.
                  const int root =
                      std::stoi(raw.One("SELECT rootpage FROM sqlite_schema WHERE name = "
                                        "'sqlite_autoindex_prefs_1'"));
                  raw.Close();
                  // Pages are numbered from 1, so with 4096-byte pages the root page 3 would start
                  // at byte 8192.
                  const size_t from = static_cast<size_t>(page) * static_cast<size_t>(root - 1);
                  const size_t at = bytes.find("UserProgress", from);
                  // Also stops when nothing is found, since npos is larger than the bound. A match
                  // on a later page would not be the index entry that is meant.
                  ASSERT_LT(at, from + static_cast<size_t>(page));
                  // Offset 11 is the last of the twelve letters. The length stays the same, so the
                  // page remains well formed and just disagrees with the table.
                  bytes[at + 11] = 'r';  // "UserProgresr" sorts where "UserProgress" did
                  WriteFile(f, bytes);
                  RawDb check(f);
                  // Both checks prove that the damage is of the intended kind: quick_check does
                  // not compare an index with its table, while integrity_check does.
                  ASSERT_EQ(check.One("PRAGMA quick_check"), "ok");
                  ASSERT_NE(check.One("PRAGMA integrity_check"), "ok");
              },
              "integrity check"},
        Spoil{"StrictTableOfOtherTypes",
              [](const fs::path& f) {
                  // The rows are copied over unchanged, so all of them can still be read; what
                  // differs is the table's definition.
                  RawDb raw(f);
                  ASSERT_EQ(
                      raw.Exec(
                          "ALTER TABLE prefs RENAME TO old;"
                          "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value ANY) STRICT;"
                          "INSERT INTO prefs SELECT * FROM old; DROP TABLE old"),
                      SQLITE_OK);
              },
              "another shape"},
        Spoil{"TriggerThatRefusesWrites",
              [](const fs::path& f) {
                  // Reads and plain inserts would still work with this trigger. Just a change to
                  // an existing row is refused, so trying to read the store would not reveal it.
                  RawDb raw(f);
                  ASSERT_EQ(
                      raw.Exec(
                          "CREATE TRIGGER no BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END"),
                      SQLITE_OK);
              },
              "another shape"},
        Spoil{"CheckConstraintOnTheValue",
              [](const fs::path& f) {
                  // The longest filler value has 60 characters, so the copy succeeds under the
                  // limit of 100. Without a look at the definition, the trouble would first show
                  // when a longer value is saved.
                  RawDb raw(f);
                  ASSERT_EQ(raw.Exec("ALTER TABLE prefs RENAME TO old;"
                                     "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value "
                                     "CHECK(length(value) < 100));"
                                     "INSERT INTO prefs SELECT * FROM old; DROP TABLE old"),
                            SQLITE_OK);
              },
              "another shape"}),
    [](const testing::TestParamInfo<Spoil>& info) { return std::string(info.param.name); });

// Two damaged stores found in one second are both kept: the second gets a name of its own.
TEST(StoreFile, ASecondDamagedStoreInTheSameSecondIsKeptBesideTheFirst) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        TempDir dir;
        const fs::path file = dir / "prefs.sqlite3";
        const auto second = [] { return std::time(nullptr); };
        const std::time_t start = second();
        for (const char* bytes : {"the first damaged store", "the second damaged store"}) {
            WriteFile(file, bytes);
            auto store = engine::OpenPrefStore(dir.path());
            store->SetInt("Sfx", 1);
        }
        engine::Log::Drain();
        if (second() != start) continue;  // the clock turned between them: try again
        std::set<std::string> kept;
        for (const fs::path& p : Aside(dir.path())) kept.insert(ReadFile(p));
        EXPECT_EQ(kept, (std::set<std::string>{"the first damaged store", "the second damaged store"}));
        return;
    }
    GTEST_SKIP() << "the clock turned a second in each of three tries";
}

TEST(StoreFile, FoldersNamedLikeItsWalOrSharedMemoryAreMovedAside) {
    // SQLite derives these two names from the database's own name, so a folder sitting there
    // blocks the write-ahead log or its shared index.
    for (const char* side : {"prefs.sqlite3-wal", "prefs.sqlite3-shm"}) {
        SCOPED_TRACE(side);
        TempDir dir;
        MakeFilledStore(dir.path());
        // The inner folder keeps the outer one from being empty, so a simple remove of the name
        // would fail.
        fs::create_directories(dir / side / "inside");
        engine::Log::Drain();
        auto store = engine::OpenPrefStore(dir.path());
        const auto log = engine::Log::Drain();
        ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr);
        ExpectFilled(*store);
        EXPECT_TRUE(LogHas(log, std::string(side) + " is not a file; moved aside to "));
        // Holds both when the name is free again and when SQLite has put a real file there.
        EXPECT_FALSE(fs::is_directory(dir / side));
        store->SetInt("after", 1);
        store.reset();
        EXPECT_EQ(engine::OpenPrefStore(dir.path())->GetInt("after"), 1);
    }
}

// ---- A full disk (a file system that refuses every write) ----

// Forwards to the default file system, except that writes fail as on a full disk while
// `full` is set.
class FullDisk {
  public:
    // Starts from a copy of the default file system, so all entries but xOpen still lead to the
    // real functions. Registering it as the default catches connections that name no file system.
    // A test must therefore create this object before the store it is meant for, and destroy it
    // after that store.
    FullDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "numbrick-full-disk";
        // SQLite allocates this many bytes per open file. Our File comes first and the real
        // handle's own data right behind it: if the real one asks for 120 bytes, a 64-bit build
        // asks for 16 + 120 = 136.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = Open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // Makes the real file system the default again before ours goes, so SQLite does not have to
    // choose one itself.
    ~FullDisk() {
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
    }
    // Static because the write callback receives just a file handle, and atomic because writes may
    // come from another thread. The value outlives the object, so a test that sets it must clear
    // it again.
    static inline std::atomic<bool> full{false};
    // The next write finds the file damaged.
    static inline std::atomic<bool> damagedOnce{false};

  private:
    // The base must stay the first member: SQLite hands back a pointer to it, and R casts that
    // pointer to the whole File. The real handle lies in the same allocation, so it needs no
    // freeing of its own.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Opens the real file in the space behind ours, then gives SQLite a method table whose entries
    // unwrap the handle and call the real methods.
    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out) {
        auto* self = static_cast<FullDisk*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // SQLite calls xClose even after a failed open if this is set. Null until the real open
        // has succeeded means there is nothing to close.
        file->base.pMethods = nullptr;
        // Passes the real file system, not ours, because the copy's pAppData now points to this
        // object.
        int rc = self->real_->xOpen(self->real_, name, file->real, flags, out);
        if (rc != SQLITE_OK || !file->real->pMethods) return rc;
        // SQLite keeps the pointer to this table while the file is open, so it must outlive this
        // call.
        static sqlite3_io_methods methods;
        const sqlite3_io_methods& m = *file->real->pMethods;
        // Copies iVersion as well, so SQLite asks for no more methods than the real file offers.
        methods = m;
        methods.xClose = [](sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); };
        methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return R(f)->pMethods->xRead(R(f), b, n, o);
        };
        methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            // The exchange reads and clears the flag in one step, so exactly one write reports
            // damage even if two threads write together.
            if (damagedOnce.exchange(false)) return SQLITE_CORRUPT;
            // Just writes are refused. Reads, locks and syncs go on, so existing data stays
            // readable while the disk is "full".
            return full ? SQLITE_FULL : R(f)->pMethods->xWrite(R(f), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
            return R(f)->pMethods->xTruncate(R(f), n);
        };
        methods.xSync = [](sqlite3_file* f, int fl) { return R(f)->pMethods->xSync(R(f), fl); };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
            return R(f)->pMethods->xFileSize(R(f), n);
        };
        methods.xLock = [](sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); };
        methods.xUnlock = [](sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
            return R(f)->pMethods->xCheckReservedLock(R(f), r);
        };
        methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return R(f)->pMethods->xFileControl(R(f), op, a);
        };
        methods.xSectorSize = [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return R(f)->pMethods->xDeviceCharacteristics(R(f));
        };
        // The shared-memory methods, which write-ahead logging uses, exist from version 2 and the
        // memory-mapping ones from version 3. An older table has no such entries to forward to.
        if (m.iVersion >= 2) {
            methods.xShmMap = [](sqlite3_file* f, int p, int s, int e, void volatile** o) {
                return R(f)->pMethods->xShmMap(R(f), p, s, e, o);
            };
            methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
                return R(f)->pMethods->xShmLock(R(f), o, n, fl);
            };
            methods.xShmBarrier = [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); };
            methods.xShmUnmap = [](sqlite3_file* f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); };
        }
        if (m.iVersion >= 3) {
            methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
                return R(f)->pMethods->xFetch(R(f), o, n, p);
            };
            methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
                return R(f)->pMethods->xUnfetch(R(f), o, p);
            };
        }
        file->base.pMethods = &methods;
        return SQLITE_OK;
    }

    sqlite3_vfs* real_;
    // SQLite links this very struct into its list instead of copying it, so it must stay in place
    // while registered.
    sqlite3_vfs vfs_;
};

TEST(StoreFile, FullDiskAtStartReadsTheProgressAndPlaysOnACopyInMemory) {
    TempDir dir;
    MakeFilledStore(dir.path());
    FullDisk disk;
    FullDisk::full = true;
    engine::Log::Drain();
    std::string notKept;
    auto store = engine::OpenPrefStore(dir.path(), &notKept);
    // Cleared before the checks, so that a failure there cannot leave the disk full for later
    // tests.
    FullDisk::full = false;
    const auto log = engine::Log::Drain();
    ExpectFilled(*store);
    EXPECT_NE(notKept.find("full"), std::string::npos) << notKept;
    EXPECT_TRUE(LogHas(log, "progress will not be kept"));
    // There is room again by now, yet the change must stay in memory; the last line of the test
    // finds the old value in the file.
    store->SetString("UserProgress", "changed in memory");
    EXPECT_EQ(store->GetString("UserProgress"), "changed in memory");
    store.reset();
    EXPECT_TRUE(Aside(dir.path()).empty());
    ExpectFilled(*engine::OpenPrefStore(dir.path()));  // the file is as it was
}

TEST(StoreFile, WritesRefusedByAFullDiskWaitAndAreSavedOnceThereIsRoom) {
    TempDir dir;
    FullDisk disk;
    auto store = engine::OpenPrefStore(dir.path());
    store->SetString("before", "1");
    FullDisk::full = true;
    store->SetString("UserProgress", "while full");
    // A delete has to wait like a set does, and reads must already treat the key as gone.
    store->DeleteKey("before");
    FullDisk::full = false;
    EXPECT_TRUE(store->HasPending());
    EXPECT_EQ(store->GetString("UserProgress"), "while full");  // reads see the pending value
    EXPECT_FALSE(store->HasKey("before"));
    // RetryPending returns true while something still waits. The loop gives it up to 100 tries, 10
    // ms apart, so about a second before the test fails.
    for (int i = 0; i < 100 && store->RetryPending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(store->HasPending());
    store.reset();
    auto again = engine::OpenPrefStore(dir.path());
    EXPECT_EQ(again->GetString("UserProgress"), "while full");
    EXPECT_FALSE(again->HasKey("before"));
}

TEST(StoreFile, DamageFoundByAWriteMovesTheFileAsideAndKeepsEveryRow) {
    TempDir dir;
    FullDisk disk;
    auto store = engine::OpenPrefStore(dir.path());
    Fill(*store);
    engine::Log::Drain();
    FullDisk::damagedOnce = true;
    store->SetString("after", "the damage");
    const auto log = engine::Log::Drain();
    EXPECT_TRUE(LogHas(log, "is damaged; moved aside to prefs.sqlite3.corrupt-"))
        << (log.empty() ? "" : log[0]);
    // Nothing waits: the value that met the damage was saved in the fresh store within the same
    // call.
    EXPECT_FALSE(store->HasPending());
    EXPECT_EQ(Aside(dir.path()).size(), 1u);
    store.reset();
    auto again = engine::OpenPrefStore(dir.path());
    ExpectFilled(*again);
    EXPECT_EQ(again->GetString("after"), "the damage");
}

// ---- The file spoiled by another program while the game runs ----

struct Spoiling {
    const char* name;
    std::function<void(const fs::path& file)> spoil;
};

class SpoiledWhilePlaying : public testing::TestWithParam<Spoiling> {};

void ZeroFirstPagePastItsHeader(const fs::path& f) {
    const std::string zeros(4096 - 100, '\0');
    const int fd = ::open(f.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), 100), static_cast<ssize_t>(zeros.size()));
    ::close(fd);
}

// Found at the next commit, or at the end of the run when nothing is written after it: one
// line in the log, every value in a fresh file for the next start.
TEST_P(SpoiledWhilePlaying, IsFoundAndTheNextStartHasEveryValue) {
    for (const bool writeAfter : {true, false}) {
        SCOPED_TRACE(writeAfter ? "a write after the damage" : "the run ends after the damage");
        TempDir dir;
        const fs::path file = dir / "prefs.sqlite3";
        {
            auto store = engine::OpenPrefStore(dir.path());
            ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr);
            Fill(*store);
            // Let the checkpointer copy the rows into the file, as in a game played a while.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // Writes the value that is already there, so the number of entries stays 43.
            store->SetInt("Sfx", 0);
            engine::Log::Drain();
            // The store is still open here, so the file changes underneath a live connection.
            GetParam().spoil(file);
            if (writeAfter) {
                store->SetString("after", "the damage");
                EXPECT_FALSE(store->HasPending());
            }
            store.reset();
            const auto log = engine::Log::Drain();
            ASSERT_EQ(log.size(), 1u) << (log.empty() ? "nothing logged" : log[0] + " ...");
            // 43 are the rows from Fill. The 44th is "after", which may or may not be in when the
            // entries are counted.
            EXPECT_TRUE(LogHas(log, "43 entries are in a fresh store") ||
                        LogHas(log, "44 entries are in a fresh store"))
                << log[0];
        }
        auto again = engine::OpenPrefStore(dir.path());
        ExpectFilled(*again);
        if (writeAfter) {
            EXPECT_EQ(again->GetString("after"), "the damage");
        }
        // Covers the log since the drain above, so it shows whether the second open had to reject
        // what the first run left.
        EXPECT_FALSE(LogHas(engine::Log::Drain(), "not a usable store"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpoiledWhilePlaying,
    testing::Values(
        Spoiling{"Truncated", [](const fs::path& f) { fs::resize_file(f, 0); }},
        Spoiling{"CutInHalf", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        Spoiling{"OverwrittenWithRandomBytes",
                 [](const fs::path& f) {
                     std::string bytes(fs::file_size(f), '\0');
                     unsigned x = 12345;
                     for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
                     const int fd = ::open(f.c_str(), O_WRONLY);
                     ASSERT_GE(fd, 0);
                     ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0),
                               static_cast<ssize_t>(bytes.size()));
                     ::close(fd);
                 }},
        Spoiling{"Deleted", [](const fs::path& f) { fs::remove(f); }},
        Spoiling{"AnotherFileRenamedOverIt",
                 [](const fs::path& f) {
                     WriteFile(f.parent_path() / "notes.txt", "somebody's notes\n");
                     fs::rename(f.parent_path() / "notes.txt", f);
                 }},
        // A sync or backup tool puts back another store, as large or larger and with
        // the same header: only the file's identity tells.
        Spoiling{"AnotherStoreRenamedOverIt",
                 [](const fs::path& f) {
                     const fs::path other = f.parent_path() / "other";
                     fs::create_directories(other);
                     {
                         auto s = engine::OpenPrefStore(other);
                         for (int i = 0; i < 400; ++i)
                             s->SetString("o" + std::to_string(i), std::string(200, 'o'));
                     }
                     engine::Log::Drain();
                     ASSERT_GE(fs::file_size(other / "prefs.sqlite3"), fs::file_size(f));
                     fs::rename(other / "prefs.sqlite3", f);
                 }},
        // Zeros inside the first page past its header: no later write rewrites that page.
        Spoiling{"FirstPageZeroedPastItsHeader", ZeroFirstPagePastItsHeader},
        Spoiling{"CutByOnePage", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 4096); }},
        Spoiling{"CutByLessThanAPage",
                 [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 100); }}),
    [](const testing::TestParamInfo<Spoiling>& info) { return std::string(info.param.name); });

// Damage where no save writes again is found while the game saves, not only at its end (a
// game killed before then would lose it all).
TEST(StoreFile, DamageNoSaveRewritesIsFoundWhileSaving) {
    TempDir dir;
    auto store = engine::OpenPrefStore(dir.path());
    Fill(*store);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // copied into the file
    store->SetInt("Sfx", 1);
    ZeroFirstPagePastItsHeader(dir / "prefs.sqlite3");
    engine::Log::Drain();
    for (int i = 1; i <= 1000; ++i) store->SetInt("Sfx", i % 2);
    for (int frame = 0; frame < 1000 && store->RetryPending(); ++frame)  // saves made to wait
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto log = engine::Log::Drain();
    EXPECT_TRUE(LogHas(log, "failed its integrity check; moved aside to prefs.sqlite3.corrupt-"))
        << (log.empty() ? "nothing logged" : log[0]);
    EXPECT_EQ(Aside(dir.path()).size(), 1u);
    store.reset();
    ExpectFilled(*engine::OpenPrefStore(dir.path()));
}

// ---- Read-only files and folders (checked as an ordinary user: root writes anyway) ----

// Runs `check` in a child process as the user nobody; its exit status is its verdict.
int AsNobody(const std::function<int()>& check) {
    // The child works on a copy of the memory, so nothing that `check` changes reaches the test;
    // just the exit status comes back.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Status 90 marks a failed switch, apart from the small numbers the check returns.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives 100 plus its number, so a segmentation fault (11) shows as
    // 111 and cannot be taken for a verdict.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST(StoreFile, ReadOnlyStoreOrFolderIsReadAndPlayedOnACopyInMemory) {
    if (geteuid() != 0 && getuid() != 65534) GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char* name;
        mode_t folder, file;
    } const cases[] = {{"read-only file", 0755, 0444},
                       {"read-only folder", 0555, 0644},
                       {"read-only file in a read-only folder", 0555, 0444}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        // Opens the outer folder to everybody, so the other user can reach the data folder and the
        // modes set below decide alone.
        fs::permissions(root.path(), fs::perms::all);
        const fs::path dir = root / "data";
        fs::create_directory(dir);
        MakeFilledStore(dir);
        const fs::path file = dir / "prefs.sqlite3";
        // The other user becomes the owner, so the owner digit of each mode applies: 0444 forbids
        // writing the file, and 0555 forbids creating files beside it.
        ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        chmod(file.c_str(), c.file);
        chmod(dir.c_str(), c.folder);
        const std::string before = ReadFile(file);

        // A failed gtest check in the child would not reach the parent, so each condition returns
        // its own number and the verdict names the one that failed.
        const int verdict = AsNobody([&] {
            engine::Log::Drain();
            std::string notKept;
            auto store = engine::OpenPrefStore(dir, &notKept);
            if (store->GetString("UserProgress") != R"({"coins":350,"purchasedItems":["hex"]})") return 1;
            if (store->GetInt("Sfx", 1) != 0) return 2;
            if (notKept.empty()) return 3;
            if (!LogHas(engine::Log::Drain(), "progress will not be kept")) return 4;
            store->SetString("UserProgress", "in memory");
            if (store->GetString("UserProgress") != "in memory" || store->HasPending()) return 5;
            return 0;
        });
        EXPECT_EQ(verdict, 0);
        // Entries can be deleted just from a writable folder, so this lets the temporary folder be
        // cleaned up without root as well.
        chmod(dir.c_str(), 0755);
        EXPECT_TRUE(ReadFile(file) == before);
        EXPECT_TRUE(Aside(dir).empty());
    }
}

// A folder closed to the game for a few turns (its permissions taken away) is said to be so;
// the writes go on through the open file, and a store that went meanwhile is made afresh once
// the folder opens again.
TEST(StoreFile, AFolderClosedForAWhileKeepsEveryWrite) {
    if (geteuid() != 0 && getuid() != 65534) GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char* name;
        mode_t closed;
        bool deleteFirst;
        const char* told;
    } const cases[] = {
        {"no way into the folder", 0, false, "cannot be checked (Permission denied)"},
        {"the store deleted, the folder read-only", 0555, true,
         "was deleted, and its folder cannot be reached (Permission denied); a fresh store is made"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        fs::permissions(root.path(), fs::perms::all);
        const fs::path dir = root / "data";
        fs::create_directory(dir);
        ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        const int verdict = AsNobody([&] {
            engine::Log::Drain();
            auto store = engine::OpenPrefStore(dir);
            if (!dynamic_cast<SqlitePrefStore*>(store.get())) return 1;
            Fill(*store);
            if (c.deleteFirst && !fs::remove(dir / "prefs.sqlite3")) return 2;
            if (chmod(dir.c_str(), c.closed) != 0) return 3;
            for (int turn = 1; turn <= 3; ++turn) store->SetInt("coins", 1000 * turn + 2);
            // The player hears of it only when the file on disk does not have the progress.
            const bool toldNotKept = !store->NotKeptReason().empty();
            if (chmod(dir.c_str(), 0755) != 0) return 4;
            store->SetInt("turn", 4);
            const bool keptAfter = store->NotKeptReason().empty() && !store->HasPending();
            store.reset();
            const auto log = engine::Log::Drain();
            if (toldNotKept != c.deleteFirst) return 5;
            if (!keptAfter) return 6;
            if (LogHas(log, "progress will not be kept")) return 7;
            if (!LogHas(log, c.told)) return 8;
            if (!c.deleteFirst && (LogHas(log, "was deleted") || !LogHas(log, "can be checked again")))
                return 9;
            return 0;
        });
        EXPECT_EQ(verdict, 0);
        chmod(dir.c_str(), 0755);
        auto again = engine::OpenPrefStore(dir);
        ExpectFilled(*again);
        EXPECT_EQ(again->GetInt("coins"), 3002);
        EXPECT_EQ(again->GetInt("turn"), 4);
        EXPECT_TRUE(Aside(dir).empty());  // a deleted store leaves nothing to keep aside
    }
}

// ---- Another program at the store while the game plays, and the game killed ----

std::string PlayedValue(int i) { return "value " + std::to_string(i) + std::string(200, 'v'); }

// The game, in a child process, writes one key after another and tells each committed write
// on a pipe. `meanwhile` runs once `before` writes are told; `after` more later the child is
// killed with SIGKILL. Returns the last write told, -1 when the child did not play.
int PlayThenKill(const fs::path& dir, int before, int after, const std::function<void()>& meanwhile) {
    int acks[2];
    if (pipe(acks) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(acks[0]);
        auto store = engine::OpenPrefStore(dir);
        if (!dynamic_cast<SqlitePrefStore*>(store.get())) _exit(3);
        for (int i = 0;; ++i) {
            store->SetString("key" + std::to_string(i), PlayedValue(i));
            while (store->HasPending()) {
                usleep(1000);
                store->RetryPending();
            }
            if (write(acks[1], &i, sizeof i) != sizeof i) _exit(4);
        }
    }
    close(acks[1]);
    int last = -1, i = 0;
    for (int got = 0; got < before && read(acks[0], &i, sizeof i) == sizeof i; ++got) last = i;
    meanwhile();
    for (int got = 0; got < after && read(acks[0], &i, sizeof i) == sizeof i; ++got) last = i;
    kill(child, SIGKILL);
    while (read(acks[0], &i, sizeof i) == sizeof i) last = i;  // told before it died
    close(acks[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return -1;
    return last;
}

int MissingUpTo(const fs::path& dir, int last) {
    auto store = engine::OpenPrefStore(dir);
    int missing = 0;
    for (int k = 0; k <= last; ++k) missing += store->GetString("key" + std::to_string(k)) != PlayedValue(k);
    return missing;
}

// A reader's last connection deletes the WAL unless the game's lock keeps it; the writes in
// it would then be gone at a crash.
TEST(StoreFile, AnotherProgramReadingDuringPlayLeavesTheWalAndAKillLosesNothing) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    std::string counted, mode;
    int changeRc = SQLITE_OK;
    bool walStayed = false;
    const int last = PlayThenKill(dir.path(), 200, 200, [&] {
        {
            RawDb reader(file);  // as the sqlite3 tool or a backup tool would
            counted = reader.One("SELECT count(*) FROM prefs");
        }
        walStayed = fs::exists(fs::path(file) += "-wal");
        RawDb other(file);
        changeRc = other.Exec("PRAGMA journal_mode=delete");
        mode = other.One("PRAGMA journal_mode");
    });
    ASSERT_GE(last, 399);
    EXPECT_GE(std::atoi(counted.c_str()), 200) << counted;
    EXPECT_TRUE(walStayed) << "the reader's close deleted the game's WAL";
    EXPECT_NE(changeRc, SQLITE_OK);
    EXPECT_EQ(mode, "wal");
    EXPECT_EQ(MissingUpTo(dir.path(), last), 0) << "of " << last + 1 << " told writes";
}

TEST(StoreFile, AWalDeletedDuringPlayIsFoundAndAKillLosesNothing) {
    TempDir dir;
    const int last = PlayThenKill(dir.path(), 200, 200, [&] { fs::remove(dir / "prefs.sqlite3-wal"); });
    ASSERT_GE(last, 399);
    EXPECT_EQ(MissingUpTo(dir.path(), last), 0) << "of " << last + 1 << " told writes";
    EXPECT_EQ(Aside(dir.path()).size(), 1u);
}

// ---- Another program holds the write lock ----

TEST(StoreFile, BusyStoreKeepsWritesPendingAndSavesThemInOrderOnceFree) {
    TempDir dir;
    auto store = engine::OpenPrefStore(dir.path());
    store->SetString("a", "1");
    store->SetString("b", "2");
    RawDb other(dir / "prefs.sqlite3");
    // IMMEDIATE takes the write lock at once, without writing anything; a plain BEGIN would wait
    // for the first write.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);

    store->SetString("a", "new");  // returns at once, pending
    store->DeleteAll();
    store->SetString("c", "3");
    EXPECT_TRUE(store->HasPending());
    EXPECT_EQ(store->GetString("a", "gone"), "gone");
    EXPECT_EQ(store->GetString("c"), "3");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // True means that writes are still waiting, as the other connection has not let go.
    EXPECT_TRUE(store->RetryPending());  // still locked

    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    other.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(store->RetryPending());
    store.reset();
    auto again = engine::OpenPrefStore(dir.path());
    std::vector<std::string> keys;
    for (const auto& e : again->All()) keys.push_back(e.key + "=" + e.stringValue);
    // Just c is left if the order was kept: a is set, everything is deleted, then c is set. Were
    // the delete saved last, nothing would remain; were it saved first, a would be there too.
    EXPECT_EQ(keys, (std::vector<std::string>{"c=3"}));
}

// The game is killed while another program holds the write lock: what it committed before
// survives, the store opens cleanly, and only the writes that were waiting are lost.
TEST(StoreFile, KilledWhileAnotherProgramHoldsTheLockLosesAtMostPendingWrites) {
    TempDir dir;
    // Two pipes keep the processes in step: the child reports on `up` and waits for the parent's
    // go on `down`.
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    constexpr int kCommitted = 300, kPending = 50;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each side closes the ends it does not use. Otherwise a read would hang after the other
        // process died, instead of returning 0.
        close(up[0]);
        close(down[1]);
        // Opened after the fork, because an SQLite connection must not be carried from one process
        // into another.
        auto store = engine::OpenPrefStore(dir.path());
        for (int i = 0; i < kCommitted; ++i)
            store->SetString("committed" + std::to_string(i), std::string(100, 'c'));
        // 'c' stands for all committed and 'p' for some pending. The parent requires 'c' before it
        // takes the lock, so the 300 rows are known to be saved.
        char ok = store->HasPending() ? 'p' : 'c';
        if (write(up[1], &ok, 1) != 1) _exit(3);
        if (read(down[0], &ok, 1) != 1) _exit(4);  // the other program has the lock now
        for (int i = 0; i < kPending; ++i) {
            store->SetString("pending" + std::to_string(i), std::string(100, 'p'));
            store->RetryPending();
        }
        ok = store->HasPending() ? 'p' : 'c';
        if (write(up[1], &ok, 1) != 1) _exit(5);
        // Runs until the kill, so the store is never closed in an orderly way and its destructor
        // gets no chance to save what waits.
        for (;;) {
            store->RetryPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    close(up[1]);
    close(down[0]);
    char state = 0;
    ASSERT_EQ(read(up[0], &state, 1), 1);
    EXPECT_EQ(state, 'c');
    RawDb other(dir / "prefs.sqlite3");
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ASSERT_EQ(write(down[1], "g", 1), 1);
    ASSERT_EQ(read(up[0], &state, 1), 1);
    EXPECT_EQ(state, 'p');  // its writes wait; none blocked it until the lock went
    // The kill comes before the ROLLBACK below. In the other order the child, which retries every
    // 5 ms, could still save its pending writes.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    close(up[0]);
    close(down[1]);
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    other.Close();

    engine::Log::Drain();
    auto store = engine::OpenPrefStore(dir.path());
    const auto log = engine::Log::Drain();
    ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr);
    EXPECT_FALSE(LogHas(log, "moved aside"));
    EXPECT_TRUE(Aside(dir.path()).empty());
    int missing = 0, pendingKept = 0;
    for (int i = 0; i < kCommitted; ++i)
        missing += store->GetString("committed" + std::to_string(i)) != std::string(100, 'c');
    for (int i = 0; i < kPending; ++i) {
        const std::string v = store->GetString("pending" + std::to_string(i), "lost");
        // A value is either whole or absent; half of one would mean a torn write.
        EXPECT_TRUE(v == "lost" || v == std::string(100, 'p'));
        pendingKept += v != "lost";
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(pendingKept, 0);  // the lock was held until it died
    store.reset();
    RawDb check(dir / "prefs.sqlite3");
    EXPECT_EQ(check.One("PRAGMA integrity_check"), "ok");
}

// ---- The WAL under saves that never pause ----

// The checkpoints that copy the WAL into the file never get it rewound while every frame
// brings another write; a forced one does, so the file stays small however long the burst.
TEST(StoreWal, WritesWithoutAPauseKeepItUnderItsLimit) {
    TempDir dir;
    auto store = engine::OpenPrefStore(dir.path());
    ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr);
    const fs::path wal = dir / "prefs.sqlite3-wal";
    constexpr int kWrites = 20000, kKeys = 50;
    auto value = [](int i) { return std::to_string(i) + std::string(300, static_cast<char>('a' + i % 26)); };
    std::uintmax_t largest = 0;
    for (int i = 0; i < kWrites; ++i) {
        store->SetString("k" + std::to_string(i % kKeys), value(i));
        store->RetryPending();
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(wal, ec);
        if (!ec) largest = std::max(largest, size);
    }
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, 4u << 20) << "the WAL reached " << largest << " bytes";
    store.reset();
    auto again = engine::OpenPrefStore(dir.path());
    int wrong = 0;
    for (int i = kWrites - kKeys; i < kWrites; ++i)
        wrong += again->GetString("k" + std::to_string(i % kKeys)) != value(i);
    EXPECT_EQ(wrong, 0);
}

// ---- One running copy per data folder ----

TEST(DataDirLock, SecondHolderIsRefusedAndADeadHolderLeavesNoLock) {
    TempDir dir;
    int up[2];
    ASSERT_EQ(pipe(up), 0);
    pid_t child = fork();
    if (child == 0) {
        close(up[0]);
        engine::DataDirLock lock(dir.path());
        char ok = lock.TakenByAnother() ? 'n' : 'y';
        if (write(up[1], &ok, 1) != 1) _exit(3);
        // Keeps the process, and with it the lock, alive until the parent kills it.
        for (;;) pause();
    }
    close(up[1]);
    char ok = 0;
    ASSERT_EQ(read(up[0], &ok, 1), 1);
    close(up[0]);
    ASSERT_EQ(ok, 'y');
    {
        engine::DataDirLock second(dir.path());
        EXPECT_TRUE(second.TakenByAnother());
    }
    kill(child, SIGKILL);
    // The lock goes when the process has ended, and kill returns before that, so the next attempt
    // must wait for it.
    waitpid(child, nullptr, 0);
    engine::DataDirLock after(dir.path());
    EXPECT_FALSE(after.TakenByAnother());
    engine::DataDirLock third(dir.path());  // another open of the same file, in one process
    // Shows that the lock belongs to one open of the file. A lock owned by the whole process would
    // let this second holder through.
    EXPECT_TRUE(third.TakenByAnother());
}

}  // namespace

namespace {

TEST(LogFile, ARotationThatFailsIsToldOnceOnStandardError) {
    TempDir dir;
    // One byte over 4 MiB, 4194305 in all, so that the log is due for rotation.
    WriteFile(dir / "numbrick.log", std::string((4u << 20) + 1, 'l'));
    fs::create_directories(dir / "numbrick.log.old" / "in the way");  // rename cannot replace it
    std::ostringstream captured;
    // Catches what goes to standard error. The old buffer is put back before the checks, so their
    // messages are not swallowed and no pointer to `captured` remains.
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    // Each round installs the log file and removes its sink again, like three starts in one
    // process; the failed rotation may be told just once.
    for (int run = 0; run < 3; ++run) engine::Log::RemoveSink(engine::InstallLogFile(dir.path()));
    std::cerr.rdbuf(old);
    const std::string told = captured.str();
    EXPECT_NE(told.find("numbrick: the log file " + (dir / "numbrick.log").string() + " cannot be rotated"),
              std::string::npos)
        << told;
    // One line break means one message, however many of the three rounds failed.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);
    EXPECT_GT(fs::file_size(dir / "numbrick.log"), 4u << 20);  // kept, and still written to
}

}  // namespace
