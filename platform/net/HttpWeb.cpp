/*
 * Carries requests in the browser through Emscripten's fetch. Submit builds a Job that owns the
 * request's text and header pointers and keeps it in jobs_ under its id; the fetch carries a
 * pointer to that job. Done turns the finished fetch into an HttpResponse, releases both and
 * passes the answer on.
 */
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>
#include <map>

#include "platform/net/HttpBackend.h"

namespace plat {
namespace {

// The browser's fetch: it runs beside the page's main loop and calls back
// on the main thread between frames, where the answer is queued for the next
// step like the desktop's.
class WebBackend : public HttpBackend {
 public:
  explicit WebBackend(Complete complete) : complete_(std::move(complete)) {}
  ~WebBackend() override { Stop(); }

  bool available() const override { return true; }

  void Submit(uint64_t id, HttpRequest q) override {
    auto job = std::make_unique<Job>();
    job->owner = this;
    job->id = id;
    job->request = std::move(q);
    Job& j = *job;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // Copies one byte less than the field holds: strncpy adds no terminator to a text that fills
    // it, and the last byte is still zero from the init call.
    std::strncpy(attr.requestMethod, j.request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = (unsigned long)(j.request.timeoutSeconds * 1000);
    for (auto& [k, v] : j.request.headers) {
      j.headerText.push_back(k);
      j.headerText.push_back(v);
    }
    if (!j.request.body.empty() || j.request.method != "GET") {
      j.headerText.push_back("Content-Type");
      j.headerText.push_back(j.request.contentType.empty() ? "application/octet-stream" : j.request.contentType);
      attr.requestData = j.request.body.data();
      attr.requestDataSize = j.request.body.size();
    }
    // Pointers are taken only once headerText is complete, since a push_back that reallocates
    // would leave earlier ones dangling. Names and values alternate, and a null ends the list.
    for (auto& s : j.headerText) j.headers.push_back(s.c_str());
    j.headers.push_back(nullptr);
    attr.requestHeaders = j.headers.data();
    attr.userData = &j;
    attr.onsuccess = &WebBackend::Done;
    attr.onerror = &WebBackend::Done;
    // Moving the unique_ptr leaves the Job where it is, so j and userData still point to it.
    jobs_[id] = std::move(job);
    j.fetch = emscripten_fetch(&attr, j.request.url.c_str());
  }

  void Cancel(uint64_t id) override {
    auto it = jobs_.find(id);
    if (it == jobs_.end()) return;
    if (it->second->fetch) emscripten_fetch_close(it->second->fetch);
    jobs_.erase(it);
  }

  void Stop() override {
    for (auto& [id, job] : jobs_)
      if (job->fetch) emscripten_fetch_close(job->fetch);
    jobs_.clear();
  }

 private:
  struct Job {
    WebBackend* owner = nullptr;
    uint64_t id = 0;
    HttpRequest request;
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
    emscripten_fetch_t* fetch = nullptr;
  };

  static void Done(emscripten_fetch_t* f) {
    Job* j = static_cast<Job*>(f->userData);
    HttpResponse r;
    // Status 0 means no HTTP answer arrived. A 404 also comes through onerror, but with its
    // status, so it is passed on as an answer; hence one handler for both outcomes.
    if (f->status == 0) {
      r.error = "no answer from the server";
    } else if (f->numBytes > j->request.maxBytes) {
      r.error = "answer too large (over " + std::to_string(j->request.maxBytes) + " bytes)";
    } else {
      r.status = f->status;
      r.body.assign(f->data, size_t(f->numBytes));
    }
    // Copied out first because erasing the entry destroys the job. The body was copied above for
    // the same reason: closing the fetch frees its data.
    WebBackend* owner = j->owner;
    const uint64_t id = j->id;
    emscripten_fetch_close(f);
    owner->jobs_.erase(id);
    owner->complete_(id, std::move(r));
  }

  Complete complete_;
  std::map<uint64_t, std::unique_ptr<Job>> jobs_;
};

}  // namespace

std::unique_ptr<HttpBackend> MakeHttpBackend(HttpBackend::Complete complete) {
  return std::make_unique<WebBackend>(std::move(complete));
}

}  // namespace plat
#endif
