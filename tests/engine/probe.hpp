/*
 * Records engine callbacks as text lines such as `a.awake`, so a test can compare the order in
 * which components were called. Several probes can write to one `Log`, which they hold by
 * reference and which must outlive them.
 */
#pragma once
// A component that writes each hook it receives into a shared log, to prove call order.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace test_support {

struct Log {
  std::vector<std::string> lines;
  void add(std::string s) { lines.push_back(std::move(s)); }
  void clear() { lines.clear(); }
};

class Probe : public engine::Component {
 public:
  Probe(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  std::function<void(Probe&)> on_update_do;
  // Silences the update, late and fixed lines only; `on_update_do` still runs, after any update
  // line is logged.
  bool log_updates = true;

 protected:
  void awake() override { log_.add(name_ + ".awake"); }
  void on_enable() override { log_.add(name_ + ".enable"); }
  void start() override { log_.add(name_ + ".start"); }
  void update() override {
    if (log_updates) log_.add(name_ + ".update");
    if (on_update_do) on_update_do(*this);
  }
  void late_update() override {
    if (log_updates) log_.add(name_ + ".late");
  }
  void fixed_update() override {
    if (log_updates) log_.add(name_ + ".fixed");
  }
  void on_disable() override { log_.add(name_ + ".disable"); }
  void on_destroy() override { log_.add(name_ + ".destroy"); }

 private:
  Log& log_;
  std::string name_;
};

}  // namespace test_support
