/*
 * Drops root before the job runs: groups and gid go first, since setuid() gives up the right to
 * change them.
 */
#include "support/child_as_user.h"

#include <grp.h>
#include <unistd.h>

namespace fernwick::test {

ChildAsUser::ChildAsUser(unsigned uid, const std::function<std::string()>& job)
    : child_([uid, &job] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(4);
        return job();
      }) {}

}  // namespace fernwick::test
