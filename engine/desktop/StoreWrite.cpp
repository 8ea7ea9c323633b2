#include "engine/desktop/StoreWrite.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "engine/Log.hpp"

namespace engine::sqlite {

namespace {

// Commits gathered before the checkpointer wakes at once, and the quiet spell after which
// it checkpoints whatever there is.
constexpr int kCheckpointBatch = 64;
constexpr auto kCheckpointQuiet = std::chrono::milliseconds(250);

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

void Checkpointer::Committed() {
    std::lock_guard lock(m_);
    ++pending_;
    if (pending_ == 1 || pending_ == kCheckpointBatch) cv_.notify_one();
}

std::string Checkpointer::TakeError() {
    std::lock_guard lock(m_);
    return std::exchange(error_, {});
}

void Checkpointer::Run() {
    std::unique_lock lock(m_);
    while (!stop_) {
        cv_.wait(lock, [&] { return stop_ || pending_ > 0; });
        // Let a burst gather: up to a batch of commits or a quiet spell.
        cv_.wait_for(lock, kCheckpointQuiet, [&] { return stop_ || pending_ >= kCheckpointBatch; });
        if (stop_) break;
        pending_ = 0;
        lock.unlock();
        int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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

std::string SqlitePrefStore::Impl::FileChanged() {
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
}

std::string SqlitePrefStore::Impl::ReadHeader() const {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char bytes[kHeader];
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
    ::close(fd);
    return n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
}

void SqlitePrefStore::Impl::ArmBusy(Clock::duration wait) {
    if (!db) return;
    busyDeadline = Clock::now() + wait;
    sqlite3_busy_handler(db.get(), BusyUntilDeadline, &busyDeadline);
}

void SqlitePrefStore::Impl::Committed() {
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

}  // namespace engine
