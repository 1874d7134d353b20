// Host-side cost of one command call: the message text in, the answer script
// handed to the window out, through the real dispatcher and a real store.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "../tests/fake_window.hpp"
#include "app/channel/channel.hpp"
#include "app/channel/dispatch.hpp"
#include "app/channel/invoke_key.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/store.hpp"

namespace {

using velmora::app::Channel;
using velmora::app::CommandCall;
using velmora::profiles::Profile;

// Swallows the diagnostic lines while still formatting them.
class NullBuffer : public std::streambuf {
 protected:
  // Returning `c` rather than EOF reports every write as a success, so the stream never goes into
  // a failed state and each diagnostic line is still fully formatted before it is discarded.
  int overflow(int c) override { return c; }
};

// A store of `count` profiles in a fresh directory, written as a ready
// profiles.json so that setting up a thousand profiles takes no thousand saves.
class BenchStore {
 public:
  // Two `random_device` draws make the directory name, so separate runs are unlikely to share a
  // directory, and the destructor's removal only affects this one.
  explicit BenchStore(int count) {
    std::random_device random;
    directory_ = std::filesystem::temp_directory_path() /
                 ("velmora-bench-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(directory_);
    std::vector<Profile> list;
    for (int i = 0; i < count; ++i) {
      Profile profile;
      // Only the first profile has the id "default" and is active; every other id carries its
      // index, so the ids stay distinct.
      profile.id = i == 0 ? "default" : "profile_17000000000000000" + std::to_string(i);
      profile.name = "Profile " + std::to_string(i);
      profile.avatar = "T";
      profile.created_at = "2024-05-01T12:00:00.000000000+00:00";
      profile.is_active = i == 0;
      profile.data_path = (directory_ / "profiles" / profile.id).string();
      list.push_back(profile);
    }
    // The temporary `ofstream` is flushed and closed at the end of this statement, so the file is
    // complete before the manager is created over the directory.
    std::ofstream(directory_ / "profiles.json") << velmora::profiles::profile_list_file_text(list);
    state.manage(std::make_unique<velmora::profiles::ProfileManager>(directory_));
  }
  // This uses the `error_code` overload, so a failed removal does not throw out of the destructor.
  ~BenchStore() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  velmora::app::SharedState state;

 private:
  std::filesystem::path directory_;
};

struct Setup {
  // The handler captures `this`, so a `Setup` must stay where it was built. The member order also
  // matters: `null_buffer` is declared before `diagnostics`, so the buffer exists when the stream
  // is bound to it.
  explicit Setup(int profiles) : store(profiles) {
    // Each setup generates a fresh key, and `message` puts the same key in, so those messages pass
    // the key check.
    channel.invoke_key = velmora::app::make_invoke_key().value();
    channel.origin = "velmora://app.localhost";
    channel.handler = [this](CommandCall call) {
      velmora::app::dispatch_command(store.state, std::move(call));
    };
    channel.diagnostics = &diagnostics;
  }

  // `cmd` and `key` are spliced in without escaping, so callers must pass text with no quotes or
  // backslashes. The callback and error ids are fixed, so every answer goes to one of those two
  // page functions.
  std::string message(std::string_view cmd, std::string_view key) const {
    return "{\"cmd\":\"" + std::string(cmd) +
           "\",\"callback\":3141592653,\"error\":2718281828,\"__HOST_INVOKE_KEY__\":\"" +
           std::string(key) + "\"}";
  }

  // Clearing `scripts` each pass makes `scripts[0]` this pass's answer. The counter is the mean
  // answer size: for example, 1000 passes totalling 480000 bytes give 480.
  void run(benchmark::State& state, const std::string& text) {
    std::size_t bytes = 0;
    for (auto _ : state) {
      window.scripts.clear();
      velmora::app::handle_command_message(channel, window, text);
      // A pass that produces no script adds zero, as in `BM_WrongKey`.
      bytes += window.scripts.empty() ? 0 : window.scripts[0].size();
    }
    state.counters["answer_bytes"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  }

  BenchStore store;
  NullBuffer null_buffer;
  std::ostream diagnostics{&null_buffer};
  Channel channel;
  velmora::testing::FakeWindow window;
};

// This runs with 10 and with 1000 profiles, to show how the answer cost grows with the store.
void BM_GetProfiles(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  const std::string text = setup.message("get_profiles", setup.channel.invoke_key);
  setup.run(state, text);
}
BENCHMARK(BM_GetProfiles)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ParseError(benchmark::State& state) {
  Setup setup(10);
  // The text carries only `cmd` and `callback`, with no error id and no key; the benchmark times
  // whatever handling path that text takes.
  setup.run(state, R"({"cmd":"get_profiles","callback":1})");
}
BENCHMARK(BM_ParseError)->Unit(benchmark::kMicrosecond);

// The message is well formed, but its key differs from the run's key. It is dropped after one line
// goes into the null buffer, so `answer_bytes` stays 0.
void BM_WrongKey(benchmark::State& state) {
  Setup setup(10);
  setup.run(state, setup.message("get_profiles", "ABCDEFGHIJKLMNOPQRST"));
}
BENCHMARK(BM_WrongKey)->Unit(benchmark::kMicrosecond);

}  // namespace
