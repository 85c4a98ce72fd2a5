// The asynchronous HTTP client against servers that answer, dawdle, send
// too much or send garbage: the frame loop steps on regardless and every
// failure comes back as an answer.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/net/Http.h"
#include "platform/time/Time.h"
#include "tests/support/TestApp.h"

namespace {

// A real HTTP server on the loopback address, run on its own thread, with one route for each
// behaviour the tests need. The /slow route works as a gate: held() tells that a request has
// arrived, Release lets it go on, and answered() tells that it got past the wait.
class Server {
 public:
  Server() {
    http_.Get("/ok", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content("hello " + q.get_header_value("Authorization"), "text/plain");
    });
    // The body and content type are sent back, so the test sees what the client really sent; 201
    // and Retry-After check that the status and that header reach the response.
    http_.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
      r.status = 201;
      r.set_header("Retry-After", "7");
      r.set_content(q.body, q.get_header_value("Content-Type").c_str());
    });
    http_.Get("/slow", [this](const httplib::Request&, httplib::Response& r) {
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      // The wait gives up the mutex, so the test can call held() or Release() meanwhile. If
      // released_ is already set it returns at once, and the ten seconds keep a failed test from
      // blocking for good.
      release_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      answered_ = true;
      r.set_content("late", "text/plain");
    });
    http_.Get("/big", [](const httplib::Request&, httplib::Response& r) {
      // 5 MiB sent with a known length, well over the 1 MiB the refusal test allows.
      r.set_content(std::string(5 << 20, 'x'), "application/octet-stream");
    });
    http_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& r) {
      // Here no total length is announced, so the client can notice the excess only as the data
      // arrives. Blocks of 64 KiB are sent until the offset has passed 4 MiB.
      r.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        std::string block(64 << 10, 'y');
        sink.write(block.data(), block.size());
        if (offset > (4u << 20)) sink.done();
        return true;
      });
    });
    // The system picks a free port, so servers in different tests or processes do not collide;
    // url() builds addresses from it.
    port_ = http_.bind_to_any_port("127.0.0.1");
    // The constructor then waits until the server is running, so that a test's first request and
    // the destructor's stop() both find it listening.
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    // A handler still waiting in /slow would keep the listening thread from finishing, so the gate
    // is opened before the stop and the join.
    Release();
    http_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    release_.notify_all();
  }
  // Closes the gate for the next request. held_ and answered_ keep their values, so after an
  // earlier /slow request they tell nothing about a new one.
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = false;
  }
  bool held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  bool answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
  }

 private:
  httplib::Server http_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable release_;
  // These flags are shared between the server's threads and the test's, and are read and written
  // under mutex_.
  bool held_ = false, released_ = false, answered_ = false;
};

// A port that accepts and answers with bytes that are no HTTP.
class GarbageServer {
 public:
  // The port is left at zero, so bind picks a free one and getsockname reads it back for url().
  GarbageServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] {
      // One connection is served and then the thread ends. The request is read first, so the junk
      // arrives as the reply to it.
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      (void)!::read(c, buf, sizeof buf);
      const char junk[] = "\x16\x03\x01 this is no answer\r\n\r\n\xff\xfe";
      (void)!::write(c, junk, sizeof junk);
      ::close(c);
    });
  }
  // If no client ever came, the thread is still blocked in accept; shutting the socket down wakes
  // it with an error, and the join can finish.
  ~GarbageServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/health"; }

 private:
  int fd_ = -1, port_ = 0;
  std::thread thread_;
};

// Steps the app until the answer came (the worker needs real time), at most ~10 s.
std::optional<plat::HttpResponse> StepUntil(plat::App& app, std::optional<plat::HttpResponse>& got) {
  // The answer is written into got by the callback from Send, while the app steps. 10000 rounds
  // with a pause of 1 ms give the ten seconds. On a timeout got stays empty and the caller's
  // ASSERT fails.
  for (int i = 0; i < 10000 && !got; ++i) {
    app.Step();
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

// The callback keeps a reference to got, so got must outlive the request. The request is taken by
// value, which lets a test change its own copy and send it again.
uint64_t Send(plat::HttpRequest q, std::optional<plat::HttpResponse>& got) {
  return plat::Http::Send(std::move(q), [&got](const plat::HttpResponse& r) { got = r; });
}

TEST(Http, AnswersComeInALaterStep) {
  Server server;
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  ASSERT_TRUE(plat::Http::Available());
  std::optional<plat::HttpResponse> got;
  plat::HttpRequest q;
  q.url = server.url("/ok");
  q.headers = {{"Authorization", "Bearer abc"}};
  ASSERT_NE(Send(q, got), 0u);
  EXPECT_FALSE(got) << "an answer never comes inside Send";
  ASSERT_TRUE(StepUntil(*app, got));
  EXPECT_TRUE(got->ok()) << got->error;
  EXPECT_EQ(got->body, "hello Bearer abc");
  EXPECT_EQ(plat::Http::Pending(), 0u);

  // Without the reset StepUntil would return at once with the previous answer.
  got.reset();
  plat::HttpRequest post;
  post.method = "POST";
  post.url = server.url("/echo");
  post.body = R"({"a": 1})";
  post.contentType = "application/json";
  Send(post, got);
  ASSERT_TRUE(StepUntil(*app, got));
  EXPECT_EQ(got->status, 201);
  EXPECT_EQ(got->body, post.body);
  EXPECT_EQ(got->contentType, "application/json");
  EXPECT_EQ(got->retryAfterSeconds, 7);
}

TEST(Http, ASlowServerNeverHoldsAStep) {
  Server server;
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  std::optional<plat::HttpResponse> got;
  plat::HttpRequest q;
  q.url = server.url("/slow");
  // Longer than the server's ten-second hold, so the client's own limit cannot end the request
  // during the steps below.
  q.timeoutSeconds = 30;
  Send(q, got);
  while (!server.held()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Ten seconds of the game's clock go by while the server holds its answer.
  const uint64_t first = plat::Time::frameCount();
  // The steps run without pauses and take far less real time than the game time they count. A step
  // that waited for the response would let the server answer first, and answered() would show it.
  for (int i = 0; i < 600; ++i) app->Step();
  EXPECT_EQ(plat::Time::frameCount() - first, 600u);
  EXPECT_FALSE(server.answered()) << "the steps waited for the server";
  EXPECT_FALSE(got);
  EXPECT_EQ(plat::Http::Pending(), 1u);
  server.Release();
  ASSERT_TRUE(StepUntil(*app, got));
  EXPECT_EQ(got->body, "late");

  // Past its own time limit a request is answered "timed out".
  got.reset();
  // Release left the gate open; unless it is closed again, /slow would answer at once and the 0.3
  // second limit would not be reached.
  server.Hold();
  q.timeoutSeconds = 0.3;
  Send(q, got);
  ASSERT_TRUE(StepUntil(*app, got));
  EXPECT_FALSE(got->answered());
  EXPECT_EQ(got->error, "timed out");
}

TEST(Http, ClosingTheGameDoesNotWaitForTheServer) {
  Server server;
  // Declared outside the block so that the callback's reference stays valid until the app, and the
  // request with it, is gone.
  std::optional<plat::HttpResponse> got;
  {
    auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
    plat::HttpRequest q;
    q.url = server.url("/slow");
    q.timeoutSeconds = 30;
    Send(q, got);
    while (!server.held()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The app is gone while the server still holds the answer: nobody waited for it.
  EXPECT_FALSE(server.answered());
  EXPECT_FALSE(got);
  EXPECT_EQ(plat::Http::Send({}, [](const plat::HttpResponse&) {}), 0u) << "no game, no request";
}

TEST(Http, RefusesWhatIsNoAnswer) {
  Server server;
  GarbageServer garbage;
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  struct Case {
    std::string url, error;
  } cases[] = {
      {server.url("/big"), "answer too large"},
      {server.url("/big-chunked"), "answer too large"},
      {garbage.url(), ""},
      {"http://127.0.0.1:1/v1/health", "no connection"},
      {"ftp://example.org/", "only http"},
      {"http://127.0.0.1:99999/", "not a port"},
      {"nothing at all", "not an address"},
  };
  // Failures of every kind in the table take the normal route: even an address that cannot be
  // used, such as port 99999 where 65535 is the highest, is answered through the callback during a
  // step, with an empty body and a reason in error.
  for (const Case& c : cases) {
    std::optional<plat::HttpResponse> got;
    plat::HttpRequest q;
    q.url = c.url;
    q.maxBytes = 1 << 20;
    Send(q, got);
    ASSERT_TRUE(StepUntil(*app, got)) << c.url;
    EXPECT_FALSE(got->answered()) << c.url << " answered " << got->status;
    EXPECT_TRUE(got->body.empty()) << c.url;
    EXPECT_NE(got->error.find(c.error), std::string::npos) << c.url << ": " << got->error;
  }
}

TEST(Http, ACancelledRequestIsNeverAnswered) {
  Server server;
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  std::optional<plat::HttpResponse> cancelled, after;
  plat::HttpRequest q;
  q.url = server.url("/ok");
  // Cancelled by the id Send returned, before any step could deliver an answer.
  plat::Http::Cancel(Send(q, cancelled));
  // The second request shows when enough time has passed: it goes to the same route, so once it is
  // answered the first would most likely have been too. Twenty more steps give a late answer its
  // chance to appear.
  Send(q, after);
  ASSERT_TRUE(StepUntil(*app, after));
  for (int i = 0; i < 20; ++i) app->Step();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(plat::Http::Pending(), 0u);
}

}  // namespace
