#pragma once

// A window for tests of the command channel: it records every script the
// host runs in it and every piece of work posted to its main thread.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/window.hpp"

namespace velmora::testing {

class FakeWindow : public app::Window {
 public:
  std::string label_text = "main";
  std::string url = "velmora://app.localhost/index.html";
  bool main_thread = true;
  std::vector<std::string> scripts;
  std::vector<std::string> loads;
  std::vector<std::function<void()>> posted;
  int brought_to_front = 0;

  std::string label() const override { return label_text; }
  std::string document_url() const override { return url; }
  void execute_script(const std::string& script) override { scripts.push_back(script); }
  void load(const std::string& address) override { loads.push_back(address); }
  void bring_to_front() override { ++brought_to_front; }
  bool on_main_thread() const override { return main_thread; }
  void post_to_main_thread(std::function<void()> work) override {
    posted.push_back(std::move(work));
  }

  // Runs the posted work in order, as the event loop would.
  void run_posted() {
    auto work = std::move(posted);
    posted.clear();
    for (auto& item : work) item();
  }
};

}  // namespace velmora::testing
