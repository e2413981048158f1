#include "platform/local_time.h"

#include <time.h>

namespace calverond::platform {

LocalTime local_time(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Split into whole seconds and milliseconds rounding down, so that times
  // before 1970 still give milliseconds between 0 and 999.
  const auto ms = floor<milliseconds>(t.time_since_epoch());
  const auto secs = floor<seconds>(ms);
  time_t tt = static_cast<time_t>(secs.count());
  tzset();  // TZ may have changed since the last call
  struct tm tm {};
  localtime_r(&tt, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.millisecond = static_cast<int>((ms - secs).count());
  lt.utc_offset_seconds = static_cast<int>(tm.tm_gmtoff);
  return lt;
}

}  // namespace calverond::platform
