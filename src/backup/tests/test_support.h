// Helpers shared by the backup store's tests: a temporary application-data
// folder and times given as Japanese local time.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include "os_test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace backup_test {

namespace fs = std::filesystem;

// A moment given as local time in Japan (UTC+9, no summer time).
inline std::chrono::system_clock::time_point jst(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0,
                                                 int ms = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / month{mo} / day{d}} + hours{h - 9} + minutes{mi} + seconds{s} + milliseconds{ms};
}

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

class TempAppData : public ::testing::Test {
 protected:
  void SetUp() override {
    calverond::test_support::set_time_zone("Asia/Tokyo");
    root_ = calverond::test_support::make_temp_dir("backup_test");
    app_ = root_ / "com.obrivan.calverond";
    backups_ = app_ / "backups";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_, app_, backups_;
};

}  // namespace backup_test
