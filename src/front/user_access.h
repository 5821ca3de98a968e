// What a user other than the one running the program may do with a file,
// judged from the file's owner, group and mode bits (access control lists
// are not looked at).  Used by the operator check, which runs by hand but
// must tell whether the web server's user can write the program directory.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct UserIds {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // every group the user belongs to
};

// The user of that name, or nothing when the system knows no such user.
std::optional<UserIds> LookUpUser(const std::string& name);
// The user the program runs as.
UserIds CurrentUser();

enum class Need { Read, Write };

// Whether `user` may read (or write) the file at `path`; for a directory,
// list (or create and remove entries in) it, which also needs search
// permission.  False when the path does not exist.  For the current user
// the system itself answers; for anyone else the mode bits do.
bool MayAccess(const UserIds& user, const std::string& path, Need need);
