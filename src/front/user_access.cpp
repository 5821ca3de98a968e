/*
 * Builds UserIds from the password database together with the user's full group list. MayAccess
 * answers from the system for the user the process runs as, and from the file's owner, group and
 * mode bits for anyone else.
 */
#include "front/user_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

UserIds FromPasswd(const passwd& entry) {
  UserIds user{entry.pw_name, entry.pw_uid, entry.pw_gid, {}};
  int count = 32;
  for (;;) {
    user.groups.resize(static_cast<std::size_t>(count));
    int wanted = count;
    // getgrouplist fails when the buffer is too small and sets wanted to the count it needs; the
    // loop retries with that count, or doubles when wanted did not grow.
    if (::getgrouplist(entry.pw_name, entry.pw_gid, user.groups.data(), &wanted) >= 0) {
      user.groups.resize(static_cast<std::size_t>(wanted));
      return user;
    }
    count = wanted > count ? wanted : count * 2;
  }
}

}  // namespace

std::optional<UserIds> LookUpUser(const std::string& name) {
  const passwd* entry = ::getpwnam(name.c_str());
  if (!entry) return std::nullopt;
  return FromPasswd(*entry);
}

UserIds CurrentUser() {
  const uid_t uid = ::geteuid();
  if (const passwd* entry = ::getpwuid(uid)) return FromPasswd(*entry);
  return UserIds{std::to_string(uid), uid, ::getegid(), {::getegid()}};
}

bool MayAccess(const UserIds& user, const std::string& path, Need need) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const bool directory = S_ISDIR(st.st_mode);
  if (user.uid == ::geteuid()) {
    int mode = need == Need::Read ? R_OK : W_OK;
    if (directory) mode |= X_OK;
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
  }
  // root passes every read and write check; only execution needs a bit.
  if (user.uid == 0) return true;
  // The first matching class decides, so an owner is judged by the owner bits alone. Example: a
  // directory of mode 0750 gives a group member bits 5; Read wants 4|1 = 5 and passes, while Write
  // wants 2|1 = 3 and fails.
  int shift;  // selects the owner's, the group's or the others' three bits
  if (st.st_uid == user.uid) {
    shift = 6;
  } else if (std::find(user.groups.begin(), user.groups.end(), st.st_gid) != user.groups.end()) {
    shift = 3;
  } else {
    shift = 0;
  }
  const unsigned bits = (st.st_mode >> shift) & 7u;
  const unsigned wanted = (need == Need::Read ? 4u : 2u) | (directory ? 1u : 0u);
  return (bits & wanted) == wanted;
}
