#include "engine/net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/dispatcher.hpp"

namespace engine {

const char* to_string(HttpResult result) {
  switch (result) {
    case HttpResult::Success: return "Success";
    case HttpResult::ConnectionError: return "ConnectionError";
    case HttpResult::ProtocolError: return "ProtocolError";
    case HttpResult::DataProcessingError: return "DataProcessingError";
  }
  return "ConnectionError";
}

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Transfers that failed because the bytes could not be handled are data faults; everything
// else that stops a transfer (names, sockets, TLS, time-outs, dropped links) is the connection.
HttpResult kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OK: return HttpResult::Success;
    case CURLE_HTTP_RETURNED_ERROR: return HttpResult::ProtocolError;
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_ABORTED_BY_CALLBACK: return HttpResult::DataProcessingError;
    default: return HttpResult::ConnectionError;
  }
}

bool header_safe(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// "scheme://host:port" of an address, lower case, the port always written; a relative address
// is read against base. Empty when it does not read as a web address.
std::string origin_of(const char* url, const char* base = nullptr) {
  CURLU* u = curl_url();
  if (!u) return {};
  std::string origin;
  const bool read = base ? curl_url_set(u, CURLUPART_URL, base, CURLU_GUESS_SCHEME) == CURLUE_OK &&
                               curl_url_set(u, CURLUPART_URL, url, CURLU_URLENCODE) == CURLUE_OK
                         : curl_url_set(u, CURLUPART_URL, url, CURLU_GUESS_SCHEME) == CURLUE_OK;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (read && curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = std::string(scheme) + "://" + host + ":" + port;
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  return origin;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return {};
}

namespace {

struct Transfer {
  HttpRequest request;
  HttpClient::WorkerParse parse;
  HttpClient::Callback callback;
  HttpResponse response;
  std::string status_line;
  // Where the request was sent first; redirects may only stay there.
  std::string origin;
  // The address of a redirect that was refused, which ended the transfer.
  std::string refused_redirect;
  // The answer passed max_body_bytes, by its Content-Length or as it streamed in.
  bool too_large = false;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (header_list) curl_slist_free_all(header_list);
    if (easy) curl_easy_cleanup(easy);
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    if (n > t->request.max_body_bytes - std::min(t->response.body.size(), t->request.max_body_bytes)) {
      t->too_large = true;
      return 0;  // anything short of n stops the transfer
    }
    t->response.body.append(data, n);
    return n;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new answer (after a redirect or a 100 Continue): only the last one's headers count.
      t->response.headers.clear();
      t->status_line = std::string(trim(line));
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view name = trim(line.substr(0, colon));
      std::string_view value = trim(line.substr(colon + 1));
      if (iequals(name, "Location") && t->redirects() && !t->same_origin(std::string(value))) return 0;
      // A body declared too large is refused before any of it arrives.
      if (iequals(name, "Content-Length") && t->has_body() && t->declared_too_large(value)) {
        t->too_large = true;
        return 0;
      }
      t->response.headers.emplace_back(std::string(name), std::string(value));
    }
    return size * count;
  }

  // An answer whose Content-Length is its body's: not a redirect (never kept), not a HEAD or
  // a 304 (which declare the size of a body they do not carry).
  bool has_body() const {
    if (request.method == "HEAD" || redirects()) return false;
    const auto space = status_line.find(' ');
    return space == std::string::npos || status_line.compare(space + 1, 3, "304") != 0;
  }

  bool declared_too_large(std::string_view value) const {
    std::uint64_t length = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return false;
      if (length > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return true;
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length > request.max_body_bytes;
  }

  // A 3xx answer other than 304, which libcurl follows when it names a Location.
  bool redirects() const {
    const auto space = status_line.find(' ');
    if (space == std::string::npos || space + 4 > status_line.size()) return false;
    const std::string_view code = std::string_view(status_line).substr(space + 1, 3);
    return code[0] == '3' && code != "304";
  }

  // The request's headers (the session token among them) go along on a followed redirect, so
  // one that leaves the scheme, host and port the request was sent to is refused.
  bool same_origin(const std::string& location) {
    char* current = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
    const std::string target = origin_of(location.c_str(), current ? current : request.url.c_str());
    if (!origin.empty() && target == origin) return true;
    refused_redirect = location;
    return false;
  }
};

}  // namespace

struct HttpClient::Impl {
  HttpClientOptions options;
  CURLM* multi = nullptr;
  std::thread worker;
  // Shared with every queued main-thread hand-over, which checks it before calling back.
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

  mutable std::mutex lock;
  std::deque<std::unique_ptr<Transfer>> incoming;
  bool stopping = false;
  std::atomic<std::size_t> in_flight{0};

  void run();
  void start(std::unique_ptr<Transfer> t, std::vector<std::unique_ptr<Transfer>>& active);
  void finish(Transfer& t, CURLcode code);
  void hand_over(std::unique_ptr<Transfer> t);
};

void HttpClient::Impl::start(std::unique_ptr<Transfer> t, std::vector<std::unique_ptr<Transfer>>& active) {
  // A line break in a name or value would let the caller's data write extra headers.
  for (const auto& [name, value] : t->request.headers) {
    if (name.empty() || !header_safe(name) || !header_safe(value) || name.find(':') != std::string::npos) {
      t->response.result = HttpResult::DataProcessingError;
      t->response.error = "invalid request header: " + name;
      hand_over(std::move(t));
      return;
    }
  }
  CURL* e = t->easy = curl_easy_init();
  if (!e) {
    t->response.result = HttpResult::DataProcessingError;
    t->response.error = "could not create a transfer";
    hand_over(std::move(t));
    return;
  }
  const HttpRequest& r = t->request;
  t->origin = origin_of(r.url.c_str());
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  // Only the web: an address handed over by a peer must not read local files or reach other
  // protocols, through redirects neither.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.ca_file.c_str());
  if (!options.ca_path.empty()) {
    curl_easy_setopt(e, CURLOPT_CAPATH, options.ca_path.c_str());
    // The folder alone is enough; loading the bundle file too costs ~100 ms per connection.
    if (options.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  }
  curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(std::max(0, r.timeout_seconds)));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());

  if (r.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (r.method == "POST" || !r.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    }
  }

  for (const auto& [name, value] : r.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t->header_list = curl_slist_append(t->header_list, line.c_str());
  }
  // No "100 Continue" round trip before a large body.
  if (!r.body.empty()) t->header_list = curl_slist_append(t->header_list, "Expect:");
  if (t->header_list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list);

  if (curl_multi_add_handle(multi, e) != CURLM_OK) {
    t->response.result = HttpResult::DataProcessingError;
    t->response.error = "could not start the transfer";
    hand_over(std::move(t));
    return;
  }
  active.push_back(std::move(t));
}

void HttpClient::Impl::finish(Transfer& t, CURLcode code) {
  HttpResponse& resp = t.response;
  resp.curl_code = static_cast<int>(code);
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  resp.status = status;
  if (!t.refused_redirect.empty()) {
    // Refused before it was followed: nothing was sent to the other address.
    resp.result = HttpResult::ProtocolError;
    resp.error = "redirect to another server refused: " + t.refused_redirect;
    return;
  }
  if (t.too_large) {
    resp.result = HttpResult::DataProcessingError;
    resp.error = "answer larger than the " + std::to_string(t.request.max_body_bytes) + " bytes allowed";
    std::string().swap(resp.body);
    return;
  }
  if (code != CURLE_OK) {
    resp.result = kind_of(code);
    resp.error = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
    return;
  }
  if (status >= 400) {
    resp.result = HttpResult::ProtocolError;
    resp.error = t.status_line.empty() ? "HTTP " + std::to_string(status) : t.status_line;
  } else {
    resp.result = HttpResult::Success;
  }
  if (!t.parse) return;
  try {
    resp.parsed = t.parse(resp);
  } catch (const std::exception& ex) {
    if (resp.result == HttpResult::Success) {
      resp.result = HttpResult::DataProcessingError;
      resp.error = ex.what();
    }
  } catch (...) {
    if (resp.result == HttpResult::Success) {
      resp.result = HttpResult::DataProcessingError;
      resp.error = "the body could not be parsed";
    }
  }
}

void HttpClient::Impl::hand_over(std::unique_ptr<Transfer> t) {
  // The dispatcher wants a copyable action; share the finished transfer's parts instead.
  auto callback = std::make_shared<Callback>(std::move(t->callback));
  auto response = std::make_shared<HttpResponse>(std::move(t->response));
  t.reset();
  Dispatcher::RunOnMainThread([token = alive, callback, response, this] {
    if (!token->load()) return;
    in_flight.fetch_sub(1);
    if (*callback) (*callback)(std::move(*response));
  });
}

void HttpClient::Impl::run() {
  std::vector<std::unique_ptr<Transfer>> active;
  for (;;) {
    std::deque<std::unique_ptr<Transfer>> fresh;
    {
      std::lock_guard guard(lock);
      if (stopping) break;
      fresh.swap(incoming);
    }
    for (auto& t : fresh) start(std::move(t), active);

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      CURLcode code = msg->data.result;
      auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->easy == easy; });
      curl_multi_remove_handle(multi, easy);
      if (it == active.end()) continue;
      std::unique_ptr<Transfer> t = std::move(*it);
      active.erase(it);
      finish(*t, code);
      hand_over(std::move(t));
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& t : active) curl_multi_remove_handle(multi, t->easy);
  active.clear();
}

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_unique<Impl>()) {
  global_init();
  impl_->options = std::move(options);
  impl_->multi = curl_multi_init();
  curl_multi_setopt(impl_->multi, CURLMOPT_MAXCONNECTS, std::max(1L, impl_->options.max_idle_connections));
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

HttpClient::~HttpClient() {
  impl_->alive->store(false);
  {
    std::lock_guard guard(impl_->lock);
    impl_->stopping = true;
    impl_->incoming.clear();
  }
  curl_multi_wakeup(impl_->multi);
  impl_->worker.join();
  curl_multi_cleanup(impl_->multi);
}

void HttpClient::request(HttpRequest request, Callback callback) {
  this->request(std::move(request), WorkerParse{}, std::move(callback));
}

void HttpClient::request(HttpRequest request, WorkerParse worker_parse, Callback callback) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->parse = std::move(worker_parse);
  t->callback = std::move(callback);
  impl_->in_flight.fetch_add(1);
  {
    std::lock_guard guard(impl_->lock);
    impl_->incoming.push_back(std::move(t));
  }
  curl_multi_wakeup(impl_->multi);
}

std::size_t HttpClient::in_flight() const { return impl_->in_flight.load(); }

}  // namespace engine
