#pragma once

#include <boost/asio/awaitable.hpp>

#include "config/common_configuration.h"
#include "config/storage_info.h"

namespace fernwick::config {

/// `get_common_config`: a copy of the process-wide settings.
boost::asio::awaitable<CommonConfiguration> get_common_config();

/// `save_common_config`: replaces the settings (keeping the window geometry in memory), writes
/// common.json, then updates the presence and rebuilds the HTTP client. A proxy that the HTTP
/// client cannot use is refused with its text and nothing changes. Throws ConfigError with the
/// write's failure text when common.json could not be written; the new settings stay in force
/// in memory all the same.
boost::asio::awaitable<void> save_common_config(CommonConfiguration config);

/// `get_storage_info`: the disk use of the game folders, icons, installations and the free space;
/// the empty record when the measuring task fails (logged).
boost::asio::awaitable<StorageInfo> get_storage_info();

/// `get_cache_info`: the sizes of the groups `clear_cache` can empty; zeros when the task fails.
boost::asio::awaitable<CacheInfo> get_cache_info();

/// `clear_cache`: empties the selected groups; a failure of the task is logged, never answered.
boost::asio::awaitable<void> clear_cache(ClearCacheOptions options);

}  // namespace fernwick::config
