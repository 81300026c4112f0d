// REST answer bodies: the envelope around every REST record, and the session record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "core/records/api_response.hpp"
#include "core/records/global_leaderboard_records.hpp"
#include "core/records/language_records.hpp"
#include "core/records/monitoring_records.hpp"
#include "core/records/rest_records.hpp"
#include "session/user_identifier.hpp"

// Feeds the same bytes to CheckRecord once per record type, so a single input exercises the
// parsing of each type listed. Returning 0 is what libFuzzer expects from a finished run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Varnelo;
  using Network::APIResponse;
  using fuzzing::CheckRecord;
  fuzzing::Silence();
  // Views the fuzzer's buffer without copying it: the length comes from size, so no terminating
  // zero is needed, and the view is valid only during this call.
  std::string_view text(reinterpret_cast<const char*>(data), size);

  CheckRecord<APIResponse<Utils::LobbyDataPOJO>>(text);
  CheckRecord<APIResponse<Utils::CountdownImages>>(text);
  CheckRecord<APIResponse<Utils::CategoryPOJO>>(text);
  CheckRecord<APIResponse<Utils::OfficialRulesPOJO>>(text);
  CheckRecord<APIResponse<Utils::GameplayImagesBufferPOJO>>(text);
  CheckRecord<APIResponse<Utils::CategoryFallBackImagesPOJO>>(text);
  CheckRecord<APIResponse<Utils::AlltypebalancePOJO>>(text);
  CheckRecord<APIResponse<Utils::CreditAndToolCooldown>>(text);
  CheckRecord<APIResponse<Utils::LogOutUser>>(text);
  CheckRecord<APIResponse<std::string>>(text);
  CheckRecord<APIResponse<Network::OrderedMap<std::string, std::string>>>(text);
  CheckRecord<APIResponse<Network::JsonValue>>(text);
  CheckRecord<APIResponse<GlobalLeaderboard::GlobalLeaderboardPOJO>>(text);
  // From here on the types stand without the APIResponse envelope: a bare list, then two single
  // records read from the top level.
  CheckRecord<std::vector<Localization::LanguagePOJO>>(text);
  CheckRecord<Network::MonitoringEvent>(text);
  CheckRecord<Utils::UserIdentifier>(text);
  return 0;
}
