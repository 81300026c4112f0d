// Linked into every test program: runs before main and gives every test the same environment
// (no display, a silent audio driver, and the source and build folders), whether the test runs
// under CTest or by hand. Values already set in the environment win.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("VARNELO_SOURCE_DIR", VARNELO_SOURCE_DIR, 0);
    setenv("VARNELO_BUILD_DIR", VARNELO_BUILD_DIR, 0);
  }
};

const TestEnvironment environment;

}  // namespace
