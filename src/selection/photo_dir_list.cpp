#include "selection/photo_dir_list.h"

#include <vector>

#include "common/common_routines.h"
#include "front/banner_unit.h"
#include "platform/file_system.h"
#include "platform/random.h"
#include "platform/text_file.h"
#include "selection/requested_dir.h"

std::string GetPhotoDir() {
  if (!PhotoDir.empty()) return PhotoDir;

  const std::string listPath = TCommonRoutines::ProgramDir() + kPhotoDirListName;
  if (!FileExists(listPath)) {
    // Without a list the program directory serves; nothing is remembered,
    // so every later question of the request says so again.
    TraceLog("Did not find " + listPath);
    return TCommonRoutines::ProgramDir();
  }

  // The list is read once, line by line as written.
  TextLines lines = ReadTextFile(listPath);
  std::vector<std::string> listedDirs;
  while (!lines.Eof()) listedDirs.push_back(lines.ReadLine());
  const std::uint32_t listed = static_cast<std::uint32_t>(listedDirs.size());

  // A directory named in the query competes only when it is one of the
  // listed directories or lies inside one; any other is treated as if the
  // query had named none, so a request cannot reach the rest of the server.
  std::string requested = RequestedDir;
  if (!requested.empty() && !IsWithinListedDirs(requested, listedDirs)) {
    TraceLog("Requested directory refused " + requested);
    requested.clear();
  }
  const std::uint32_t candidates = listed + (requested.empty() ? 0 : 1);

  TraceLog("Dir count " + std::to_string(candidates));
  const std::uint32_t drawn = Rng().Random(candidates);
  TraceLog("Dir selected " + std::to_string(drawn));

  // Past the listed lines lies the requested directory, or nothing when
  // there was nothing to draw.  A blank line drawn is an empty answer.
  const std::string answer = drawn < listed ? listedDirs[drawn] : requested;

  PhotoDir = TCommonRoutines::AddTrailingBackslash(answer);
  return PhotoDir;
}
