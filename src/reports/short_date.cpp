#include "reports/short_date.h"

#include <cmath>
#include <cstdio>

namespace {

// Day numbers of 1 January 0001 and 31 December 9999.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;
// Days from 1 March 0000 (proleptic Gregorian) to 30 December 1899.
constexpr long kDayZero = 693899;

struct CivilDate {
  long year;
  unsigned month;
  unsigned day;
};

// The calendar date of a day counted from 1 March of year 0, using
// 400-year eras of 146097 days.
CivilDate DateFromMarchDays(long days) {
  const long era = days / 146097;  // days is never negative here
  const long dayOfEra = days - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
  const unsigned day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::string ShortDateText(double oleDate) {
  if (!std::isfinite(oleDate)) return {};
  const double dayNumber = std::trunc(oleDate);
  if (dayNumber < kFirstDay || dayNumber > kLastDay) return {};
  const CivilDate date = DateFromMarchDays(static_cast<long>(dayNumber) + kDayZero);
  char text[16];
  std::snprintf(text, sizeof text, "%u/%u/%02ld", date.month, date.day, date.year % 100);
  return text;
}
