#include "engine/desktop/StoreWrite.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "engine/Log.hpp"

namespace engine::sqlite {

namespace {

// Commits gathered before the checkpointer wakes at once, and the quiet spell after which
// it checkpoints whatever there is.
constexpr int kCheckpointBatch = 64;
constexpr auto kCheckpointQuiet = std::chrono::milliseconds(250);
// How long a forced checkpoint waits for the writer lock and for readers, and how long after
// one that could not finish (another program reading all along) the next is tried.
constexpr int kForceWaitSteps = 1000;  // of 100 us
constexpr auto kForceBackoff = std::chrono::seconds(1);

int WaitForTurn(void*, int count) {
    if (count >= kForceWaitSteps) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
}

int NoteWalFrames(void* arg, sqlite3*, const char*, int frames) {
    static_cast<SqlitePrefStore::Impl*>(arg)->walFrames = frames;
    return SQLITE_OK;
}

int BusyUntilDeadline(void* arg, int) {
    auto deadline = *static_cast<Clock::time_point*>(arg);
    if (Clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
}

}  // namespace

std::unique_ptr<Checkpointer> Checkpointer::Start(const std::filesystem::path& file) {
    int rc = SQLITE_OK;
    Db db = OpenConnection(file, SQLITE_OPEN_READWRITE, rc);
    if (rc != SQLITE_OK || Exec(db.get(), "PRAGMA synchronous=NORMAL") != SQLITE_OK) return nullptr;
    sqlite3_busy_handler(db.get(), WaitForTurn, nullptr);  // PASSIVE checkpoints never wait
    auto c = std::make_unique<Checkpointer>(std::move(db));
    try {
        c->thread_ = std::thread([p = c.get()] { p->Run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return c;
}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void Checkpointer::Committed(bool walFull) {
    std::lock_guard lock(m_);
    ++pending_;
    full_ = full_ || walFull;
    if (pending_ == 1 || pending_ == kCheckpointBatch || walFull) cv_.notify_one();
}

std::string Checkpointer::TakeError() {
    std::lock_guard lock(m_);
    return std::exchange(error_, {});
}

// The first commit into a rewound WAL syncs its header. Made here, that sync is not a game
// write's: a commit that changes nothing but writes a page (user_version set to itself).
int Checkpointer::BeginRewoundWal() {
    int rc = Exec(db_.get(), "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    std::string version;
    rc = QueryText(db_.get(), "PRAGMA user_version", version);
    if (rc == SQLITE_OK)
        rc = Exec(db_.get(), ("PRAGMA user_version=" + std::to_string(std::atoll(version.c_str()))).c_str());
    if (rc == SQLITE_OK) rc = Exec(db_.get(), "COMMIT");
    if (rc != SQLITE_OK) Exec(db_.get(), "ROLLBACK");
    return rc;
}

void Checkpointer::Run() {
    std::unique_lock lock(m_);
    Clock::time_point nextForce;
    while (!stop_) {
        cv_.wait(lock, [&] { return stop_ || pending_ > 0; });
        // Let a burst gather: up to a batch of commits or a quiet spell, unless the WAL is full.
        cv_.wait_for(lock, kCheckpointQuiet, [&] { return stop_ || full_ || pending_ >= kCheckpointBatch; });
        if (stop_) break;
        pending_ = 0;
        const bool force = std::exchange(full_, false) && Clock::now() >= nextForce;
        lock.unlock();
        if (force) forcing_ = true;
        int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr,
                                           force ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                                           nullptr, nullptr);
        if (force) {
            if (rc == SQLITE_OK) rc = BeginRewoundWal();
            lastForceFailed_ = rc != SQLITE_OK;
            forcing_ = false;
            ++forcedDone_;
            if (rc == SQLITE_BUSY) nextForce = Clock::now() + kForceBackoff;
        }
        std::string error = rc == SQLITE_OK || rc == SQLITE_BUSY ? "" : sqlite3_errmsg(db_.get());
        lock.lock();
        // Busy: another process is checkpointing; try again after the next quiet spell.
        if (rc == SQLITE_BUSY && pending_ == 0) pending_ = 1;
        if (!error.empty() && error_.empty()) error_ = std::move(error);
    }
}

}  // namespace engine::sqlite

namespace engine {

using namespace sqlite;

namespace {

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::filesystem::path WalOf(const std::filesystem::path& file) {
    std::filesystem::path wal = file;
    wal += "-wal";
    return wal;
}

}  // namespace

std::string SqlitePrefStore::Impl::FileChanged() {
    if (!seen.known) return {};
    struct stat st {};
    struct stat wal {};
    int err = ::stat(file.c_str(), &st) == 0 ? 0 : errno;
    if (err == ENOENT || err == ENOTDIR) return "was deleted";
    if (err == 0 && seen.walKnown && ::stat(WalOf(file).c_str(), &wal) != 0) {
        err = errno;
        if (err == ENOENT) return "lost its write-ahead log";
    }
    if (err != 0) {
        // A folder closed to us for a while (its permissions taken away, say) is no deletion:
        // the open connection still writes the file, and it is looked at again next time.
        if (unreachable.empty()) {
            unreachable = ErrnoText(err);
            Log::Warning("prefs: " + file.string() + " cannot be checked (" + unreachable +
                         "); the writes go on through the open file");
        }
        return {};
    }
    if (st.st_dev != seen.dev || st.st_ino != seen.ino) return "was replaced by another file";
    if (st.st_size < seen.size) return "was cut short";
    if (seen.walKnown && (wal.st_dev != seen.walDev || wal.st_ino != seen.walIno))
        return "had its write-ahead log replaced";
    std::string header = ReadHeader();
    if (!seen.header.empty() && header.substr(0, kHeader) != seen.header) return "was overwritten";
    seen.size = st.st_size;  // a checkpoint only makes it longer
    if (seen.header.empty() && header.size() >= kHeader) seen.header = header.substr(0, kHeader);
    if (!unreachable.empty()) {
        unreachable.clear();
        Log::Write("prefs: " + file.string() + " can be checked again");
    }
    return {};
}

void SqlitePrefStore::Impl::NoteFile() {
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
    if (::stat(WalOf(file).c_str(), &st) == 0) {
        seen.walKnown = true;
        seen.walDev = st.st_dev;
        seen.walIno = st.st_ino;
    }
}

// Through the connection's own descriptor: opening and closing another one would drop the
// connection's locks on the file.
std::string SqlitePrefStore::Impl::ReadHeader() const {
    sqlite3_file* f = nullptr;
    if (!db || sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        !f->pMethods)
        return {};
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK || size <= 0) return {};
    char bytes[kHeader];
    const int n = static_cast<int>(std::min<sqlite3_int64>(size, kHeader));
    if (f->pMethods->xRead(f, bytes, n, 0) != SQLITE_OK) return {};
    return std::string(bytes, static_cast<size_t>(n));
}

std::string SqlitePrefStore::Impl::CheckIntegrity() {
    if (!db) return {};
    // Pages kept in the cache would hide what the file holds now.
    sqlite3_db_release_memory(db.get());
    std::string result;
    const int rc = QueryText(db.get(), "PRAGMA quick_check(1)", result);
    if (IsDamage(rc) || (rc == SQLITE_OK && result != "ok")) return "failed its integrity check";
    return {};  // busy or unreadable for now: checked again later
}

void SqlitePrefStore::Impl::ArmBusy(Clock::duration wait) {
    if (!db) return;
    forcedBefore = checkpointer ? checkpointer->ForcedDone() : 0;
    busyDeadline = Clock::now() + wait;
    sqlite3_busy_handler(db.get(), BusyUntilDeadline, &busyDeadline);
}

void SqlitePrefStore::Impl::Committed() {
    if (checkpointer) {
        if (WalFull()) forcedAtFull = checkpointer->ForcedDone();
        checkpointer->Committed(WalFull());
        if (std::string error = checkpointer->TakeError(); !error.empty())
            Log::Warning("prefs: checkpoint failed: " + error);
        return;
    }
    if (++inlinePending >= kCheckpointBatch || WalFull()) {
        inlinePending = 0;
        const bool full = WalFull();
        if (sqlite3_wal_checkpoint_v2(db.get(), nullptr,
                                      full ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr) == SQLITE_OK &&
            full)
            walFrames = 0;
    }
}

void SqlitePrefStore::Impl::WatchWal() {
    if (!db) return;
    sqlite3_wal_hook(db.get(), NoteWalFrames, this);
    std::string pageSize;
    if (QueryText(db.get(), "PRAGMA page_size", pageSize) == SQLITE_OK && !pageSize.empty())
        frameBytes = std::max(512ll, std::atoll(pageSize.c_str())) + 24;
}

int SqlitePrefStore::Impl::WriteOne(const std::string& key, const std::optional<Row>& row) {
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

int SqlitePrefStore::Impl::Flush() {
    if (WalHeld()) return SQLITE_BUSY;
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

void SqlitePrefStore::Apply(Row row) {
    const std::string key = row.key;
    impl_->rows.insert_or_assign(key, row);
    if (!impl_->readOnly.empty()) return;
    if (impl_->savesSinceCheck < kCheckEvery) ++impl_->savesSinceCheck;
    if (HasPending() || impl_->WalHeld()) {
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
    if (impl_->savesSinceCheck < kCheckEvery) ++impl_->savesSinceCheck;
    if (HasPending() || impl_->WalHeld()) {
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
        impl_->heldByOwnCheckpoint = false;
        std::string what = impl_->owedRebuild;
        if (what.empty()) what = impl_->FileChanged();
        if (what.empty() && impl_->savesSinceCheck >= kCheckEvery) {
            impl_->savesSinceCheck = 0;
            what = impl_->CheckIntegrity();
        }
        if (!what.empty()) Rebuild(what);
        return;
    }
    impl_->lastRetry = Clock::now();
    if (IsDamage(rc)) {
        Rebuild("is damaged");
        return;
    }
    // Our own checkpoint rewinding the WAL holds the lock for a moment: retried once it is
    // done, and nothing to tell.
    const auto* c = impl_->checkpointer.get();
    impl_->heldByOwnCheckpoint =
        IsBusy(rc) && c && (impl_->WalHeld() || c->Forcing() || c->ForcedDone() != impl_->forcedBefore);
    if (impl_->heldByOwnCheckpoint) return;
    if (!impl_->toldPending)
        Log::Warning("prefs: writing is held up (" + std::string(sqlite3_errmsg(impl_->db.get())) +
                     "); the writes wait and are retried");
    impl_->toldPending = true;
}

bool SqlitePrefStore::HasPending() const { return !impl_->pending.empty() || impl_->pendingEraseAll; }

bool SqlitePrefStore::RetryPending() {
    if (!HasPending() || !impl_->db) return false;
    const bool ownCheckpointDone = impl_->heldByOwnCheckpoint && impl_->checkpointer &&
                                   !impl_->checkpointer->Forcing() && !impl_->WalHeld();
    if (Clock::now() - impl_->lastRetry < kRetryEvery && !ownCheckpointDone) return true;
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

}  // namespace engine
