#include "engine/desktop/SqlitePrefStore.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <map>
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

std::optional<std::filesystem::path> MoveStoreAside(const std::filesystem::path& file, std::string& why);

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

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string ColumnBytes(sqlite3_stmt* s, int col) {
    const void* data = sqlite3_column_type(s, col) == SQLITE_BLOB ? sqlite3_column_blob(s, col)
                                                                  : sqlite3_column_text(s, col);
    const int n = sqlite3_column_bytes(s, col);
    return data && n > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(n))
                         : std::string();
}

// Runs a statement that yields one text row (a pragma) and returns that text.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Stmt s(raw);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        out = ColumnBytes(s.get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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

// How long a write waits for another program's lock before it waits for a later frame
// instead. Not at all: a sleep on a loaded machine can overshoot a frame's budget.
constexpr auto kBusyWait = std::chrono::microseconds(0);
// Between two retries of pending writes.
constexpr auto kRetryEvery = std::chrono::milliseconds(50);
// At open, before the first frame, another program's lock may be waited out longer.
constexpr int kOpenBusyMs = 1000;
constexpr const char* kCreateTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)";

using Clock = std::chrono::steady_clock;
using Row = SqlitePrefStore::Row;

std::optional<Kind> KindOf(const Row& r) { return PrefStore::KindNamed(r.kind); }

// The entry a row stands for, when it is a value the store writes (a known kind and a value
// of the SQL type that kind is written as).
std::optional<PrefStore::Entry> EntryOf(const Row& r) {
    auto kind = KindOf(r);
    if (!kind) return std::nullopt;
    PrefStore::Entry e;
    e.key = r.key;
    e.kind = *kind;
    switch (*kind) {
        case Kind::Int:
            if (r.type != SQLITE_INTEGER) return std::nullopt;
            e.intValue = r.intValue;
            return e;
        case Kind::Float:
            if (r.type != SQLITE_FLOAT && r.type != SQLITE_INTEGER) return std::nullopt;
            e.floatValue = r.type == SQLITE_FLOAT ? r.floatValue : static_cast<double>(r.intValue);
            return e;
        case Kind::String:
            if (r.type != SQLITE_TEXT) return std::nullopt;
            e.stringValue = r.bytes;
            return e;
    }
    return std::nullopt;
}

Row ReadRow(sqlite3_stmt* s) {
    Row r;
    r.key = ColumnBytes(s, 0);
    r.kind = ColumnBytes(s, 1);
    r.type = sqlite3_column_type(s, 2);
    if (r.type == SQLITE_INTEGER) r.intValue = sqlite3_column_int64(s, 2);
    if (r.type == SQLITE_FLOAT) r.floatValue = sqlite3_column_double(s, 2);
    if (r.type == SQLITE_TEXT || r.type == SQLITE_BLOB) r.bytes = ColumnBytes(s, 2);
    return r;
}

void BindRow(Use& u, const Row& r) {
    u.Text(1, r.key).Text(2, r.kind);
    switch (r.type) {
        case SQLITE_INTEGER:
            u.Int(3, r.intValue);
            break;
        case SQLITE_FLOAT:
            u.Real(3, r.floatValue);
            break;
        case SQLITE_TEXT:
            u.Text(3, r.bytes);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob64(u.get(), 3, r.bytes.data(), r.bytes.size(), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(u.get(), 3);
    }
}

Row MakeRow(std::string_view key, Kind kind) {
    Row r;
    r.key = std::string(key);
    r.kind = PrefStore::KindName(kind);
    return r;
}

std::string OpenError(sqlite3* db, int rc, const char* step) {
    std::string why = step;
    why += ": ";
    why += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return why;
}

int Primary(int rc) { return rc & 0xff; }
bool IsDamage(int rc) { return Primary(rc) == SQLITE_NOTADB || Primary(rc) == SQLITE_CORRUPT; }
bool IsBusy(int rc) { return Primary(rc) == SQLITE_BUSY || Primary(rc) == SQLITE_LOCKED; }
// The file or its folder takes no writes now, though it may be read.
bool IsNoWrite(int rc) {
    const int p = Primary(rc);
    return p == SQLITE_READONLY || p == SQLITE_FULL || p == SQLITE_CANTOPEN || p == SQLITE_IOERR ||
           p == SQLITE_PERM || p == SQLITE_AUTH;
}

// Every row that can be read, in table order first, then through the key index for what a
// damaged table hid. Stops quietly at damage.
std::vector<Row> ReadRows(sqlite3* db, int* rcOut = nullptr) {
    std::vector<Row> rows;
    std::map<std::string, bool, std::less<>> seen;
    int firstError = SQLITE_OK;
    for (const char* sql : {"SELECT key, kind, value FROM prefs NOT INDEXED",
                            "SELECT key, kind, value FROM prefs INDEXED BY sqlite_autoindex_prefs_1"}) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        Stmt s(raw);
        if (rc != SQLITE_OK) {
            if (firstError == SQLITE_OK && rows.empty()) firstError = rc;
            continue;
        }
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            Row r = ReadRow(s.get());
            if (seen.emplace(r.key, true).second) rows.push_back(std::move(r));
        }
        if (rc != SQLITE_DONE && firstError == SQLITE_OK) firstError = rc;
        if (firstError == SQLITE_OK) break;  // the table read whole: the index has nothing more
    }
    if (rcOut) *rcOut = firstError;
    return rows;
}

// Why the prefs table is not ours to write into (another definition, a trigger, an index),
// or empty when it is ours or absent.
std::string ForeignShape(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema WHERE tbl_name = 'prefs'", -1,
                                &raw, nullptr);
    Stmt s(raw);
    if (rc != SQLITE_OK) return OpenError(db, rc, "schema");
    std::string why;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const std::string type = ColumnBytes(s.get(), 0), name = ColumnBytes(s.get(), 1);
        if (type == "table" && ColumnBytes(s.get(), 2) == kCreateTable) continue;
        if (type == "index" && name == "sqlite_autoindex_prefs_1") continue;
        if (why.empty()) why = "its prefs table has another shape (" + type + " " + name + ")";
    }
    if (rc != SQLITE_DONE) return OpenError(db, rc, "schema");
    return why;
}

// Why a file with no prefs table is another program's database rather than an empty one of
// ours: it holds anything at all (a table, a view, an index). Empty when it is ours.
std::string OtherTablesOnly(sqlite3* db) {
    std::string name, any;
    int rc = QueryText(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", name);
    if (rc == SQLITE_OK && name == "prefs") return {};
    if (rc == SQLITE_OK) rc = QueryText(db, "SELECT type || ' ' || name FROM sqlite_schema LIMIT 1", any);
    if (rc != SQLITE_OK) return OpenError(db, rc, "schema");
    return any.empty() ? std::string() : "it is another program's database (" + any + ", no prefs table)";
}

// Writes and removes a row of each kind in one transaction: a store that refuses that now
// refuses the game's writes.
int ProbeWrite(sqlite3* db, std::string& why) {
    int rc = Exec(
        db,
        "BEGIN IMMEDIATE;"
        "INSERT INTO prefs(key, kind, value) VALUES(' probe int', 'int', 1), (' probe float', 'float', 0.5),"
        " (' probe string', 'string', 'x');"
        "INSERT INTO prefs(key, kind, value) VALUES(' probe int', 'string', 'y') "
        " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value;"
        "DELETE FROM prefs WHERE key IN (' probe int', ' probe float', ' probe string');"
        "COMMIT");
    if (rc != SQLITE_OK) {
        why = std::string("first write: ") + sqlite3_errmsg(db);
        Exec(db, "ROLLBACK");
    }
    return rc;
}

// The file opened for reading only, without its WAL's shared memory when the folder cannot
// hold one: a store closed cleanly has everything in the main file.
Db OpenForReading(const std::filesystem::path& file, int& rc) {
    Db db = OpenConnection(file, SQLITE_OPEN_READONLY, rc);
    std::string check;
    if (rc == SQLITE_OK && QueryText(db.get(), "PRAGMA schema_version", check) == SQLITE_OK) return db;
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) ||
            std::string_view("/._-~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    uri += "?immutable=1";
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                         nullptr);
    return Db(raw);
}

int BusyUntilDeadline(void* arg, int) {
    auto deadline = *static_cast<Clock::time_point*>(arg);
    if (Clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
}

}  // namespace

struct SqlitePrefStore::Impl {
    std::filesystem::path file;
    Db db;
    Stmt upsert, erase, eraseAll;
    std::unique_ptr<Checkpointer> checkpointer;
    int inlinePending = 0;
    Clock::time_point busyDeadline;

    // Every row, as read at open and changed since: what reads answer from.
    std::map<std::string, Row, std::less<>> rows;
    // Writes the file has not taken yet, in key order (none: delete); a pending delete-all
    // goes first.
    std::map<std::string, std::optional<Row>, std::less<>> pending;
    bool pendingEraseAll = false;
    Clock::time_point lastRetry;
    bool toldPending = false;
    // Not empty: nothing is written to the file this run.
    std::string readOnly;
    // The file as this store last saw it. SQLite writes into the WAL through descriptors it
    // holds, so a file deleted, replaced, cut short or overwritten by another program goes
    // unnoticed by the writes themselves; each commit compares the file with this.
    struct Seen {
        bool known = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::string header;  // the format string and page size, once the file holds them
    } seen;

    static constexpr size_t kHeader = 18;

    // Empty when the file at the store's path is still the one this store writes; otherwise
    // what happened to it.
    std::string FileChanged() {
        if (!seen.known) return {};
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return "was deleted";
        if (st.st_dev != seen.dev || st.st_ino != seen.ino) return "was replaced by another file";
        if (st.st_size < seen.size) return "was cut short";
        std::string header = ReadHeader();
        if (!seen.header.empty() && header.substr(0, kHeader) != seen.header) return "was overwritten";
        seen.size = st.st_size;  // a checkpoint only makes it longer
        if (seen.header.empty() && header.size() >= kHeader) seen.header = header.substr(0, kHeader);
        return {};
    }

    void NoteFile() {
        struct stat st {};
        seen = {};
        if (::stat(file.c_str(), &st) != 0) return;
        seen.known = true;
        seen.dev = st.st_dev;
        seen.ino = st.st_ino;
        seen.size = st.st_size;
        std::string header = ReadHeader();
        if (header.size() >= kHeader && header.starts_with(std::string_view("SQLite format 3\0", 16)))
            seen.header = header.substr(0, kHeader);
    }

    std::string ReadHeader() const {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        char bytes[kHeader];
        const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
        ::close(fd);
        return n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
    }

    void ArmBusy(Clock::duration wait) {
        if (!db) return;
        busyDeadline = Clock::now() + wait;
        sqlite3_busy_handler(db.get(), BusyUntilDeadline, &busyDeadline);
    }

    const Row* Find(std::string_view key) const {
        auto it = rows.find(key);
        return it == rows.end() ? nullptr : &it->second;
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

    int WriteOne(const std::string& key, const std::optional<Row>& row) {
        if (row) {
            Use u(upsert.get());
            BindRow(u, *row);
            int rc = u.Step();
            return rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        Use u(erase.get());
        u.Text(1, key);
        int rc = u.Step();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Everything pending in one transaction; all or nothing.
    int Flush() {
        int rc = Exec(db.get(), "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return rc;
        if (pendingEraseAll) {
            Use u(eraseAll.get());
            rc = u.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db.get());
        }
        for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it)
            rc = WriteOne(it->first, it->second);
        if (rc == SQLITE_OK) rc = Exec(db.get(), "COMMIT");
        if (rc != SQLITE_OK) {
            Exec(db.get(), "ROLLBACK");
            return rc;
        }
        pending.clear();
        pendingEraseAll = false;
        Committed();
        return SQLITE_OK;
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
    bool forReading = false;  // opened by OpenForReading, which reads without the WAL's files
    impl->db = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        // Something that is not a file (a folder, say) in the store's place is moved aside.
        if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
            return failed(OpenFailure::NotAStore, OpenError(impl->db.get(), rc, "open"));
        // A file that cannot be opened for writing may still be read.
        std::string why = OpenError(impl->db.get(), rc, "open");
        if (!std::filesystem::exists(file, ec)) return failed(OpenFailure::Unavailable, why);
        impl->db = OpenForReading(file, rc);
        if (rc != SQLITE_OK) return failed(OpenFailure::Unavailable, why);
        impl->readOnly = why;
        forReading = true;
    }
    sqlite3* db = impl->db.get();
    if (impl->readOnly.empty() && sqlite3_db_readonly(db, "main") == 1)
        impl->readOnly = "the file is read-only";
    sqlite3_busy_timeout(db, kOpenBusyMs);
    auto kindOf = [](int stepRc) {
        return IsDamage(stepRc) ? OpenFailure::NotAStore : OpenFailure::Unavailable;
    };

    // Nothing is written before the file is known to be a store (or empty), so a file that is
    // moved aside keeps its bytes. The first read shows garbage as "file is not a database".
    // The full check also sees an index that no longer matches its table.
    std::string check;
    rc = QueryText(db, "PRAGMA integrity_check(1)", check);
    if (rc != SQLITE_OK && !forReading && IsNoWrite(rc)) {
        // A folder that takes no files (the WAL's shared memory) may still let the file be read,
        // whether or not the file itself takes writes.
        std::string why = impl->readOnly.empty() ? OpenError(db, rc, "open") : impl->readOnly;
        impl->db = OpenForReading(file, rc);
        db = impl->db.get();
        sqlite3_busy_timeout(db, kOpenBusyMs);
        if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA integrity_check(1)", check);
        impl->readOnly = why;
    }
    if (rc != SQLITE_OK) {
        if (IsDamage(rc)) result.recovered = ReadRows(db);
        return failed(kindOf(rc), OpenError(db, rc, "integrity check"));
    }
    if (check != "ok") {
        result.recovered = ReadRows(db);
        return failed(OpenFailure::NotAStore, "integrity check: " + check);
    }
    std::string foreign = ForeignShape(db);
    if (foreign.empty()) foreign = OtherTablesOnly(db);
    if (!foreign.empty()) {
        result.recovered = ReadRows(db);
        return failed(OpenFailure::NotAStore, foreign);
    }

    if (impl->readOnly.empty()) {
        std::string mode;
        rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
        for (const char* sql :
             {"PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=0", kJournalSizeLimit,
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)"})
            if (rc == SQLITE_OK) rc = Exec(db, sql);
        std::string why;
        if (rc == SQLITE_OK)
            rc = ProbeWrite(db, why);
        else
            why = OpenError(db, rc, "setting up");
        if (IsDamage(rc)) {
            result.recovered = ReadRows(db);
            return failed(OpenFailure::NotAStore, why);
        }
        if (IsNoWrite(rc)) {
            impl->readOnly = why;
        } else if (rc != SQLITE_OK && !IsBusy(rc)) {
            // Constraints, triggers or types that refuse our rows: every later write would fail.
            result.recovered = ReadRows(db);
            return failed(OpenFailure::NotAStore, why);
        }
        // Busy: another program holds the write lock; writes wait for it like any busy write.
        if (mode == "wal" && impl->readOnly.empty()) impl->checkpointer = Checkpointer::Start(file);
    }

    bool hasTable = false;
    {
        std::string name;
        rc = QueryText(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", name);
        if (rc != SQLITE_OK) return failed(kindOf(rc), OpenError(db, rc, "schema"));
        hasTable = name == "prefs";
    }
    if (hasTable) {
        rc = SQLITE_OK;
        std::vector<Row> all = ReadRows(db, &rc);
        if (rc != SQLITE_OK) {
            result.recovered = std::move(all);
            return failed(kindOf(rc), OpenError(db, rc, "reading"));
        }
        for (Row& r : all) {
            std::string key = r.key;
            impl->rows.emplace(std::move(key), std::move(r));
        }
    }

    if (impl->readOnly.empty()) {
        struct {
            Stmt* stmt;
            const char* sql;
        } const statements[] = {
            {&impl->upsert,
             "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&impl->erase, "DELETE FROM prefs WHERE key = ?1"},
            {&impl->eraseAll, "DELETE FROM prefs"},
        };
        for (const auto& [stmt, sql] : statements) {
            sqlite3_stmt* raw = nullptr;
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
            stmt->reset(raw);
            if (rc != SQLITE_OK) return failed(kindOf(rc), OpenError(db, rc, "prepare"));
        }
        impl->ArmBusy(kBusyWait);
        impl->NoteFile();
    } else {
        impl->checkpointer.reset();
        impl->db.reset();  // the rows are in memory; the file is left as it is
    }
    result.store = std::make_unique<SqlitePrefStore>(Key{}, std::move(impl));
    return result;
}

SqlitePrefStore::SqlitePrefStore(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqlitePrefStore::~SqlitePrefStore() {
    // A file spoiled since the last write would lose everything at the next start.
    if (impl_->db)
        if (std::string what = impl_->FileChanged(); !what.empty()) Rebuild(what);
    if (HasPending() && !FlushPending(1.0))
        Log::Write("prefs: " + std::to_string(impl_->pending.size() + impl_->pendingEraseAll) +
                   " writes could not be saved: the store stayed busy");
    // Stop the checkpointer first; the last connection's close then checkpoints and removes
    // the WAL file.
    impl_->checkpointer.reset();
}

const std::filesystem::path& SqlitePrefStore::File() const { return impl_->file; }
const std::string& SqlitePrefStore::ReadOnlyReason() const { return impl_->readOnly; }

std::string SqlitePrefStore::NotKeptReason() const {
    if (!impl_->readOnly.empty()) return impl_->readOnly;
    return HasPending() ? "saving is held up" : "";
}

void SqlitePrefStore::Apply(Row row) {
    const std::string key = row.key;
    impl_->rows.insert_or_assign(key, row);
    if (!impl_->readOnly.empty()) return;
    if (HasPending()) {
        impl_->pending.insert_or_assign(key, std::move(row));
        RetryPending();
        return;
    }
    impl_->ArmBusy(kBusyWait);
    int rc = impl_->WriteOne(key, row);
    if (rc != SQLITE_OK) impl_->pending.insert_or_assign(key, std::move(row));
    AfterWrite(rc);
}

void SqlitePrefStore::Erase(std::string_view key) {
    impl_->rows.erase(std::string(key));
    if (!impl_->readOnly.empty()) return;
    if (HasPending()) {
        impl_->pending.insert_or_assign(std::string(key), std::nullopt);
        RetryPending();
        return;
    }
    impl_->ArmBusy(kBusyWait);
    int rc = impl_->WriteOne(std::string(key), std::nullopt);
    if (rc != SQLITE_OK) impl_->pending.insert_or_assign(std::string(key), std::nullopt);
    AfterWrite(rc);
}

// After a direct write or a retry: committed, pending (busy, disk full for now), or a
// damaged file, which is replaced by a fresh one holding every row.
void SqlitePrefStore::AfterWrite(int rc) {
    if (rc == SQLITE_OK) {
        impl_->Committed();
        if (impl_->toldPending) Log::Write("prefs: the pending writes are saved");
        impl_->toldPending = false;
        if (std::string what = impl_->FileChanged(); !what.empty()) Rebuild(what);
        return;
    }
    impl_->lastRetry = Clock::now();
    if (IsDamage(rc)) {
        Rebuild("is damaged");
        return;
    }
    if (!impl_->toldPending)
        Log::Warning("prefs: writing is held up (" + std::string(sqlite3_errmsg(impl_->db.get())) +
                     "); the writes wait and are retried");
    impl_->toldPending = true;
}

bool SqlitePrefStore::HasPending() const { return !impl_->pending.empty() || impl_->pendingEraseAll; }

bool SqlitePrefStore::RetryPending() {
    if (!HasPending() || !impl_->db) return false;
    if (Clock::now() - impl_->lastRetry < kRetryEvery) return true;
    impl_->ArmBusy(kBusyWait);
    AfterWrite(impl_->Flush());
    return HasPending();
}

bool SqlitePrefStore::FlushPending(double seconds) {
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (HasPending() && impl_->db) {
        impl_->ArmBusy(kBusyWait);
        AfterWrite(impl_->Flush());
        if (!HasPending() || Clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    impl_->ArmBusy(kBusyWait);
    return !HasPending();
}

void SqlitePrefStore::Rebuild(const std::string& what) {
    std::vector<Row> all;
    for (const auto& [key, row] : impl_->rows) all.push_back(row);
    impl_->pending.clear();  // every row goes into the fresh store
    impl_->pendingEraseAll = false;
    impl_->checkpointer.reset();
    impl_->upsert.reset();
    impl_->erase.reset();
    impl_->eraseAll.reset();
    impl_->db.reset();
    std::string why;
    std::error_code ec;
    const bool there = std::filesystem::exists(impl_->file, ec);
    auto aside = MoveStoreAside(impl_->file, why);
    auto fresh = aside ? Open(impl_->file) : OpenResult{};
    if (!fresh.store) {
        impl_->readOnly = aside ? fresh.why : why;
        impl_->pending.clear();
        impl_->pendingEraseAll = false;
        Log::Error("prefs: " + impl_->file.string() + " " + what + " and no fresh store can be made (" +
                   impl_->readOnly + "); progress will not be kept");
        return;
    }
    Log::Warning("prefs: " + impl_->file.string() + " " + what +
                 (there ? "; moved aside to " + aside->filename().string() + "," : ";") + " its " +
                 std::to_string(all.size()) + " entries are in a fresh store");
    std::swap(impl_, fresh.store->impl_);
    Restore(all);
}

void SqlitePrefStore::Restore(const std::vector<Row>& rows) {
    for (const Row& r : rows) impl_->rows.insert_or_assign(r.key, r);
    if (!impl_->readOnly.empty()) return;
    for (const Row& r : rows) impl_->pending.insert_or_assign(r.key, r);
    impl_->lastRetry = {};
    RetryPending();
}

void SqlitePrefStore::SetInt(std::string_view key, int value) {
    Row r = MakeRow(key, Kind::Int);
    r.type = SQLITE_INTEGER;
    r.intValue = value;
    Apply(std::move(r));
}

void SqlitePrefStore::SetFloat(std::string_view key, float value) {
    Row r = MakeRow(key, Kind::Float);
    r.type = SQLITE_FLOAT;
    r.floatValue = value;
    Apply(std::move(r));
}

void SqlitePrefStore::SetString(std::string_view key, std::string_view value) {
    Row r = MakeRow(key, Kind::String);
    r.type = SQLITE_TEXT;
    r.bytes = std::string(value);
    Apply(std::move(r));
}

int SqlitePrefStore::GetInt(std::string_view key, int def) const {
    const Row* r = impl_->Find(key);
    auto e = r ? EntryOf(*r) : std::nullopt;
    // A tool may have stored a wider integer; one that does not fit is no int of ours.
    if (!e || e->kind != Kind::Int || e->intValue < std::numeric_limits<int>::min() ||
        e->intValue > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(e->intValue);
}

float SqlitePrefStore::GetFloat(std::string_view key, float def) const {
    const Row* r = impl_->Find(key);
    auto e = r ? EntryOf(*r) : std::nullopt;
    if (!e || e->kind != Kind::Float || !(std::abs(e->floatValue) <= std::numeric_limits<float>::max()))
        return def;
    return static_cast<float>(e->floatValue);
}

// Text is text whatever a tool labelled it or however it stored it (as a BLOB, say), and a
// number under a label that is not a number kind reads as its digits: records are read from
// what is there.
std::string SqlitePrefStore::GetString(std::string_view key, std::string_view def) const {
    const Row* r = impl_->Find(key);
    if (!r) return std::string(def);
    if (r->type == SQLITE_TEXT || r->type == SQLITE_BLOB) return r->bytes;
    const auto kind = KindOf(*r);
    if (kind == Kind::Int || kind == Kind::Float) return std::string(def);
    if (r->type == SQLITE_INTEGER) return std::to_string(r->intValue);
    if (r->type == SQLITE_FLOAT) return std::to_string(r->floatValue);
    return std::string(def);
}

bool SqlitePrefStore::HasKey(std::string_view key) const { return impl_->Find(key) != nullptr; }

void SqlitePrefStore::DeleteKey(std::string_view key) { Erase(key); }

void SqlitePrefStore::DeleteAll() {
    impl_->rows.clear();
    if (!impl_->readOnly.empty()) return;
    impl_->pending.clear();
    impl_->pendingEraseAll = true;
    impl_->lastRetry = {};
    RetryPending();
}

std::vector<PrefStore::Entry> SqlitePrefStore::All() const {
    std::vector<Entry> out;
    // Rows a tool wrote with a kind or value type we do not know are left out.
    for (const auto& [key, row] : impl_->rows)
        if (auto e = EntryOf(row)) out.push_back(std::move(*e));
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

std::filesystem::path FreeName(const std::filesystem::path& p, const std::string& base) {
    std::filesystem::path aside = WithSuffix(p, base);
    std::error_code ec;
    for (int n = 2;
         std::filesystem::exists(aside, ec) || std::filesystem::exists(WithSuffix(aside, "-wal"), ec); ++n)
        aside = WithSuffix(p, base + "-" + std::to_string(n));
    return aside;
}

// Folders named like the store's WAL or shared-memory file keep SQLite from opening it.
void MoveAsideSideFolders(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path p = WithSuffix(file, side);
        if (!std::filesystem::exists(p, ec) || std::filesystem::is_regular_file(p, ec)) continue;
        const std::filesystem::path aside = FreeName(p, ".corrupt-" + TimeSuffix());
        std::filesystem::rename(p, aside, ec);
        Log::Warning("prefs: " + p.string() + " is not a file" +
                     (ec ? "; it cannot be moved aside: " + ec.message()
                         : "; moved aside to " + aside.filename().string()));
    }
}

}  // namespace

// Renames the store, with the WAL and shared-memory files that belong to it, to
// <name>.corrupt-<time>, so the fresh store starts with none of them.
std::optional<std::filesystem::path> MoveStoreAside(const std::filesystem::path& file, std::string& why) {
    const std::filesystem::path aside = FreeName(file, ".corrupt-" + TimeSuffix());
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            why = "cannot move it aside: " + ec.message();
            return std::nullopt;
        }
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

std::unique_ptr<PrefStore> OpenPrefStore(const std::filesystem::path& dataDir, std::string* notKept) {
    const std::filesystem::path file = dataDir / SqlitePrefStore::kFileName;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    MoveAsideSideFolders(file);
    auto kept = [&](std::unique_ptr<SqlitePrefStore> store) -> std::unique_ptr<PrefStore> {
        if (!store->ReadOnlyReason().empty()) {
            const std::string why =
                "the store in " + dataDir.string() + " takes no writes (" + store->ReadOnlyReason() + ")";
            Log::Warning("prefs: " + why + "; progress will not be kept: this run plays on a copy in memory");
            if (notKept) *notKept = why;
        }
        return store;
    };
    if (notKept) notKept->clear();

    auto opened = SqlitePrefStore::Open(file);
    if (opened.store) return kept(std::move(opened.store));
    std::string why = opened.why;
    if (opened.failure == SqlitePrefStore::OpenFailure::NotAStore) {
        std::string moveWhy;
        if (auto aside = MoveStoreAside(file, moveWhy)) {
            auto rows = std::move(opened.recovered);
            opened = SqlitePrefStore::Open(file);
            if (opened.store) {
                opened.store->Restore(rows);
                Log::Warning("prefs: " + file.string() + " is not a usable store (" + why +
                             "); moved aside to " + aside->filename().string() +
                             ", starting a fresh one with the " + std::to_string(rows.size()) +
                             " entries that could be read");
                return kept(std::move(opened.store));
            }
            why = opened.why;
        } else {
            why += "; " + moveWhy;
        }
    }
    why = "no store file in " + dataDir.string() + " (" + why + ")";
    Log::Warning("prefs: " + why +
                 "; progress will not be kept: preferences are kept in memory for this run");
    if (notKept) *notKept = why;
    auto memory = std::make_unique<MemoryPrefStore>();
    memory->notKept = "no store file can be made";
    return memory;
}

}  // namespace engine
