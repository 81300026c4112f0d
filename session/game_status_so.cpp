/*
 * Holds one function-local static, built on the first call.
 */
#include "session/game_status_so.hpp"

namespace Varnelo::Utils {

GameStatusSO& GameStatusSO::Shared() {
  static GameStatusSO status;
  return status;
}

}  // namespace Varnelo::Utils
