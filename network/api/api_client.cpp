/*
 * Holds the parts of the HTTP client that do not depend on the answer's type: the shared
 * transport, the headers, the size limits, the log lines and picture downloads. Configure stores
 * settings and empties the transport slot, and the next ApiClient constructed fills it again from
 * them. The header's Send template takes its headers and byte limit from here and calls the log
 * helpers as answers come in. The slot is guarded by a mutex and the last outcome is atomic, since
 * the worker thread reports outcomes as well as the main one.
 */
#include "network/api/api_client.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <mutex>

#include "engine/console.hpp"
#include "engine/image/decode.hpp"
#include "engine/platform/data_folder.hpp"
#include "engine/platform/device.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Network {
namespace {

struct Transport {
  std::mutex lock;
  ApiClientSettings settings;
  std::shared_ptr<engine::HttpClient> client;
};

Transport& transport() {
  static Transport t;
  return t;
}

// One transport for every client made with the same settings, so connections are reused and
// a client replaced by a new Init does not cut the requests still in flight.
std::shared_ptr<engine::HttpClient> shared_transport() {
  auto& t = transport();
  std::lock_guard guard(t.lock);
  if (!t.client) {
    engine::HttpClientOptions options;
    options.ca_file = t.settings.caFile;
    options.ca_path = t.settings.caPath;
    t.client = std::make_shared<engine::HttpClient>(std::move(options));
  }
  return t.client;
}

// Worked out once and kept for the whole run, a failure included: the catch turns it into an empty
// string, whereas an exception leaving the lambda would make the next call try again.
const std::string& device_identifier() {
  static const std::string id = [] {
    try {
      return engine::Device::unique_identifier(engine::DataFolder::ensure_default());
    } catch (const std::exception& ex) {
      engine::Console::warning(std::string("No device identifier: ") + ex.what());
      return std::string();
    }
  }();
  return id;
}

bool logging_on() { return Utils::UniversalConstants::IsLoggingEnabled(); }

}  // namespace

ApiClient::ApiClient(std::shared_ptr<const ISerializationOption> serializationOption)
    : serializationOption_(std::move(serializationOption)), transport_(shared_transport()) {}

void ApiClient::Configure(ApiClientSettings settings) {
  auto& t = transport();
  std::lock_guard guard(t.lock);
  t.settings = std::move(settings);
  t.client.reset();
}

ApiClientSettings ApiClient::Settings() {
  auto& t = transport();
  std::lock_guard guard(t.lock);
  return t.settings;
}

engine::HttpHeaders ApiClient::Headers(bool json) const {
  const auto& id = serializationOption_->UserIdentifier();
  engine::HttpHeaders headers;
  if (json) headers.emplace_back("Content-Type", std::string(serializationOption_->ContentType()));
  // A value missing from the identity is sent as an empty header, not left out. Only UUID has a
  // fallback, the device identifier, used when it is missing or empty.
  headers.emplace_back("vNo", id.vNo.value_or(""));
  headers.emplace_back("token", id.token.value_or(""));
  headers.emplace_back("Device-Type", id.DeviceType.value_or(""));
  headers.emplace_back("UUID", id.UUID && !id.UUID->empty() ? *id.UUID : device_identifier());
  return headers;
}

// Topic, and a value outside the enum, reach the last return. For questions the third bound, 2048
// * 1536 = 3145728, is lower than the first two multiplied, 4194304, so they do not imply it.
engine::image::Limits PictureLimits(PictureKind kind) {
  switch (kind) {
    case PictureKind::Avatar: return {1024, 1024, std::uint64_t{1024} * 1024};
    case PictureKind::Question: return {2048, 2048, std::uint64_t{2048} * 1536};
    case PictureKind::Topic: break;
  }
  return {2048, 2048, std::uint64_t{2048} * 2048};
}

// The settings are read again for each request, so byte limits passed to Configure also reach
// clients made before it, unlike the certificate paths, which are fixed when a transport is built.
std::size_t ApiClient::MaxAnswerBytes(AnswerKind kind) {
  const ApiClientSettings settings = Settings();
  switch (kind) {
    case AnswerKind::Translations: return settings.maxTranslationBytes;
    case AnswerKind::Picture: return settings.maxPictureBytes;
    case AnswerKind::Json: break;
  }
  return settings.maxJsonBytes;
}

bool ApiClient::IsNullAddress(std::string_view url) {
  if (url.empty()) return true;
  std::string lower(url);
  // The search below matches "null" anywhere and in any case, so "icons/Null.png" counts. The
  // lambda takes unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("null") != std::string::npos;
}

std::string ApiClient::QuotedJson(std::string_view text) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw
  // and a log line would stop the request.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
std::atomic<int> g_lastAnswer{-1};
}  // namespace

int ApiClient::LastAnswer() { return g_lastAnswer.load(); }

void ApiClient::LogOutcome(Verb verb, const std::string& url, const engine::HttpResponse& response) {
  // Set before the logging test, so LastAnswer() works with logging off. A 404 gives 1, a status
  // of 0 gives 0; picture requests do not come through here and leave the value as it was.
  g_lastAnswer = response.status != 0 ? 1 : 0;
  // The lines are built only when someone reads them: a body can be megabytes.
  if (!logging_on()) return;
  if (!response.ok()) {
    if (verb == Verb::Get)
      MyLogger::LogError("Failed: " + url + " " + response.error, ErrorTypes::API_CALL);
    else
      MyLogger::LogError("Failed: " + url + " , " + response.error + " " + engine::to_string(response.result) + " ",
                         ErrorTypes::API_CALL);
  }
  switch (verb) {
    case Verb::Get: MyLogger::Log("Success: " + url + "  " + response.body, ErrorTypes::API_CALL); break;
    case Verb::PostText: MyLogger::Log("Success: " + url + " | " + response.body, ErrorTypes::API_CALL); break;
    case Verb::PostValue: MyLogger::Log("Response: " + url + " | " + response.body, ErrorTypes::API_CALL); break;
    case Verb::Patch: MyLogger::Log(url + ": " + response.body, ErrorTypes::API_CALL); break;
  }
}

void ApiClient::LogEcho(Verb, const std::string& text) {
  if (logging_on()) engine::Console::log(text);
}

void ApiClient::LogParseError(Verb verb, const std::string& url, const std::string& error) {
  if (!logging_on()) return;
  switch (verb) {
    case Verb::Get: MyLogger::LogError("Get Failed: " + error, ErrorTypes::API_CALL); break;
    case Verb::PostText:
    case Verb::PostValue: MyLogger::LogError("Post Failed: " + url + " | " + error + " |  ", ErrorTypes::API_CALL); break;
    case Verb::Patch: MyLogger::LogError("Patch Failed: " + url + " | " + error + " |  ", ErrorTypes::API_CALL); break;
  }
}

Pending<engine::TexturePtr> ApiClient::GetTexture(std::string url, PictureKind kind) {
  engine::Console::log("getTexture : " + url);
  Pending<engine::TexturePtr> pending;
  if (IsNullAddress(url)) {
    pending.complete(std::nullopt);
    return pending;
  }
  engine::HttpRequest request;
  request.url = url;
  request.headers = Headers(false);
  request.max_body_bytes = MaxAnswerBytes(AnswerKind::Picture);
  // Decoding stays on the main thread: texture ids are handed out there.
  transport_->request(std::move(request), [pending, url, limits = PictureLimits(kind)](engine::HttpResponse response) {
    // Each path must complete pending, or a task awaiting it would never resume. If a callback run
    // by complete throws a std::exception, the complete in the catch does nothing, because done is
    // already set.
    try {
      if (url.find(".webp") != std::string::npos) {
        auto decoded = engine::image::decode_webp(response.bytes(), limits);
        if (!decoded) {
          MyLogger::Log("Unable to fetch texture: " + url + " | " + decoded.error + " | " + response.error,
                        ErrorTypes::API_CALL);
          pending.complete(std::nullopt);
          return;
        }
        pending.complete(decoded.texture);
        return;
      }
      if (!response.ok()) {
        MyLogger::Log("Unable to fetch texture: " + url + " | " + engine::to_string(response.result) + " | " +
                          response.error,
                      ErrorTypes::API_CALL);
        pending.complete(std::nullopt);
        return;
      }
      auto decoded = engine::image::decode(response.bytes(), limits);
      if (!decoded) {
        MyLogger::Log("Unable to fetch texture: " + url + " | " + decoded.error + " | " + response.error,
                      ErrorTypes::API_CALL);
        pending.complete(std::nullopt);
        return;
      }
      pending.complete(decoded.texture);
    } catch (const std::exception& ex) {
      MyLogger::Log(std::string("Failed to Get Texture : ") + ex.what() + ", ," + url, ErrorTypes::API_CALL);
      pending.complete(std::nullopt);
    }
  });
  return pending;
}

}  // namespace Varnelo::Network
