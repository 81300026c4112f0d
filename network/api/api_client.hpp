#pragma once
// Every HTTP request of the client: JSON requests by GET, POST and PATCH and picture downloads.
// Each request carries the session headers, runs on the transport's worker thread and completes
// on the main thread; answers are parsed on the worker, before the hand-over, so a megabyte
// body never stalls a frame. Nothing here throws or shows anything: failures come back as none,
// with their log lines, and the endpoint layer decides what the player sees.
//
// A request gives a Pending<T>: co_await it inside a task (it yields once per frame until the
// answer is in), or hand it a callback with then().
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/image/decode.hpp"
#include "engine/net/http_client.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "core/json/my_serializer.hpp"
#include "network/api/serialization_option.hpp"
#include "core/logger/error_types.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::Network {

// The outcome of one request, filled on the main thread.
template <class T>
class Pending {
 public:
  using Callback = std::function<void(std::optional<T>)>;

  Pending() : state_(std::make_shared<State>()) {}

  bool done() const { return state_->done; }
  // Runs the callback with the result once it is in (at once when it already is).
  void then(Callback callback) {
    if (state_->done) {
      if (callback) callback(std::move(state_->value));
      return;
    }
    state_->callback = std::move(callback);
  }

  // Awaitable from a task: checked once per frame.
  bool await_ready() const noexcept { return state_->done; }
  bool await_suspend(std::coroutine_handle<> h) {
    auto wait = engine::until([s = state_] { return s->done; });
    return wait.await_suspend(h);
  }
  std::optional<T> await_resume() { return std::move(state_->value); }

  // Why the result is none: the transport's or the reader's message (empty when none was sent).
  const std::string& error() const { return state_->error; }

  // Completes the request (main thread).
  void complete(std::optional<T> value, std::string error = {}) const {
    if (state_->done) return;
    state_->done = true;
    state_->error = std::move(error);
    if (state_->callback) {
      auto cb = std::move(state_->callback);
      cb(std::move(value));
    } else {
      state_->value = std::move(value);
    }
  }

 private:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::string error;
    Callback callback;
  };
  std::shared_ptr<State> state_;
};

// Certificates are always verified; these only add trust (a local CA in tests, a company CA).
struct ApiClientSettings {
  std::string caFile;                  // a PEM bundle, on top of caPath
  std::string caPath = "/etc/ssl/certs";
  // The most bytes an answer may have, by what was asked for; a larger one is cut off and the
  // request fails. A batch of question pictures is a few megabytes of JSON.
  std::size_t maxJsonBytes = std::size_t{16} << 20;
  std::size_t maxPictureBytes = std::size_t{8} << 20;
  std::size_t maxTranslationBytes = std::size_t{2} << 20;
};

// What a request asks for, which sets how large its answer may be.
enum class AnswerKind { Json, Translations, Picture };

// What a picture is for, which sets the largest one taken (checked on its header, before it is
// decoded): topic pictures, icons and fallback pictures; player avatars; question and
// countdown pictures.
enum class PictureKind { Topic, Avatar, Question };
engine::image::Limits PictureLimits(PictureKind kind);

class ApiClient {
 public:
  static constexpr int kDefaultTimeOut = 30;
  static constexpr int kPatchDefaultTimeOut = -100;

  explicit ApiClient(std::shared_ptr<const ISerializationOption> serializationOption);

  // The shared transport's trust settings. Takes effect for clients created afterwards; earlier
  // ones keep the transport they were made with.
  static void Configure(ApiClientSettings settings);
  static ApiClientSettings Settings();

  template <class T>
  Pending<T> Get(std::string url, int timeOut = kDefaultTimeOut, AnswerKind kind = AnswerKind::Json);
  // The body is the given JSON text.
  template <class T>
  Pending<T> Post(std::string url, std::string postData);
  // The body is the JSON of the value.
  template <class T, class V>
    requires(!std::is_convertible_v<const V&, std::string_view>)
  Pending<T> Post(std::string url, const V& postData);
  // timeOut -100: 30 s; below 1: nothing is sent and the result is none; else at most 30 s.
  template <class T>
  Pending<T> Patch(std::string url, std::string postData, int timeOut = kPatchDefaultTimeOut);

  // PNG, JPEG or WebP (by a ".webp" in the address); none for an address naming null, and for
  // a picture larger than its kind allows.
  Pending<engine::TexturePtr> GetTexture(std::string url, PictureKind kind = PictureKind::Topic);

  // The headers of every request, read from the identity now.
  engine::HttpHeaders Headers(bool json) const;
  const ISerializationOption& serializationOption() const { return *serializationOption_; }

  // Time-outs of the table: seconds for the transport (0 none), or -1 for "send nothing".
  static int GetTimeOut(int timeOut) { return timeOut >= 0 ? timeOut : 0; }
  static int PatchTimeOut(int timeOut) {
    if (timeOut == kPatchDefaultTimeOut) return kDefaultTimeOut;
    if (timeOut < 1) return -1;
    return timeOut < kDefaultTimeOut ? timeOut : kDefaultTimeOut;
  }
  static bool IsNullAddress(std::string_view url);
  // How the last finished request went, from any thread: -1 before any, 0 when no server
  // answered (a transport failure), 1 when one did, whatever its status.
  static int LastAnswer();
  // The body written as a JSON string, as PATCH calls are logged.
  static std::string QuotedJson(std::string_view text);
  static std::size_t MaxAnswerBytes(AnswerKind kind);

 private:
  enum class Verb { Get, PostText, PostValue, Patch };

  // What the worker hands over: the parsed answer, if any.
  template <class T>
  struct Parsed {
    std::optional<T> value;
    std::string error;
  };

  template <class T>
  Pending<T> Send(Verb verb, std::string method, std::string url, std::string body, int timeOutSeconds,
                  AnswerKind kind = AnswerKind::Json);

  // Log lines of a finished request (steps 5 and 6), written where the answer is read.
  static void LogOutcome(Verb verb, const std::string& url, const engine::HttpResponse& response);
  static void LogEcho(Verb verb, const std::string& text);
  static void LogParseError(Verb verb, const std::string& url, const std::string& error);

  std::shared_ptr<const ISerializationOption> serializationOption_;
  std::shared_ptr<engine::HttpClient> transport_;
};

// ---- templates

template <class T>
Pending<T> ApiClient::Get(std::string url, int timeOut, AnswerKind kind) {
  MyLogger::Log("CALLING: " + url, ErrorTypes::API_CALL);
  return Send<T>(Verb::Get, "GET", std::move(url), {}, GetTimeOut(timeOut), kind);
}

template <class T>
Pending<T> ApiClient::Post(std::string url, std::string postData) {
  MyLogger::Log("CALLING: " + url + " | " + postData, ErrorTypes::API_CALL);
  return Send<T>(Verb::PostText, "POST", std::move(url), std::move(postData), kDefaultTimeOut);
}

template <class T, class V>
  requires(!std::is_convertible_v<const V&, std::string_view>)
Pending<T> ApiClient::Post(std::string url, const V& postData) {
  std::string body = MySerializer::Serialize(postData);
  MyLogger::Log("CALLING: " + url + " | " + body, ErrorTypes::API_CALL);
  return Send<T>(Verb::PostValue, "POST", std::move(url), std::move(body), kDefaultTimeOut);
}

template <class T>
Pending<T> ApiClient::Patch(std::string url, std::string postData, int timeOut) {
  MyLogger::Log("CALLING: " + url + " " + QuotedJson(postData), ErrorTypes::API_CALL);
  int seconds = PatchTimeOut(timeOut);
  if (seconds < 0) {
    Pending<T> none;
    none.complete(std::nullopt, "no time left for the request");
    return none;
  }
  return Send<T>(Verb::Patch, "PATCH", std::move(url), std::move(postData), seconds);
}

template <class T>
Pending<T> ApiClient::Send(Verb verb, std::string method, std::string url, std::string body, int timeOutSeconds,
                           AnswerKind kind) {
  Pending<T> pending;
  engine::HttpRequest request;
  request.method = std::move(method);
  request.url = url;
  request.headers = Headers(true);
  request.body = std::move(body);
  request.timeout_seconds = timeOutSeconds;
  request.max_body_bytes = MaxAnswerBytes(kind);
  // Logging and parsing happen on the worker: the body may be megabytes.
  auto parse = [verb, url](const engine::HttpResponse& response) -> std::any {
    LogOutcome(verb, url, response);
    Parsed<T> parsed;
    std::string error;
    parsed.value = MySerializer::Deserialize<T>(response.body, error);
    if (!parsed.value) {
      if (!error.empty()) {
        MySerializer::ReportParseFailure(response.body, error);
        LogParseError(verb, url, error);
      }
      parsed.error = response.ok() ? (error.empty() ? std::string("empty answer") : error) : response.error;
    }
    if (parsed.value && (verb == Verb::PostText || verb == Verb::PostValue))
      LogEcho(verb, MySerializer::Serialize(*parsed.value));
    return parsed;
  };
  transport_->request(std::move(request), std::move(parse), [pending, verb, url](engine::HttpResponse response) {
    auto* parsed = std::any_cast<Parsed<T>>(&response.parsed);
    if (!parsed) {
      // The worker parses only answers that arrived; a transport failure is logged here.
      LogOutcome(verb, url, response);
      pending.complete(std::nullopt, response.error);
      return;
    }
    pending.complete(std::move(parsed->value), std::move(parsed->error));
  });
  return pending;
}

}  // namespace Varnelo::Network
