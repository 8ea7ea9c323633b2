#include "server/Tokens.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace server {
namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 15]);
    }
    return out;
}

constexpr std::size_t kTokenBytes = 32;

void Random(unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the system's random source is not available");
        }
        got += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::int64_t NewSeed() {
    std::uint64_t v = 0;
    Random(reinterpret_cast<unsigned char*>(&v), sizeof v);
    return static_cast<std::int64_t>(v >> 11);
}

std::string NewToken() {
    std::array<unsigned char, kTokenBytes> bytes{};
    Random(bytes.data(), bytes.size());
    return Hex(bytes.data(), bytes.size());
}

std::string HashToken(std::string_view token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return Hex(digest.data(), size);
}

std::optional<std::string> BearerToken(std::string_view header) {
    constexpr std::string_view kScheme = "Bearer ";
    if (header.size() != kScheme.size() + 2 * kTokenBytes || header.substr(0, kScheme.size()) != kScheme)
        return std::nullopt;
    std::string_view token = header.substr(kScheme.size());
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return std::string(token);
}

}  // namespace server
