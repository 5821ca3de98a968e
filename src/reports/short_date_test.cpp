/*
 * Checks ShortDateText on sample day values: whole-day edges, the leap day, negative values whose
 * fraction is dropped toward zero, and the first and last days of years 1 to 9999.
 */
#include "reports/short_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ShortDateText, DatePartInMonthDayTwoDigitYear) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "12/30/99"},        {0.75, "12/30/99"},      {1.0, "12/31/99"},
      {2.0, "1/1/00"},          {60.0, "2/28/00"},       {61.0, "3/1/00"},
      {36526.999, "1/1/00"},    {36585.5, "2/29/00"},    {45000.25, "3/15/23"},
      {40451.0, "9/30/10"},     {2958465.0, "12/31/99"}, {2958465.99999, "12/31/99"},
      {-693593.0, "1/1/01"},    {-693593.9, "1/1/01"},
      // Negative values: the fraction is the time of day, the date is the
      // whole part.
      {-0.5, "12/30/99"},       {-1.0, "12/29/99"},      {-1.25, "12/29/99"},
      {-36522.0, "1/1/00"},     // 1 January 1800
  };
  // The value is printed on failure so that the failing case can be found.
  for (const Case& c : cases) EXPECT_EQ(ShortDateText(c.value), c.text) << c.value;
}

TEST(ShortDateText, NoDateGivesEmptyText) {
  const double inf = std::numeric_limits<double>::infinity();
  // 2958466 and -693594 lie one day past each end of the range. NaNs of either sign and both
  // infinities fail the finiteness test.
  for (double value : {std::nan(""), -std::nan(""), inf, -inf, 2958466.0, -693594.0, 1e18, -1e300})
    EXPECT_EQ(ShortDateText(value), "") << value;
}

}  // namespace
