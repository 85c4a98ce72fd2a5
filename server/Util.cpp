/*
 * Turns bytes into hex, hashes them, draws random strings, checks display names and limits callers
 * by token bucket. The hash and the random string both go through ToHex, and both give an empty
 * string when OpenSSL fails. The limiter's buckets are shared between threads under one mutex and
 * refilled only when a key is looked at, so no timer runs.
 */
#include "server/Util.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cmath>
#include <vector>

namespace mds {

std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr)) return {};
  return ToHex(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string RandomHex(size_t n) {
  std::vector<unsigned char> b(n);
  if (RAND_bytes(b.data(), int(n)) != 1) return {};
  return ToHex(std::string_view(reinterpret_cast<const char*>(b.data()), n));
}

std::optional<std::string> CleanName(const std::string& raw, std::string& why) {
  std::string out;
  for (char c : raw) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c == ' ') {
      // A space is added only after a letter or digit, so "  a  b " is "a b " when the loop ends
      // and "a b" once the last space is dropped.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (letter) {
      out += c;
    } else {
      why = "a name may hold only letters, digits and spaces";
      return std::nullopt;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() < 3 || out.size() > 16) {
    why = "a name needs 3 to 16 letters, digits and spaces";
    return std::nullopt;
  }
  return out;
}

int RateLimiter::Take(const std::string& key) {
  if (rate_ <= 0) return 0;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // Full buckets are forgotten now and then, so the table stays the size of
  // the recent callers.
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      double refill = std::chrono::duration<double>(now - it->second.at).count() * rate_;
      it = it->second.tokens + refill >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  // A key not seen before, or forgotten above, starts with a full bucket.
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.at).count() * rate_);
    b.at = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  // The wait until one whole token is there, rounded up: 0.25 tokens at 0.5 a second gives 0.75 /
  // 0.5 = 1.5, so 2.
  return std::max(1, int(std::ceil((1 - b.tokens) / rate_)));
}

void RateLimiter::Refund(const std::string& key) {
  if (rate_ <= 0) return;
  std::lock_guard lock(mutex_);
  // A forgotten key needs no refund, since its next Take starts full.
  if (auto it = buckets_.find(key); it != buckets_.end()) it->second.tokens = std::min(burst_, it->second.tokens + 1);
}

}  // namespace mds
