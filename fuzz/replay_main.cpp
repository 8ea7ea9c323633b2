// Runs a fuzz target without libFuzzer: every file named on the command line (folders are
// read file by file), then a fixed-seed stream of generated inputs, random bytes and
// mutations of those files, so a run is the same every time. Exits non-zero when a named
// file or folder is missing; a crash ends the run on its own.
//
//   fuzz_<name> [--runs=N] SEED_FILE_OR_FOLDER...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Pieces that make generated text look like the structured text the targets read.
// clang-format off
constexpr std::string_view kTokens[] = {
    "{", "}", "[", "]", ":", ",", "\"", "null", "true", "false", "{}", "[]",
    "0", "-1", "3.5", "1e400", "-0.0", "2147483647", "2147483648", "-2147483649", "18446744073709551616",
    "\"\\u0000\"", "\"\\ud800\"", "\"x\"", "\xef\xbb\xbf", "\xff",
    "\"score\"", "\"topScore\"", "\"field\"", "\"figures\"", "\"figureRotations\"", "\"currentBrick\"",
    "\"nextBrick\"", "\"x\"", "\"y\"", "\"coins\"", "\"purchasedItems\"", "\"purchaseInProgress\"",
    "\"item\"", "\"value\"", "\"currentGameId\"", "\"currentThemeId\"",
};
// clang-format on

void Run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Generator {
  public:
    explicit Generator(const std::vector<std::string>& seeds) : seeds_(seeds) {}

    std::string Next() {
        if (seeds_.empty() || Pick(4) == 0) return Random();
        std::string s = seeds_[Pick(seeds_.size())];
        for (size_t n = 1 + Pick(4); n > 0; --n) Mutate(s);
        return s;
    }

  private:
    size_t Pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }

    std::string Random() {
        std::string s;
        for (size_t n = Pick(64); n > 0; --n) {
            if (Pick(2))
                s += kTokens[Pick(std::size(kTokens))];
            else
                s += static_cast<char>(Pick(256));
        }
        return s;
    }

    void Mutate(std::string& s) {
        const size_t at = Pick(s.size() + 1);
        switch (Pick(7)) {
            case 0:  // flip a byte
                if (!s.empty()) s[std::min(at, s.size() - 1)] ^= static_cast<char>(1 + Pick(255));
                break;
            case 1:  // insert a byte
                s.insert(at, 1, static_cast<char>(Pick(256)));
                break;
            case 2:  // insert a token
                s.insert(at, kTokens[Pick(std::size(kTokens))]);
                break;
            case 3:  // delete a run
                s.erase(at, Pick(16) + 1);
                break;
            case 4:  // repeat a run
                s.insert(at, s.substr(at, Pick(32) + 1));
                break;
            case 5: {  // splice in a piece of another seed
                const std::string& other = seeds_[Pick(seeds_.size())];
                size_t from = Pick(other.size() + 1);
                s.insert(at, other.substr(from, Pick(64) + 1));
                break;
            }
            case 6:  // nest deeply
                s.insert(at, std::string(1 + Pick(4000), Pick(2) ? '[' : '{'));
                break;
        }
    }

    const std::vector<std::string>& seeds_;
    std::mt19937_64 rng_{0x6e756d62726963ULL};
};

}  // namespace

int main(int argc, char** argv) {
    long runs = 20'000;
    std::vector<fs::path> files;
    int missing = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--runs=")) {
            runs = std::max(0L, std::strtol(argv[i] + 7, nullptr, 10));
            continue;
        }
        fs::path p(a);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> inside;
            for (const auto& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file()) inside.push_back(e.path());
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        } else {
            std::fprintf(stderr, "%s: no such seed file or folder\n", argv[i]);
            ++missing;
        }
    }

    std::vector<std::string> seeds;
    for (const auto& f : files) {
        seeds.push_back(ReadFile(f));
        Run(seeds.back());
    }
    Generator gen(seeds);
    for (long i = 0; i < runs; ++i) Run(gen.Next());
    std::printf("%s: %zu seed inputs and %ld generated inputs ran without a crash\n", argv[0], seeds.size(),
                runs);
    return missing ? 1 : 0;
}
