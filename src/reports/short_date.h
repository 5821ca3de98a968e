// The date part of an OLE Automation date value as the reports show it.
#pragma once

#include <string>

// Formats the date part of `oleDate` (whole days since 30 December 1899,
// the time of day as the fraction) as "m/d/yy": month and day without
// leading zeros, the year as two digits.  The date part is the value with
// its fraction dropped toward zero, so -1.25 is 29 December 1899, 6 a.m.
// A value that is not a number or lies outside the years 1 to 9999 has no
// date and gives empty text.
std::string ShortDateText(double oleDate);
