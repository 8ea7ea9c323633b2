// Latency of one committed write to the SQLite preference store: a 300-byte string under
// one key, as a game saving its record. Prints median and p99 over the committed ones of
// 10,000 writes (each timed on its own) and the maximum over all of them: writes made while
// the store rewinds its WAL wait in memory and are saved with the next. Then runs the Google
// Benchmark figure.
//
//   bench_prefs_write [--dir=FOLDER] [--writes=N] [benchmark flags]
//
// Without --dir the store lives in a fresh folder under the temp folder, removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/desktop/SqlitePrefStore.hpp"

namespace {

namespace fs = std::filesystem;

// The targets only choose between "met" and "MISSED" in the printout; a slow run does not change
// the exit code.
constexpr double kMedianTargetUs = 50;
constexpr double kMaxTargetUs = 4000;

// Set by main before the benchmarks run, since a benchmark function receives nothing but its
// state.
fs::path gDir;

// Pads to 299 characters and adds the closing brace, so the length is 300 whatever i is: for i = 7
// the head takes 20 characters and 279 ones follow.
std::string Value(int i) {
    std::string v = "{\"score\":" + std::to_string(i) + ",\"field\":[";
    v.resize(299, '1');
    return v + "}";
}

// Returns null after printing the reason, so callers must test the result before using it.
std::unique_ptr<engine::SqlitePrefStore> OpenStore(const fs::path& dir) {
    auto opened = engine::SqlitePrefStore::Open(dir / engine::SqlitePrefStore::kFileName);
    if (!opened.store)
        std::fprintf(stderr, "cannot open the store in %s: %s\n", dir.c_str(), opened.why.c_str());
    return std::move(opened.store);
}

bool MeasureWrites(const fs::path& dir, int writes) {
    auto store = OpenStore(dir);
    if (!store) return false;
    std::vector<std::string> values;
    for (int i = 0; i < 64; ++i) values.push_back(Value(i));
    std::vector<double> us;
    us.reserve(writes);
    int waited = 0;
    double max = 0;
    for (int i = 0; i < writes; ++i) {
        const std::string& v = values[i % values.size()];
        auto start = std::chrono::steady_clock::now();
        store->SetString("Game2048", v);
        auto end = std::chrono::steady_clock::now();
        const double took = std::chrono::duration<double, std::micro>(end - start).count();
        max = std::max(max, took);
        if (store->HasPending())
            ++waited;
        else
            us.push_back(took);
    }
    if (us.empty()) {
        std::fprintf(stderr, "no write was committed at once\n");
        return false;
    }
    if (store->GetString("Game2048") != values[(writes - 1) % values.size()]) {
        std::fprintf(stderr, "the last write did not read back\n");
        return false;
    }
    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    const double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    std::printf("prefs_write: %d writes of a 300-byte string to %s, %zu committed at once, %d waited\n",
                writes, store->File().c_str(), us.size(), waited);
    std::printf(
        "median %.1f us   p99 %.1f us   max %.1f us   (targets: median <= %.0f us, max <= %.0f us: %s)\n",
        median, p99, max, kMedianTargetUs, kMaxTargetUs,
        median <= kMedianTargetUs && max <= kMaxTargetUs ? "met" : "MISSED");
    return true;
}

// Frames while another connection holds the write lock: each does one write and one retry of
// the pending ones. None may hold the frame up for long; everything is saved once it is free.
bool MeasureBusyFrames(const fs::path& dir, int frames) {
    // This store has a folder of its own, apart from the one MeasureWrites filled. An error here
    // is not checked, as a folder that cannot be used shows up when the store is opened.
    std::error_code ec;
    fs::create_directories(dir, ec);
    auto store = OpenStore(dir);
    if (!store) return false;
    // Written before the lock is taken, so the store already holds a record when the blocked
    // frames begin.
    store->SetString("Game2048", Value(0));
    sqlite3* other = nullptr;
    sqlite3_open((dir / engine::SqlitePrefStore::kFileName).c_str(), &other);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait until the first statement
    // that needs it, and the frames would meet no lock.
    if (sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "the other connection did not get the lock\n");
        sqlite3_close(other);
        return false;
    }
    std::vector<double> us;
    for (int i = 0; i < frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        store->SetString("Game2048", Value(i));
        store->RetryPending();
        auto end = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // Sleeps for what is left of a 60 Hz frame: after 667 us of work, 16,000 us. If the work
        // took longer, the duration is negative and the sleep returns at once.
        std::this_thread::sleep_for(std::chrono::microseconds(16'667) - (end - start));
    }
    // Gives the lock back without changing the data. It must come before the flush, which could
    // not write while the lock was held.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // This result alone decides what the function returns; frames over the target are only
    // reported.
    const bool saved = store->FlushPending(1.0);
    std::sort(us.begin(), us.end());
    const double max = us.back();
    std::printf("prefs_write: %d frames with a write while another connection held the write lock\n", frames);
    std::printf("median %.1f us   max %.1f us   (target: max <= %.0f us: %s); saved once free: %s\n",
                us[us.size() / 2], max, kMaxTargetUs, max <= kMaxTargetUs ? "met" : "MISSED",
                saved ? "yes" : "NO");
    return saved;
}

// Opens its store in the gbench folder, which main creates first, and writes one unchanging value,
// so only the call itself is in the loop.
void BM_SqliteSetString(benchmark::State& state) {
    auto store = OpenStore(gDir / "gbench");
    if (!store) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const std::string value = Value(7);
    for (auto _ : state) store->SetString("Game2048", value);
}
BENCHMARK(BM_SqliteSetString)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    int writes = 10'000;
    fs::path chosen;
    // Collects the arguments that are not ours for the benchmark library, which expects the
    // program name in front.
    std::vector<char*> rest{argv[0]};
    // The offsets 6 and 9 are the lengths of "--dir=" and "--writes=". Text that is not a number
    // reads as 0 and is raised to 1 write.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--dir="))
            chosen = a.substr(6);
        else if (a.starts_with("--writes="))
            writes = std::max(1, std::atoi(argv[i] + 9));
        else
            rest.push_back(argv[i]);
    }
    // An empty "--dir=" counts as no folder given.
    bool temporary = chosen.empty();
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "numbrick-bench-XXXXXX").string();
        // mkdtemp replaces the Xs inside the string itself, so pattern holds the real folder name
        // afterwards.
        if (!mkdtemp(pattern.data())) return 1;
        chosen = pattern;
    }
    gDir = chosen;
    std::error_code ec;
    fs::create_directories(gDir / "gbench", ec);

    // The busy test runs only if the first measurement succeeded, and the library's benchmarks
    // only if both did.
    bool ok = MeasureWrites(gDir, writes) && MeasureBusyFrames(gDir / "busy", 120);
    if (ok) {
        int n = static_cast<int>(rest.size());
        benchmark::Initialize(&n, rest.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // Deletes only a folder made here, never one the user chose. The stores were local to their
    // functions and are closed by now.
    if (temporary) fs::remove_all(gDir, ec);
    return ok ? 0 : 1;
}
