// The user's local calendar time, for file names and stamps that people read.
// On Linux this honours TZ (and /etc/localtime when TZ is unset).
#pragma once

#include <chrono>

namespace calverond::platform {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utc_offset_seconds = 0;  // local minus UTC, e.g. +32400 in Japan
};

LocalTime local_time(std::chrono::system_clock::time_point t);

}  // namespace calverond::platform
