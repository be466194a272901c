#pragma once

#include "command/command.h"

namespace fernwick::social::feed {

/// The 24 commands of the social service: feed, posts, bookmarks, profiles, comments, follows,
/// reports and discovery.
command::CommandTable feed_commands();

}  // namespace fernwick::social::feed
