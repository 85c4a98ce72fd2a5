/*
 * Carries requests outside the browser, in one of two forms chosen at build time by
 * MD_HAVE_HTTPLIB. With the library, Submit queues a job, the worker in Work takes it, Exchange
 * performs it while blocking only that thread, and the result goes to the completion callback.
 * Queue, stop flag and the record of the exchange under way are shared between the two threads
 * under one mutex. Without the library, each request is answered at once with an error.
 */
#ifndef __EMSCRIPTEN__
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/net/HttpBackend.h"

#ifdef MD_HAVE_HTTPLIB
#include <httplib.h>
#endif

namespace plat {
namespace {

#ifdef MD_HAVE_HTTPLIB

// One worker thread takes the requests in order. The main thread only ever
// queues, cancels and, at the end, breaks off the exchange under way by
// shutting its socket, so closing the game never waits for a slow server.
class DesktopBackend : public HttpBackend {
 public:
  explicit DesktopBackend(Complete complete) : complete_(std::move(complete)) {
    worker_ = std::thread([this] { Work(); });
  }
  ~DesktopBackend() override { Stop(); }

  bool available() const override { return true; }

  void Submit(uint64_t id, HttpRequest request) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({id, std::move(request)});
    wake_.notify_one();
  }

  // A job still in the queue vanishes without an answer. One under way is broken off, and Work
  // still reports its failure; NetSystem has forgotten the id by then and ignores it.
  void Cancel(uint64_t id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
      if (it->id == id) {
        queue_.erase(it);
        return;
      }
    if (currentId_ == id && current_) current_->stop();
  }

  void Stop() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The destructor calls Stop again after an explicit one; with the worker already joined
      // there is nothing left to do.
      if (stopping_ && !worker_.joinable()) return;
      stopping_ = true;
      queue_.clear();
      if (current_) current_->stop();
      wake_.notify_one();
    }
    // Joined outside the lock, because the worker needs the mutex to see stopping_ and return.
    if (worker_.joinable()) worker_.join();
  }

 private:
  struct Job {
    uint64_t id;
    HttpRequest request;
  };

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping wins over queued work, so no new exchange starts once Stop has been called.
        if (stopping_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      HttpResponse r = Exchange(job);
      bool stopping;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = nullptr;
        currentId_ = 0;
        stopping = stopping_;
      }
      // Called without holding the mutex, as the callback takes a lock of its own. After Stop
      // nothing is reported any more.
      if (!stopping) complete_(job.id, std::move(r));
    }
  }

  HttpResponse Exchange(const Job& job) {
    const HttpRequest& q = job.request;
    HttpResponse r;
    HttpUrl url;
    if (!HttpUrl::Parse(q.url, url, r.error)) return r;
    if (url.scheme != "http") {
      r.error = "this build speaks plain http only: " + q.url;
      return r;
    }
    httplib::Client client(url.host, url.port);
    using namespace std::chrono;
    // The library's read and write timeouts apply to single waits, so a server that trickles bytes
    // could outlast them. This deadline bounds the whole exchange and is checked as data arrives.
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(q.timeoutSeconds));
    // At least 0.05 s, so a zero or negative setting still gives a usable wait. Each timeout is
    // passed as whole seconds plus microseconds: 2.5 becomes 2 and 500000. Connecting gets 5 s at
    // most, even with the default of 10.
    const double wait = std::max(0.05, q.timeoutSeconds);
    const auto us = [](double s) { return time_t(s * 1e6) % 1000000; };
    client.set_connection_timeout(time_t(std::min(wait, 5.0)), us(std::min(wait, 5.0)));
    client.set_read_timeout(time_t(wait), us(wait));
    client.set_write_timeout(time_t(wait), us(wait));
    client.set_keep_alive(false);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Tested under the same lock that publishes the client, so a Stop that came first prevents
      // the exchange. The empty answer returned here is never delivered, since Work sees stopping_
      // too.
      if (stopping_) return r;
      current_ = &client;
      currentId_ = job.id;
    }

    httplib::Request req;
    req.method = q.method;
    req.path = url.path;
    for (const auto& [k, v] : q.headers) req.headers.emplace(k, v);
    // These methods get a content type even with an empty body.
    if (!q.body.empty() || q.method == "POST" || q.method == "PATCH" || q.method == "PUT") {
      req.body = q.body;
      req.headers.emplace("Content-Type", q.contentType.empty() ? "application/octet-stream" : q.contentType);
    }
    bool tooLarge = false, late = false;
    std::string body;
    // Refuses by the announced length before any of the body is read. A missing length passes, and
    // one that is not a number reads as 0 and passes too; the receiver below counts the real
    // bytes.
    req.response_handler = [&](const httplib::Response& head) {
      const std::string length = head.get_header_value("Content-Length");
      if (!length.empty()) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(length.c_str(), &end, 10);
        if (n > q.maxBytes) {
          tooLarge = true;
          return false;
        }
      }
      return true;
    };
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
      // Checked before appending, so body never grows past maxBytes; an answer of exactly maxBytes
      // is accepted.
      if (body.size() + n > q.maxBytes) {
        tooLarge = true;
        return false;
      }
      if (steady_clock::now() > deadline) {
        late = true;
        return false;
      }
      body.append(data, n);
      return true;
    };
    req.progress = [&](uint64_t, uint64_t) {
      if (steady_clock::now() > deadline) {
        late = true;
        return false;
      }
      return true;
    };
    httplib::Response res;
    httplib::Error err = httplib::Error::Success;
    const bool sent = client.send(req, res, err);
    // The flags come before the general failure: a handler that returns false makes send fail as
    // well, and the caller would otherwise read only that the exchange failed.
    if (tooLarge) {
      r.error = "answer too large (over " + std::to_string(q.maxBytes) + " bytes)";
      return r;
    }
    if (late || (!sent && steady_clock::now() > deadline) || err == httplib::Error::ConnectionTimeout) {
      r.error = "timed out";
      return r;
    }
    if (!sent) {
      r.error = err == httplib::Error::Connection ? "no connection to " + url.host + ":" + std::to_string(url.port)
                                                   : "the exchange failed (" + httplib::to_string(err) + ")";
      return r;
    }
    // Any status counts as an answer, a 404 or 500 included; error stays empty and the caller
    // looks at ok().
    r.status = res.status;
    r.body = std::move(body);
    r.contentType = res.get_header_value("Content-Type");
    r.retryAfterSeconds = ParseRetryAfter(res.get_header_value("Retry-After"));
    return r;
  }

  Complete complete_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  httplib::Client* current_ = nullptr;
  uint64_t currentId_ = 0;
};

#else

// A build without the HTTP library: every request is answered, in the next
// step as any answer, with why.
class DesktopBackend : public HttpBackend {
 public:
  explicit DesktopBackend(Complete complete) : complete_(std::move(complete)) {}
  bool available() const override { return false; }
  void Submit(uint64_t id, HttpRequest) override {
    HttpResponse r;
    r.error = "this build has no network client";
    // Runs inside Submit on the caller's thread; NetSystem only stores the answer and hands it
    // over in LateUpdate.
    complete_(id, std::move(r));
  }
  void Cancel(uint64_t) override {}
  void Stop() override {}

 private:
  Complete complete_;
};

#endif

}  // namespace

std::unique_ptr<HttpBackend> MakeHttpBackend(HttpBackend::Complete complete) {
  return std::make_unique<DesktopBackend>(std::move(complete));
}

}  // namespace plat
#endif
