#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/desktop/SqliteCalls.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"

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
//
// A PASSIVE checkpoint never rewinds the WAL under writes that never pause: the next writer
// restarts it only when every frame was copied, and by then new ones were appended. Past
// kWalForce a TRUNCATE checkpoint is forced on the same thread; writes made meanwhile wait in
// memory, as busy writes do, and are committed as soon as it is done.
//
// The connection holds a shared lock on the database file for as long as it is open, which
// keeps another program's last connection from deleting the WAL under it. Closing any
// descriptor of that file in this process drops all of its POSIX locks, so the store never
// opens the file itself: it reads through SQLite's own handle.
namespace engine::sqlite {

using Clock = std::chrono::steady_clock;

// How long a write waits for another program's lock before it waits for a later frame
// instead. Not at all: a sleep on a loaded machine can overshoot a frame's budget.
constexpr auto kBusyWait = std::chrono::microseconds(0);
// Between two retries of pending writes.
constexpr auto kRetryEvery = std::chrono::milliseconds(50);
// The WAL file stays under kWalLimit: a checkpoint that rewinds it is forced once it holds
// kWalForce, and from kWalHold writes wait for that checkpoint (leaving room for one more
// transaction) unless it could not be had.
constexpr long long kWalLimit = 4ll << 20;
constexpr long long kWalForce = 3ll << 20;
constexpr long long kWalHold = kWalLimit - (512ll << 10);
// Saves between two checks of the whole file (quick_check): damage to a page the game never
// writes again is otherwise found only at the next start, with everything lost.
constexpr int kCheckEvery = 1000;

// Copies committed WAL frames into the database file from a thread of its own, on a
// connection of its own, so the fsyncs of a checkpoint never hold up a write. It never logs
// (the log belongs to the main thread); errors are handed over through TakeError.
class Checkpointer {
  public:
    static std::unique_ptr<Checkpointer> Start(const std::filesystem::path& file);

    explicit Checkpointer(Db db) : db_(std::move(db)) {}
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    ~Checkpointer();

    // `walFull`: the WAL holds kWalForce or more; rewind it now.
    void Committed(bool walFull);
    std::string TakeError();
    // A forced checkpoint holds the writer lock now; how many have ended.
    bool Forcing() const { return forcing_; }
    unsigned ForcedDone() const { return forcedDone_; }
    // The last forced checkpoint found readers it could not wait out.
    bool LastForceFailed() const { return lastForceFailed_; }

  private:
    void Run();
    int BeginRewoundWal();

    Db db_;
    std::mutex m_;
    std::condition_variable cv_;
    int pending_ = 0;
    bool full_ = false;
    bool stop_ = false;
    std::atomic<bool> forcing_{false};
    std::atomic<unsigned> forcedDone_{0};
    std::atomic<bool> lastForceFailed_{false};
    std::string error_;
    std::thread thread_;
};

}  // namespace engine::sqlite

namespace engine {

struct SqlitePrefStore::Impl {
    using Clock = sqlite::Clock;

    std::filesystem::path file;
    sqlite::Db db;
    sqlite::Stmt upsert, erase, eraseAll;
    std::unique_ptr<sqlite::Checkpointer> checkpointer;
    int inlinePending = 0;
    Clock::time_point busyDeadline;
    // Frames in the WAL after the last commit (the WAL hook), and the bytes each takes.
    int walFrames = 0;
    long long frameBytes = 4096 + 24;
    int savesSinceCheck = 0;
    // Forced checkpoints ended before the last write began, and whether that write met one.
    unsigned forcedBefore = 0;
    bool heldByOwnCheckpoint = false;
    // Forced checkpoints ended when the last commit found the WAL full.
    unsigned forcedAtFull = 0;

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
        // The WAL beside it, which lives as long as the connection: a WAL deleted or replaced
        // takes the writes not yet copied into the file with it.
        bool walKnown = false;
        dev_t walDev = 0;
        ino_t walIno = 0;
    } seen;
    // Not empty while the file cannot be looked at (its folder closed to us for a while): why,
    // told once. The writes go on through the open connection meanwhile.
    std::string unreachable;
    // Not empty while the file needs a fresh store its folder cannot take now: what became of
    // it, and why the folder cannot take one. Tried again at every save.
    std::string owedRebuild, owedWhy;

    static constexpr size_t kHeader = 18;

    // Empty when the file at the store's path is still the one this store writes; otherwise
    // what happened to it.
    std::string FileChanged();
    void NoteFile();
    std::string ReadHeader() const;
    // Empty when every page of the file reads as it should; otherwise what is wrong. Reads the
    // pages from the file, not from the connection's cache.
    std::string CheckIntegrity();
    bool WalFull() const { return static_cast<long long>(walFrames) * frameBytes >= sqlite::kWalForce; }
    // Writes wait while a forced checkpoint runs, and from kWalHold for the one asked for.
    bool WalHeld() const {
        if (!checkpointer) return false;
        if (checkpointer->Forcing()) return true;
        return static_cast<long long>(walFrames) * frameBytes >= sqlite::kWalHold &&
               checkpointer->ForcedDone() == forcedAtFull && !checkpointer->LastForceFailed();
    }
    void ArmBusy(Clock::duration wait);

    const Row* Find(std::string_view key) const {
        auto it = rows.find(key);
        return it == rows.end() ? nullptr : &it->second;
    }

    void Committed();
    // Keeps walFrames up to date after every commit.
    void WatchWal();
    int WriteOne(const std::string& key, const std::optional<Row>& row);
    // Everything pending in one transaction; all or nothing.
    int Flush();
};

}  // namespace engine
