// The long soak: every game played by its seeded bot for 10,000 turns (by default) through
// the real scene, the invariants checked after every turn and the store read back from disk
// every 1,000. Prints turns, time, peak memory and findings; exits 1 on a finding or, with
// --memory-limit P, when the peak RSS at the end exceeds that after 1,000 turns by over P %.
//   bench_soak [--turns N] [--seed S] [--memory-limit P]
#include "tools/soak/Soak.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The kernel gives these figures in pages, the second being the resident ones: with 4,096-byte
// pages, 1,000 pages are 4,000 KB. If the file cannot be read, the result is 0.
long RssKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The kernel's high-water mark lags behind the resident size; the larger of the two.
long PeakRssKb() {
    // Static, so the highest sample survives between calls and the result never goes down. A peak
    // between two calls is seen only through getrusage.
    static long sampled = 0;
    sampled = std::max(sampled, RssKb());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return std::max(sampled, static_cast<long>(u.ru_maxrss));
}

}  // namespace

int main(int argc, char** argv) {
    tools::soak::Options o;
    o.turnsPerGame = 10000;
    double memoryLimit = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--turns")
            o.turnsPerGame = std::atol(argv[i + 1]);
        else if (a == "--seed")
            o.seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--memory-limit")
            memoryLimit = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: bench_soak [--turns N] [--seed S] [--memory-limit PERCENT]\n");
            return 2;
        }
    }
    char pattern[] = "/tmp/numbrick-soak-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const std::filesystem::path dir = pattern;

    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long peakAt1000 = 0, rssAt1000 = 0;
    o.progress = [&](long turns) {
        PeakRssKb();
        if (turns == 1000) peakAt1000 = PeakRssKb(), rssAt1000 = RssKb();
        if (turns % 5000 == 0)
            std::printf("  %ld turns, %.1f s, RSS %ld KB, peak %ld KB\n", turns, seconds(), RssKb(),
                        PeakRssKb());
        std::fflush(stdout);
    };
    std::printf("soak: seed %llu, %ld turns per game\n", static_cast<unsigned long long>(o.seed),
                o.turnsPerGame);
    const tools::soak::Report r = tools::soak::Run(dir, o);
    const double took = seconds();
    const long peak = PeakRssKb(), rss = RssKb();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    long total = 0;
    for (const auto& [id, n] : r.turns) {
        std::printf("  %-8s %6ld turns, %4ld games (%ld fresh boards as the bot found no move)\n", id.c_str(),
                    n, r.games.count(id) ? r.games.at(id) + 1 : 1, r.noMove.count(id) ? r.noMove.at(id) : 0);
        total += n;
    }
    for (const auto& id : r.unplayed) std::printf("  %-8s not played: no bot\n", id.c_str());
    std::printf("turns %ld, time %.1f s (%.2f ms a turn), purchases %ld, store reopened %ld times\n", total,
                took, total ? took * 1000 / static_cast<double>(total) : 0.0, r.purchases, r.reopened);
    const tools::soak::Counts& c = r.counts;
    std::printf("games bought %ld with coins, %ld by video, %ld by the purchase shortcut (no video played)\n",
                c.gamesByCoins, c.gamesByVideo, c.gamesByKey);
    std::printf(
        "rewarded videos %ld watched to the end, %ld closed early (%ld by the second network), %ld for "
        "coins\n",
        c.videosWatched, c.videosClosedEarly, c.fallbackVideos, c.coinVideos);
    std::printf(
        "themes tried on %ld, bought %ld with coins, %ld by video; quit %ld times under a video, %ld "
        "in the theme panel\n",
        c.tryOns, c.themesByCoins, c.themesByVideo, c.quitInVideo, c.quitInPanel);
    std::printf(
        "peak RSS after 1,000 turns %ld KB, at the end %ld KB (%+.1f %%); RSS %ld KB then, %ld KB now\n",
        peakAt1000, peak,
        peakAt1000 ? 100.0 * static_cast<double>(peak - peakAt1000) / static_cast<double>(peakAt1000) : 0.0,
        rssAt1000, rss);
    std::printf("findings %zu%s\n", r.findings.size() + static_cast<size_t>(r.findingsDropped),
                r.findingsDropped ? " (repeats not shown)" : "");
    for (const auto& f : r.findings)
        std::printf("  %s turn %ld: %s\n", f.game.c_str(), f.turn, f.what.c_str());
    bool ok = r.findings.empty();
    if (memoryLimit >= 0 && peakAt1000 > 0 &&
        static_cast<double>(peak) > static_cast<double>(peakAt1000) * (1 + memoryLimit / 100)) {
        std::printf("memory: the peak grew by more than %.0f %%\n", memoryLimit);
        ok = false;
    }
    return ok ? 0 : 1;
}
