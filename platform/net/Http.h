#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// One small asynchronous HTTP client. A request is handed over and the call
// returns at once; its answer comes back as an event in a later step, on the
// main thread, in the step's late phase (NetSystem). Nothing here ever waits
// for the network: a server that is down, slow or sends garbage costs the
// frame loop nothing, and every failure is an answer like any other (status
// 0 and `error` saying why). On the desktop the requests go out one after
// another on a worker thread (cpp-httplib); in the page through the
// browser's fetch.
struct HttpRequest {
  std::string method = "GET";
  std::string url;  // http://host[:port]/path?query; a path alone goes to the page's own origin in a browser
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType;  // with a body
  // The whole exchange, connecting included; past it the answer is "timed out".
  double timeoutSeconds = 10;
  // An answer body past this is refused ("answer too large"), never kept whole.
  size_t maxBytes = size_t(1) << 20;
};

struct HttpResponse {
  int status = 0;       // 0: no answer (see error)
  std::string error;    // empty when the server answered
  std::string body;
  std::string contentType;
  int retryAfterSeconds = -1;  // from Retry-After, when given in seconds
  bool answered() const { return error.empty() && status > 0; }
  bool ok() const { return answered() && status >= 200 && status < 300; }
};

class Http {
 public:
  using Done = std::function<void(const HttpResponse&)>;
  // Queues a request; `done` is called once, in a later step (never inside
  // this call). Returns the request's id, 0 when no running game can take it
  // (then `done` is never called).
  static uint64_t Send(HttpRequest request, Done done);
  // `done` of that request will not be called; an exchange under way is
  // dropped where the backend allows.
  static void Cancel(uint64_t id);
  // Requests sent whose `done` has not been called yet.
  static size_t Pending();
  // Whether requests can be made at all in this build.
  static bool Available();
};

// Parts of an http:// address: host, port and the path with its query.
struct HttpUrl {
  std::string scheme, host, path;
  int port = 0;
  static bool Parse(const std::string& url, HttpUrl& out, std::string& error);
};

}  // namespace plat
