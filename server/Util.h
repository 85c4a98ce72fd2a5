#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mds {

// SHA-256 of the bytes, as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);
// `n` bytes from the system's random source, as hex; empty if it failed.
std::string RandomHex(size_t n);
std::string ToHex(std::string_view bytes);

// A display name trimmed, with inner runs of spaces made one; nothing and
// `why` set when it is not 3-16 letters, digits and spaces.
std::optional<std::string> CleanName(const std::string& raw, std::string& why);

// Token buckets by key (a token's hash, an address): `rate` a second, up to
// `burst` at once. Take() answers 0 when allowed, else the seconds to wait.
class RateLimiter {
 public:
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
  int Take(const std::string& key);
  // Gives back the token a Take allowed.
  void Refund(const std::string& key);
  bool enabled() const { return rate_ > 0; }

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  double rate_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace mds
