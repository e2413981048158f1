#include "platform/local_time.h"

#include <windows.h>

namespace calverond::platform {

LocalTime local_time(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Split into whole seconds and milliseconds rounding down, so that times
  // before 1970 still give milliseconds between 0 and 999.
  const auto ms = floor<milliseconds>(t.time_since_epoch());
  const auto secs = floor<seconds>(ms);
  // FILETIME counts 100 ns from 1601-01-01.
  constexpr long long kEpochDifference = 11644473600LL;
  const ULONGLONG ticks = static_cast<ULONGLONG>((secs.count() + kEpochDifference) * 10000000LL);
  SYSTEMTIME utc{};
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  ::FileTimeToSystemTime(&ft, &utc);
  // The Windows time zone of the user, with the rules in force in that
  // year (dynamic daylight-saving time included). Not through
  // SystemTimeToTzSpecificLocalTimeEx: Wine has no such function and ends
  // the process that calls it.
  SYSTEMTIME local{};
  TIME_ZONE_INFORMATION zone{};
  if (!::GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone) ||
      !::SystemTimeToTzSpecificLocalTime(&zone, &utc, &local))
    local = utc;
  FILETIME local_ft{};
  ::SystemTimeToFileTime(&local, &local_ft);
  const long long local_ticks =
      static_cast<long long>((static_cast<ULONGLONG>(local_ft.dwHighDateTime) << 32) | local_ft.dwLowDateTime);
  LocalTime lt;
  lt.year = local.wYear;
  lt.month = local.wMonth;
  lt.day = local.wDay;
  lt.hour = local.wHour;
  lt.minute = local.wMinute;
  lt.second = local.wSecond;
  lt.millisecond = static_cast<int>((ms - secs).count());
  lt.utc_offset_seconds = static_cast<int>((local_ticks - static_cast<long long>(ticks)) / 10000000LL);
  return lt;
}

}  // namespace calverond::platform
