/*
 * Checks, outside any web server, what requests will need: the program directory, each photo
 * directory of the list, and the history. Report writes every line to the given stream and counts
 * the lines marked as problems. The three checks run in that order on one Report, and
 * RunOperatorCheck turns the final count into the exit code. Access is judged for the web server's
 * user through MayAccess.
 */
#include "front/operator_check.h"

#include <string>
#include <vector>

#include "common/common_routines.h"
#include "common/trace_log.h"
#include "front/user_access.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "selection/history.h"
#include "selection/random_image.h"
#include "selection/photo_dir_list.h"

namespace {

// The files the program writes in its directory, when they exist.
constexpr const char* kWrittenFiles[] = {kHistoryFileName, kTraceFileName, "t_SendImage.jpg", "t_SendImage.gif",
                                         "t_bmpimage.bmp"};

class Report {
 public:
  explicit Report(std::FILE* out) : out_(out) {}

  void Line(const std::string& text) { std::fprintf(out_, "%s\n", text.c_str()); }
  // Counts the problem and writes it indented under the line it belongs to; the count alone
  // decides the exit code.
  void Problem(const std::string& text) {
    ++problems_;
    Line("  PROBLEM: " + text);
  }
  int Problems() const { return problems_; }

 private:
  std::FILE* out_;
  int problems_ = 0;
};

std::string YesNo(bool yes) { return yes ? "yes" : "no"; }

// Keeps number and noun in agreement: 1 gives "1 picture", while 0 and 2 give "0 pictures" and "2
// pictures".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The lines of a text file read with the program's own line rules.
std::vector<std::string> ReadLines(const std::string& path) {
  TextLines text = ReadTextFile(path);
  std::vector<std::string> lines;
  while (!text.Eof()) lines.push_back(text.ReadLine());
  return lines;
}

void CheckProgramDir(Report& report, const std::string& dir, const UserIds& server, const UserIds& me) {
  report.Line("Program directory: " + dir);
  // Your own access is shown only when you are not the server's user; MayAccess asks the system
  // for you and reads mode bits for anyone else.
  if (me.uid != server.uid) report.Line("  writable by you (" + me.name + "): " + YesNo(MayAccess(me, dir, Need::Write)));
  const bool serverWrites = MayAccess(server, dir, Need::Write);
  report.Line("  writable by the web server's user (" + server.name +
              (me.uid == server.uid ? "" : ", judged from owner and mode") + "): " + YesNo(serverWrites));
  if (!serverWrites) {
    report.Problem(server.name + " cannot create files here (history, trace, temporary pictures); make it the owner: chown " +
                   server.name + " " + dir);
  }
  // Only files that already exist are checked; missing ones get created, which needs only the
  // directory's write access checked above.
  for (const char* name : kWrittenFiles) {
    const std::string path = dir + name;
    if (FileExists(path) && !MayAccess(server, path, Need::Write)) {
      report.Problem(std::string(name) + " is not writable by " + server.name + ": chown " + server.name + " " + path);
    }
  }
}

// Counts the pictures of one photo directory as a request sees it: the
// entries matching "*.jpg" in any letter case.  A relative path is taken
// from the program directory, where web servers start the program.
void CheckPhotoDir(Report& report, const std::string& label, const std::string& written, const std::string& programDir,
                   const UserIds& server) {
  std::string dir = NativePath(TCommonRoutines::AddTrailingBackslash(written));
  // A path that does not start with '/' is joined to the program directory, as a request resolves
  // it.
  if (dir.empty() || dir.front() != '/') dir = programDir + dir;
  std::string line = "  " + label + ": " + written;
  // The resolved path is added in parentheses only when it differs from the written one by more
  // than a trailing '/'.
  if (dir != written && dir != written + "/") line += " (" + dir + ")";
  if (!DirectoryExists(dir)) {
    report.Line(line);
    report.Problem("no such directory: " + dir);
    return;
  }
  const std::size_t pictures = FindMatchingNames(dir + kPicturePattern).size();
  report.Line(line + ": " + Count(pictures, "picture", "pictures"));
  // The count is what the current user can list; read access for the server's user is judged
  // separately below.
  if (pictures == 0) report.Problem("no pictures (*.jpg) in " + dir);
  if (!MayAccess(server, dir, Need::Read)) report.Problem(server.name + " cannot read " + dir);
}

void CheckPhotoDirList(Report& report, const std::string& programDir, const UserIds& server) {
  const std::string path = programDir + kPhotoDirListName;
  // Without the list, pictures come from the program directory, which is then checked as the only
  // photo directory.
  if (!FileExists(path)) {
    report.Line(std::string("Photo directory list: no ") + kPhotoDirListName +
                ", so pictures come from the program directory");
    CheckPhotoDir(report, "program directory", programDir, programDir, server);
    return;
  }
  std::vector<std::string> lines;
  // An unreadable list becomes a problem line instead of ending the check through the exception.
  try {
    lines = ReadLines(path);
  } catch (const Exception& error) {
    report.Line(std::string("Photo directory list: ") + path);
    report.Problem(std::string("cannot read it: ") + error.what());
    return;
  }
  report.Line(std::string("Photo directory list: ") + path + ", " + Count(lines.size(), "line", "lines"));
  if (lines.empty()) report.Problem("the list names no directory");
  if (!MayAccess(server, path, Need::Read)) report.Problem(server.name + " cannot read " + path);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string label = "line " + std::to_string(i + 1);
    if (lines[i].empty()) {
      report.Line("  " + label + ": blank");
      report.Problem(label + " is blank: a request that draws it has no photo directory");
    } else if (lines[i].find('\n') != std::string::npos) {
      report.Line("  " + label + ": holds LF line breaks");
      report.Problem("the list needs CR LF line ends; with LF alone its lines run together into one");
    } else {
      CheckPhotoDir(report, label, lines[i], programDir, server);
    }
  }
}

void CheckHistory(Report& report, const std::string& programDir) {
  const std::string path = programDir + kHistoryFileName;
  // A missing history is normal before the first request and is not counted as a problem.
  if (!FileExists(path)) {
    report.Line(std::string("History: none yet (no ") + kHistoryFileName + ")");
    return;
  }
  try {
    report.Line(std::string("History: ") + Count(ReadLines(path).size(), "picture", "pictures") + " in " +
                kHistoryFileName);
  } catch (const Exception& error) {
    report.Line(std::string("History: ") + path);
    report.Problem(std::string("cannot read it: ") + error.what());
  }
}

}  // namespace

int RunOperatorCheck(std::FILE* out, const std::string& serverUser) {
  const UserIds me = CurrentUser();
  // An empty name means kDefaultServerUser. If that user does not exist, the check falls back to
  // the current user, while a named user that does not exist ends with exit code 2.
  std::optional<UserIds> server = LookUpUser(serverUser.empty() ? kDefaultServerUser : serverUser);
  if (!server) {
    if (!serverUser.empty()) {
      std::fprintf(stderr, "snapdeck: no such user: %s\n", serverUser.c_str());
      return 2;
    }
    server = me;
  }
  Report report(out);
  const std::string programDir = TCommonRoutines::ProgramDir();
  CheckProgramDir(report, programDir, *server, me);
  CheckPhotoDirList(report, programDir, *server);
  CheckHistory(report, programDir);
  // Exit 0 when no check counted a problem, 1 otherwise.
  if (report.Problems() == 0) {
    report.Line("OK: nothing found that would make requests fail.");
    return 0;
  }
  report.Line(Count(static_cast<std::size_t>(report.Problems()), "problem", "problems") +
              " found: requests would fail until they are put right.");
  return 1;
}
