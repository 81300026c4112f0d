#pragma once
// What the client knows about the device it runs on: a description for logs and monitoring,
// and an identifier that stays the same on every run (a random UUID made once and kept in the
// data folder, so it says nothing about the hardware).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// What the running program says about how it draws and how it was installed. The backend that
// opens the renderer fills in the graphics part; without one (headless) nothing is drawn.
struct PlatformDescription {
  std::string device_type = "Desktop";
  std::string graphics_device_name;           // e.g. "SDL software renderer (x11)"
  std::string graphics_device_type = "Null";  // the render driver, "Null" when nothing is drawn
  std::string graphics_device_version;        // e.g. "SDL 2.26.5"
  std::string install_mode;                   // "BuildTree", "Installed" or "Unknown"
  std::string installer_name;                 // the package that installed it, when known
};

class Device {
 public:
  using WarningSink = std::function<void(std::string)>;

  // The description of this run: install mode from the program's place, until the backend or a
  // test sets it. Safe from any thread.
  static PlatformDescription platform();
  static void set_platform(PlatformDescription description);
  // "BuildTree" for a program inside a CMake build folder, "Installed" for PREFIX/bin/NAME with
  // PREFIX/share/varnelo beside it, else "Unknown".
  static std::string install_mode_of(const std::filesystem::path& program);

  // The identifier stored in `data_folder` ("device_id"), made on the first call. A file that
  // does not hold a valid identifier is replaced, with a warning. When the folder cannot be
  // written the identifier still stays the same for the rest of this run.
  static std::string unique_identifier(const std::filesystem::path& data_folder, const WarningSink& warn = {});

  // Maker and product from the firmware tables, else the machine type (e.g. "x86_64").
  static std::string model();
  // The host name.
  static std::string name();
  // Kernel and distribution, e.g. "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))".
  static std::string operating_system();
  // Installed memory in MiB; 0 when unknown.
  static std::int64_t system_memory_mb();
  // Processors online; at least 1.
  static int processor_count();
  // The processor's model name; empty when unknown.
  static std::string processor_type();

  // The display's sleep setting: kept on (never sleeps) or the device's own time-out. The
  // backend with a display installs how it is done; without one only the state is kept.
  using DisplaySleepBackend = std::function<void(bool keep_on)>;
  static void set_display_sleep_backend(DisplaySleepBackend backend);
  static void keep_screen_on(bool keep_on);
  static bool screen_kept_on();

  // Text parsers behind the above, exposed so odd inputs can be tested.
  static std::int64_t parse_meminfo_total_mb(std::string_view meminfo);
  static std::string parse_cpuinfo_model(std::string_view cpuinfo);
  static std::string parse_os_release_name(std::string_view os_release);
  static bool is_valid_identifier(std::string_view text);
  static std::string new_identifier();
};

}  // namespace engine
