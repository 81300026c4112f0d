#pragma once
// Follows the layout files while a program runs from its build tree: about once a second (real
// time) it looks at the modification times of the files read so far, and F5 forces a reload of
// all of them. Changed files are built into a scratch node first; when that has errors the
// screen stays as it was and the errors are logged, otherwise `on_reload` rebuilds what is shown
// (the scenes layer reloads the current scene).
#include <functional>
#include <string>
#include <vector>

#include "engine/component.hpp"

namespace engine::layout {

class Watcher : public Component {
 public:
  double interval = 1.0;  // real seconds between two looks at the files
  std::function<void(const std::vector<std::string>& files)> on_reload;

  // Reads every file read so far again, as F5 does.
  void reload_all();
  // The errors of the last reload that was refused ("" when the last one went through).
  const std::vector<std::string>& last_errors() const { return last_errors_; }

 protected:
  void update() override;

 private:
  void reload(const std::vector<std::string>& files);
  double next_look_ = -1;
  std::vector<std::string> last_errors_;
};

}  // namespace engine::layout
