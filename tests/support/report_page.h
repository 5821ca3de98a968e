// Test support: the fixed pieces of the report pages, as response bytes.
#pragma once

// The two head lines of every report.
inline constexpr const char* kReportHead =
    "<html><body bgcolor=\"#FFFFFF\" text=\"#0000AA\">\r\n"
    "<font size=4> - REPORT -</font><p>\r\n";
// The version line of the status and trace pages.
inline constexpr const char* kVersionLine = "Snapdeck Rev. 1.01\r\n";
// The footer line that ends every page.
inline constexpr const char* kFooterLine =
    "<br><br><br><p><center><font size=-2>Snapdeck photo gateway</font></center></body></html>\r\n";
