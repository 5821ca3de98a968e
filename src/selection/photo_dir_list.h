// Which photo directory this request serves pictures from.
#pragma once

#include <string>

// Name of the photo directory list inside the program directory.
inline constexpr const char* kPhotoDirListName = "Photodirs.txt";

// The photo directory of the request, drawn from the photo directory list
// with the requested directory as one more candidate when it lies within
// the listed directories (see requested_dir.h); remembered in
// PhotoDir once a non-empty one is drawn.  The program directory when the
// list is missing.
std::string GetPhotoDir();
