#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/net/Http.h"

namespace plat {

// What carries requests in this build: a worker thread on the desktop, the
// browser's fetch in the page. `complete` may be called from any thread, at
// most once per id, never inside Submit.
class HttpBackend {
 public:
  using Complete = std::function<void(uint64_t id, HttpResponse response)>;
  virtual ~HttpBackend() = default;
  virtual bool available() const = 0;
  virtual void Submit(uint64_t id, HttpRequest request) = 0;
  virtual void Cancel(uint64_t id) = 0;
  // Drops what is queued, breaks off what is under way and returns without
  // waiting for any server.
  virtual void Stop() = 0;
};

std::unique_ptr<HttpBackend> MakeHttpBackend(HttpBackend::Complete complete);

// Retry-After in seconds (an HTTP date is not used by our server): -1 when absent or not a number.
int ParseRetryAfter(const std::string& value);

}  // namespace plat
