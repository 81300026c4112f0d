/*
 * Stretches real-time bounds fourfold in slow builds: 10 becomes 40.
 */
#include "support/step_until.hpp"

namespace test_support {

double RealBound(double seconds) {
#ifdef VARNELO_TEST_SLOW_START
  return seconds * 4;
#else
  return seconds;
#endif
}

}  // namespace test_support
