#include "engine/SqlitePrefStore.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"

// Durability and latency.
//
// Journal mode WAL with synchronous=NORMAL: a commit appends its frames to the WAL file with
// write(2) and returns without fsync. The frames are then in the operating system's cache,
// so a process that is killed loses nothing it wrote; a power cut or OS crash may roll back
// the last moments of writes but never leaves the file inconsistent. (synchronous=FULL adds
// an fsync to every commit, about 200 us here, four times the write budget.)
//
// Left to itself SQLite checkpoints inside the commit that crosses 1000 WAL pages, and the
// two fsyncs of a checkpoint stall that write for 5-30 ms. Small checkpoints done inline at
// a cadence still cost two fsyncs each, 0.5-1 ms typically and several ms at times on this
// kind of disk, so no inline scheme stays within a few ms. Auto-checkpoint is therefore off
// and PASSIVE checkpoints run on a second connection in one background thread; a PASSIVE
// checkpoint never takes the writer lock, so writes do not wait for it. If that thread
// cannot be started, small checkpoints run inline instead.

namespace engine {
namespace {

using Kind = PrefStore::Kind;

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStmt {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// Commits gathered before the checkpointer wakes at once, and the quiet spell after which
// it checkpoints whatever there is.
constexpr int kCheckpointBatch = 64;
constexpr auto kCheckpointQuiet = std::chrono::milliseconds(250);
// Keeps the WAL file from staying large after a burst of writes.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";

// One use of a prepared statement. Resets it and drops its bindings at the end of the call,
// so bound views never outlive it.
class Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& Text(int i, std::string_view text) {
        // A non-null pointer even for an empty view, so the value is '' and not NULL.
        sqlite3_bind_text64(s_, i, text.data() ? text.data() : "", text.size(), SQLITE_STATIC, SQLITE_UTF8);
        return *this;
    }
    Use& Int(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Use& Real(int i, double v) {
        sqlite3_bind_double(s_, i, v);
        return *this;
    }
    int Step() { return sqlite3_step(s_); }
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Int:
            return "int";
        case Kind::Float:
            return "float";
        case Kind::String:
            return "string";
    }
    return "string";
}

std::optional<Kind> KindAt(sqlite3_stmt* s, int col) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    if (!text) return std::nullopt;
    std::string_view name(text, static_cast<size_t>(sqlite3_column_bytes(s, col)));
    if (name == "int") return Kind::Int;
    if (name == "float") return Kind::Float;
    if (name == "string") return Kind::String;
    return std::nullopt;
}

std::string ColumnText(sqlite3_stmt* s, int col) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, col))) : std::string();
}

// Fills an entry from a (kind, value) column pair. False when the pair is not a value the
// store writes (an unknown kind, or a value of another SQL type than its kind).
bool ReadValue(sqlite3_stmt* s, int kindCol, PrefStore::Entry& e) {
    auto kind = KindAt(s, kindCol);
    if (!kind) return false;
    e.kind = *kind;
    int type = sqlite3_column_type(s, kindCol + 1);
    switch (*kind) {
        case Kind::Int:
            if (type != SQLITE_INTEGER) return false;
            e.intValue = sqlite3_column_int64(s, kindCol + 1);
            return true;
        case Kind::Float:
            if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
            e.floatValue = sqlite3_column_double(s, kindCol + 1);
            return true;
        case Kind::String:
            if (type != SQLITE_TEXT) return false;
            e.stringValue = ColumnText(s, kindCol + 1);
            return true;
    }
    return false;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs a statement that yields one text row (a pragma) and returns that text.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Stmt s(raw);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        out = ColumnText(s.get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// SQLITE_OK when there is no prefs table or it has our columns, with key as the primary key;
// SQLITE_MISMATCH when it has another shape.
int CheckTableShape(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &raw, nullptr);
    Stmt s(raw);
    if (rc != SQLITE_OK) return rc;
    int rows = 0;
    bool key = false, kind = false, value = false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        ++rows;
        std::string name = ColumnText(s.get(), 1);
        key |= name == "key" && sqlite3_column_int(s.get(), 5) == 1;
        kind |= name == "kind";
        value |= name == "value";
    }
    if (rc != SQLITE_DONE) return rc;
    return rows == 0 || (key && kind && value) ? SQLITE_OK : SQLITE_MISMATCH;
}

Db OpenConnection(const std::filesystem::path& file, int flags, int& rc) {
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    return Db(raw);  // closed by the deleter even when the open failed
}

// Copies committed WAL frames into the database file from a thread of its own, on a
// connection of its own, so the fsyncs of a checkpoint never hold up a write. It never logs
// (the log belongs to the main thread); errors are handed over through TakeError.
class Checkpointer {
  public:
    static std::unique_ptr<Checkpointer> Start(const std::filesystem::path& file) {
        int rc = SQLITE_OK;
        Db db = OpenConnection(file, SQLITE_OPEN_READWRITE, rc);
        if (rc != SQLITE_OK || Exec(db.get(), "PRAGMA synchronous=NORMAL") != SQLITE_OK) return nullptr;
        auto c = std::make_unique<Checkpointer>(std::move(db));
        try {
            c->thread_ = std::thread([p = c.get()] { p->Run(); });
        } catch (const std::system_error&) {
            return nullptr;
        }
        return c;
    }

    explicit Checkpointer(Db db) : db_(std::move(db)) {}
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    ~Checkpointer() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void Committed() {
        std::lock_guard lock(m_);
        ++pending_;
        if (pending_ == 1 || pending_ == kCheckpointBatch) cv_.notify_one();
    }

    std::string TakeError() {
        std::lock_guard lock(m_);
        return std::exchange(error_, {});
    }

  private:
    void Run() {
        std::unique_lock lock(m_);
        while (!stop_) {
            cv_.wait(lock, [&] { return stop_ || pending_ > 0; });
            // Let a burst gather: up to a batch of commits or a quiet spell.
            cv_.wait_for(lock, kCheckpointQuiet, [&] { return stop_ || pending_ >= kCheckpointBatch; });
            if (stop_) break;
            pending_ = 0;
            lock.unlock();
            int rc =
                sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            std::string error = rc == SQLITE_OK || rc == SQLITE_BUSY ? "" : sqlite3_errmsg(db_.get());
            lock.lock();
            // Busy: another process is checkpointing; try again after the next quiet spell.
            if (rc == SQLITE_BUSY && pending_ == 0) pending_ = 1;
            if (!error.empty() && error_.empty()) error_ = std::move(error);
        }
    }

    Db db_;
    std::mutex m_;
    std::condition_variable cv_;
    int pending_ = 0;
    bool stop_ = false;
    std::string error_;
    std::thread thread_;
};

std::string OpenError(sqlite3* db, int rc, const char* step) {
    std::string why = step;
    why += ": ";
    why += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return why;
}

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

struct SqlitePrefStore::Impl {
    std::filesystem::path file;
    Db db;
    Stmt upsert, select, exists, erase, eraseAll, all;
    std::unique_ptr<Checkpointer> checkpointer;
    int inlinePending = 0;

    bool Write(Use& s, std::string_view key) {
        int rc = s.Step();
        if (rc != SQLITE_DONE) {
            Log::Error("prefs: writing \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db.get()));
            return false;
        }
        Committed();
        return true;
    }

    void Committed() {
        if (checkpointer) {
            checkpointer->Committed();
            if (std::string error = checkpointer->TakeError(); !error.empty())
                Log::Warning("prefs: checkpoint failed: " + error);
            return;
        }
        if (++inlinePending >= kCheckpointBatch) {
            inlinePending = 0;
            sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }

    // The (kind, value) of `key` when it holds a value of `kind`.
    std::optional<PrefStore::Entry> Read(std::string_view key, Kind kind) const {
        Use s(select.get());
        s.Text(1, key);
        int rc = s.Step();
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                Log::Error("prefs: reading \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(db.get()));
            return std::nullopt;
        }
        PrefStore::Entry e;
        if (!ReadValue(s.get(), 0, e) || e.kind != kind) return std::nullopt;
        return e;
    }
};

SqlitePrefStore::OpenResult SqlitePrefStore::Open(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    OpenResult result;
    auto failed = [&](OpenFailure failure, std::string why) {
        result.failure = failure;
        result.why = std::move(why);
        return std::move(result);
    };

    int rc = SQLITE_OK;
    impl->db = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc);
    sqlite3* db = impl->db.get();
    if (rc != SQLITE_OK) {
        // Something that is not a file (a folder, say) in the store's place is moved aside; a
        // regular file that cannot be opened now (permissions, descriptors) is left alone.
        std::error_code ec;
        bool inTheWay = std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec);
        return failed(inTheWay ? OpenFailure::NotAStore : OpenFailure::Unavailable,
                      OpenError(db, rc, "open"));
    }
    if (sqlite3_db_readonly(db, "main") == 1)
        return failed(OpenFailure::Unavailable, "open: file is read-only");
    // Waits only when another process holds the write lock.
    sqlite3_busy_timeout(db, 1000);
    auto kindOf = [](int stepRc) {
        return IsDamage(stepRc) ? OpenFailure::NotAStore : OpenFailure::Unavailable;
    };

    // This code writes nothing before the file is known to be a store (or empty), so a file
    // that is moved aside keeps its bytes. The first read shows garbage as "file is not a database".
    std::string check;
    if ((rc = QueryText(db, "PRAGMA quick_check(1)", check)) != SQLITE_OK)
        return failed(kindOf(rc), OpenError(db, rc, "quick check"));
    if (check != "ok") return failed(OpenFailure::NotAStore, "quick check: " + check);
    if ((rc = CheckTableShape(db)) != SQLITE_OK) {
        if (rc == SQLITE_MISMATCH) return failed(OpenFailure::NotAStore, "its prefs table has another shape");
        return failed(kindOf(rc), OpenError(db, rc, "table shape"));
    }
    std::string mode;
    if ((rc = QueryText(db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
        return failed(kindOf(rc), OpenError(db, rc, "journal mode"));
    for (const char* sql :
         {"PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=0", kJournalSizeLimit,
          "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)"}) {
        if ((rc = Exec(db, sql)) != SQLITE_OK) return failed(kindOf(rc), OpenError(db, rc, sql));
    }

    struct {
        Stmt* stmt;
        const char* sql;
    } const statements[] = {
        {&impl->upsert,
         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&impl->select, "SELECT kind, value FROM prefs WHERE key = ?1"},
        {&impl->exists, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&impl->erase, "DELETE FROM prefs WHERE key = ?1"},
        {&impl->eraseAll, "DELETE FROM prefs"},
        {&impl->all, "SELECT key, kind, value FROM prefs ORDER BY key"},
    };
    for (const auto& [stmt, sql] : statements) {
        sqlite3_stmt* raw = nullptr;
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        stmt->reset(raw);
        if (rc != SQLITE_OK) return failed(kindOf(rc), OpenError(db, rc, "prepare"));
    }

    // Without WAL (a file system without shared memory) every write is still committed at
    // once; there is just nothing to checkpoint.
    if (mode == "wal") impl->checkpointer = Checkpointer::Start(file);
    result.store = std::make_unique<SqlitePrefStore>(Key{}, std::move(impl));
    return result;
}

SqlitePrefStore::SqlitePrefStore(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqlitePrefStore::~SqlitePrefStore() {
    // Stop the checkpointer first; the last connection's close then checkpoints and removes
    // the WAL file.
    impl_->checkpointer.reset();
}

const std::filesystem::path& SqlitePrefStore::File() const { return impl_->file; }

void SqlitePrefStore::SetInt(std::string_view key, int value) {
    Use s(impl_->upsert.get());
    s.Text(1, key).Text(2, KindName(Kind::Int)).Int(3, value);
    impl_->Write(s, key);
}

void SqlitePrefStore::SetFloat(std::string_view key, float value) {
    Use s(impl_->upsert.get());
    s.Text(1, key).Text(2, KindName(Kind::Float)).Real(3, value);
    impl_->Write(s, key);
}

void SqlitePrefStore::SetString(std::string_view key, std::string_view value) {
    Use s(impl_->upsert.get());
    s.Text(1, key).Text(2, KindName(Kind::String)).Text(3, value);
    impl_->Write(s, key);
}

int SqlitePrefStore::GetInt(std::string_view key, int def) const {
    auto e = impl_->Read(key, Kind::Int);
    // A tool may have stored a wider integer; one that does not fit is no int of ours.
    if (!e || e->intValue < std::numeric_limits<int>::min() || e->intValue > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(e->intValue);
}

float SqlitePrefStore::GetFloat(std::string_view key, float def) const {
    auto e = impl_->Read(key, Kind::Float);
    if (!e || !(std::abs(e->floatValue) <= std::numeric_limits<float>::max())) return def;
    return static_cast<float>(e->floatValue);
}

std::string SqlitePrefStore::GetString(std::string_view key, std::string_view def) const {
    auto e = impl_->Read(key, Kind::String);
    return e ? std::move(e->stringValue) : std::string(def);
}

bool SqlitePrefStore::HasKey(std::string_view key) const {
    Use s(impl_->exists.get());
    s.Text(1, key);
    return s.Step() == SQLITE_ROW;
}

void SqlitePrefStore::DeleteKey(std::string_view key) {
    Use s(impl_->erase.get());
    s.Text(1, key);
    impl_->Write(s, key);
}

void SqlitePrefStore::DeleteAll() {
    Use s(impl_->eraseAll.get());
    impl_->Write(s, "*");
}

std::vector<PrefStore::Entry> SqlitePrefStore::All() const {
    std::vector<Entry> out;
    Use s(impl_->all.get());
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        Entry e;
        e.key = ColumnText(s.get(), 0);
        // Rows a tool wrote with a kind or value type we do not know are left out.
        if (ReadValue(s.get(), 1, e)) out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE)
        Log::Error(std::string("prefs: listing failed: ") + sqlite3_errmsg(impl_->db.get()));
    return out;
}

namespace {

std::string TimeSuffix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix) {
    std::filesystem::path out = p;
    out += std::string(suffix);
    return out;
}

// Renames the store, with the WAL and shared-memory files that belong to it, to
// <name>.corrupt-<time>, so the fresh store starts with none of them.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string& why) {
    std::string base = ".corrupt-" + TimeSuffix();
    std::filesystem::path aside = WithSuffix(file, base);
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = WithSuffix(file, base + "-" + std::to_string(n));
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        why = "cannot move it aside: " + ec.message();
        return std::nullopt;
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path from = WithSuffix(file, side);
        if (!std::filesystem::exists(from, ec)) continue;
        std::filesystem::rename(from, WithSuffix(aside, side), ec);
        if (ec) std::filesystem::remove_all(from, ec);
        if (std::filesystem::exists(from, ec)) {
            why = "cannot move " + from.filename().string() + " aside";
            return std::nullopt;
        }
    }
    return aside;
}

}  // namespace

std::unique_ptr<PrefStore> OpenPrefStore(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / SqlitePrefStore::kFileName;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);

    auto opened = SqlitePrefStore::Open(file);
    if (opened.store) return std::move(opened.store);
    std::string why = opened.why;
    if (opened.failure == SqlitePrefStore::OpenFailure::NotAStore) {
        std::string moveWhy;
        if (auto aside = MoveAside(file, moveWhy)) {
            Log::Warning("prefs: " + file.string() + " is not a usable store (" + why + "); moved aside to " +
                         aside->filename().string() + ", starting a fresh one");
            opened = SqlitePrefStore::Open(file);
            if (opened.store) return std::move(opened.store);
            why = opened.why;
        } else {
            why += "; " + moveWhy;
        }
    }
    Log::Warning("prefs: no store file in " + dataDir.string() + " (" + why +
                 "); preferences are kept in memory for this run");
    return std::make_unique<MemoryPrefStore>();
}

}  // namespace engine
