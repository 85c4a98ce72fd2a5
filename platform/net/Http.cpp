/*
 * Splits http and https addresses into parts and carries requests from game code to a backend and
 * their answers back. Http's static functions forward to the running NetSystem, which files the
 * callback under a fresh id and submits the request. The backend's answer, possibly from another
 * thread, lands in a list guarded by a mutex; LateUpdate takes that list on the main thread, pairs
 * answers with callbacks by id and calls them. An id with no callback left was cancelled, so its
 * answer is dropped.
 */
#include "platform/net/Http.h"

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Log.h"
#include "platform/net/HttpBackend.h"

namespace plat {

// Works left to right, cutting at "://", then at the first slash, then at the port colon. On
// false, error says why and out holds only what was read up to that point.
bool HttpUrl::Parse(const std::string& url, HttpUrl& out, std::string& error) {
  out = HttpUrl{};
  const size_t colon = url.find("://");
  if (colon == std::string::npos) {
    error = "not an address (http://host:port/...): " + url;
    return false;
  }
  out.scheme = url.substr(0, colon);
  // The cast matters: tolower is undefined for a negative char, which a byte above 0x7f is where
  // char is signed.
  for (char& c : out.scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (out.scheme != "http" && out.scheme != "https") {
    error = "only http:// and https:// addresses are served: " + url;
    return false;
  }
  const size_t hostStart = colon + 3;
  const size_t slash = url.find('/', hostStart);
  std::string hostPort = url.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
  out.path = slash == std::string::npos ? "/" : url.substr(slash);
  out.port = out.scheme == "https" ? 443 : 80;
  if (hostPort.find('@') != std::string::npos) {
    error = "an address with a user name is not used: " + url;
    return false;
  }
  // [v6]:port or host:port
  size_t portColon = std::string::npos;
  // The brackets keep the address's own colons apart from the port's: "[::1]:8080" has its closing
  // bracket at 4, giving host "::1" and the port colon at 5.
  if (!hostPort.empty() && hostPort[0] == '[') {
    const size_t close = hostPort.find(']');
    if (close == std::string::npos) {
      error = "a broken address: " + url;
      return false;
    }
    out.host = hostPort.substr(1, close - 1);
    if (close + 1 < hostPort.size()) {
      if (hostPort[close + 1] != ':') {
        error = "a broken address: " + url;
        return false;
      }
      portColon = close + 1;
    }
  } else {
    portColon = hostPort.rfind(':');
    out.host = hostPort.substr(0, portColon);
  }
  if (portColon != std::string::npos) {
    const std::string p = hostPort.substr(portColon + 1);
    int port = 0;
    // Testing port before each multiplication keeps it from overflowing: "700000" has reached
    // 70000 when the sixth digit comes, and stops there. "70000" gets through the loop and is
    // refused by the range check below.
    for (char c : p) {
      if (!std::isdigit(static_cast<unsigned char>(c)) || port > 65535) {
        port = -1;
        break;
      }
      port = port * 10 + (c - '0');
    }
    if (p.empty() || port <= 0 || port > 65535) {
      error = "not a port number in " + url;
      return false;
    }
    out.port = port;
  }
  if (out.host.empty()) {
    error = "no host in " + url;
    return false;
  }
  for (char c : out.path)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      error = "a space or control character in " + url;
      return false;
    }
  return true;
}

// At most six digits, so the largest result, 999999, fits an int without an overflow check. A
// sign, a space or a date gives -1.
int ParseRetryAfter(const std::string& value) {
  if (value.empty() || value.size() > 6) return -1;
  int n = 0;
  for (char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

namespace {

// Delivers answers in the step's late phase. One per App; requests made with
// no App running are refused.
class NetSystem : public EngineSystem {
 public:
  void Start(Engine&) override {
    // Runs on whatever thread the backend answers from, so it touches nothing but done_, under the
    // mutex.
    backend_ = MakeHttpBackend([this](uint64_t id, HttpResponse r) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.emplace_back(id, std::move(r));
    });
    current_ = this;
  }

  void LateUpdate(Engine&, float) override {
    std::vector<std::pair<uint64_t, HttpResponse>> done;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (done_.empty()) return;
      // Taking the whole list lets the callbacks run without the mutex. A request sent from a
      // callback is answered into done_, not into this batch, so its own callback waits for a
      // later step.
      done.swap(done_);
    }
    for (auto& [id, response] : done) {
      auto it = waiting_.find(id);
      if (it == waiting_.end()) continue;  // cancelled
      // Moved out and erased before the call, so the callback may send or cancel freely and
      // Pending no longer counts it.
      Http::Done call = std::move(it->second);
      waiting_.erase(it);
      if (call) call(response);
    }
  }

  void Shutdown(Engine&) override {
    // Cleared first, so Http::Send refuses from here on; callbacks still waiting are dropped
    // uncalled.
    if (current_ == this) current_ = nullptr;
    if (backend_) backend_->Stop();
    backend_.reset();
    waiting_.clear();
  }

  uint64_t Send(HttpRequest request, Http::Done done) {
    // Counts from 1, which leaves 0 free to mean "not sent".
    const uint64_t id = ++lastId_;
    waiting_.emplace(id, std::move(done));
    backend_->Submit(id, std::move(request));
    return id;
  }

  void Cancel(uint64_t id) {
    if (waiting_.erase(id) && backend_) backend_->Cancel(id);
  }

  size_t pending() const { return waiting_.size(); }
  bool available() const { return backend_ && backend_->available(); }

  static NetSystem* current_;

 private:
  std::unique_ptr<HttpBackend> backend_;
  std::map<uint64_t, Http::Done> waiting_;  // main thread only
  std::mutex mutex_;
  std::vector<std::pair<uint64_t, HttpResponse>> done_;  // filled by the backend
  uint64_t lastId_ = 0;
};

NetSystem* NetSystem::current_ = nullptr;

}  // namespace

PLAT_SYSTEM(NetSystem, SystemOrder::Net);

uint64_t Http::Send(HttpRequest request, Done done) {
  if (!NetSystem::current_) {
    Log::Write("A request to " + request.url + " was made with no game running; not sent");
    return 0;
  }
  return NetSystem::current_->Send(std::move(request), std::move(done));
}

void Http::Cancel(uint64_t id) {
  if (NetSystem::current_) NetSystem::current_->Cancel(id);
}

size_t Http::Pending() { return NetSystem::current_ ? NetSystem::current_->pending() : 0; }

bool Http::Available() { return NetSystem::current_ && NetSystem::current_->available(); }

}  // namespace plat
