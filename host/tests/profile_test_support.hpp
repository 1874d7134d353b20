#pragma once

// Helpers for the tests of the profile store: its files read and written as
// text, a clock that stands still, a lock poisoned on purpose and a file size
// limit that fails writes as a full disk does. The temporary directory that
// holds the store comes from temp_dir.hpp.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "os/wall_clock.hpp"
#include "profiles/poisonable_lock.hpp"
#include "temp_dir.hpp"

namespace velmora::profiles::testing {

using velmora::testing::TempDir;

inline void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A clock that always reads the same instant.
inline auto fixed_clock(std::int64_t seconds, std::uint32_t nanoseconds = 0) {
  return [=] { return os::WallTime{seconds, nanoseconds}; };
}

// Leaves a hold of the lock through an exception, as a failing operation
// would, which marks the lock poisoned for good.
template <class T>
void poison(PoisonableLock<T>& lock) {
  try {
    auto guard = lock.lock();
    ASSERT_TRUE(guard.ok());
    throw std::runtime_error("failure inside the hold");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(lock.poisoned());
}

// Lets writes beyond `limit` bytes fail with EFBIG, as a full disk would,
// for the life of the object. Works for root as well, unlike permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

}  // namespace velmora::profiles::testing
