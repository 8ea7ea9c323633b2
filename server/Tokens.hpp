#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// A player's secret: 256 bits from the system's random source, as 64 lower-case hex digits.
// The server keeps only its SHA-256 hash, so a copy of the database signs no one in.
std::string NewToken();
std::string HashToken(std::string_view token);
// A game's seed dealt by the server: 53 random bits, exact in any JSON reader.
std::int64_t NewSeed();
// The token of an `Authorization: Bearer <token>` header, when it has the shape of one.
std::optional<std::string> BearerToken(std::string_view header);

}  // namespace server
