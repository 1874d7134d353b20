// The profiles.json reader and writer against the general JSON library on
// the same text, and get_profiles with its list form on a large store.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "profiles/commands.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_reader.hpp"
#include "profiles/store.hpp"

namespace {

using velmora::profiles::Profile;

// Only entry 0 gets the id "default" and is active. Every name has a two-byte UTF-8 character and
// embedded double quotes, so the writers must escape them. Every third profile (indices 0, 3, 6,
// …) has an empty email.
std::vector<Profile> make_list(std::size_t count) {
  std::vector<Profile> list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Profile p;
    p.id = i == 0 ? "default" : "profile_17000000001234" + std::to_string(i);
    p.name = "Perfil n\xC3\xBAmero " + std::to_string(i) + " \"casa\"";
    p.email = i % 3 == 0 ? "" : "user" + std::to_string(i) + "@example.com";
    p.avatar = "T";
    p.created_at = "1700000000";
    p.is_active = i == 0;
    p.is_guest = false;
    p.data_path = "/home/user/.config/com.velmorazanthai.browser/profiles/" + p.id;
    list.push_back(std::move(p));
  }
  return list;
}

// This is called after the loop, because `iterations()` holds the final count only then; the total
// is the count times one pass's size.
void set_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The text comes from this project's own writer, so this reader and the library's parser below
// read identical input.
void BM_ParseProfileList(benchmark::State& state) {
  const std::string text = velmora::profiles::profile_list_file_text(
      make_list(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    auto list = velmora::profiles::parse_profile_list(text);
    benchmark::DoNotOptimize(list);
  }
  set_bytes(state, text.size());
}

void BM_LibraryParse(benchmark::State& state) {
  const std::string text = velmora::profiles::profile_list_file_text(
      make_list(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    auto value = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  set_bytes(state, text.size());
}

// Every pass writes the same list, so `bytes` is overwritten with the same value each time, and
// the last value is one pass's size.
void BM_WriteFileForm(benchmark::State& state) {
  const std::vector<Profile> list = make_list(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = velmora::profiles::profile_list_file_text(list);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  set_bytes(state, bytes);
}

// The library's printer on a value it already holds: the list form is built
// once, outside the timing, which favours the library.
void BM_LibraryDump(benchmark::State& state) {
  const nlohmann::ordered_json value =
      velmora::profiles::profile_list_to_json(make_list(static_cast<std::size_t>(state.range(0))));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // `dump(2)` indents by two spaces, so its byte count may differ from the size of the file
    // form.
    std::string text = value.dump(2);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  set_bytes(state, bytes);
}

void BM_GetProfilesAsJson(benchmark::State& state) {
  // `mkdtemp` replaces the trailing six X characters in place, which is why `pattern` is a mutable
  // string passed through `data()`.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::filesystem::path dir = pattern;
  {
    // The writer lives in its own scope, so it is destroyed before the timed store is created over
    // the same directory. `save_profiles` runs while the lock taken from `profiles()` is held.
    velmora::profiles::ProfileManager writer(dir);
    auto held = writer.profiles().lock();
    if (!writer.save_profiles(make_list(static_cast<std::size_t>(state.range(0))))) {
      state.SkipWithError("save_profiles failed");
      return;
    }
  }
  {
    // Each pass calls `get_profiles` on the store and converts the result to its JSON list form;
    // only this part is timed.
    velmora::profiles::ProfileManager store(dir);
    for (auto _ : state) {
      auto value = velmora::profiles::profile_list_to_json(
          std::move(velmora::profiles::get_profiles(store)).value());
      benchmark::DoNotOptimize(value);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

BENCHMARK(BM_ParseProfileList)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_LibraryParse)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_WriteFileForm)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_LibraryDump)->Arg(1)->Arg(100)->Arg(10000);
// Only the 10000-profile case runs here, reported in milliseconds.
BENCHMARK(BM_GetProfilesAsJson)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
