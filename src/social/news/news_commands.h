#pragma once

#include "command/command.h"

namespace fernwick::social::news {

/// The news: a page of posts from the news server, and a news picture by its URL.
command::CommandTable news_commands();

}  // namespace fernwick::social::news
