#include "nbt/server_list.h"

#include <mutex>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "nbt/error.h"
#include "nbt/gzip.h"
#include "nbt/reader.h"
#include "nbt/writer.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "util/file/path_lock.h"

namespace fernwick::nbt {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kServersKey = "servers";
// No server list comes near these bounds: a file, its unpacked bytes and its tags each stay
// below 16 MiB, so a hostile file costs little memory however it is built.
constexpr std::size_t kMaxServerListBytes = std::size_t{16} << 20;

// The file's bytes, or nothing when it does not exist.
std::optional<std::string> read_file(const fs::path& path) {
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return std::nullopt;
  if (!fs::is_regular_file(path, ec)) {
    throw Error(fmt::format("Failed to read {}: not a regular file", path.string()));
  }
  if (const auto size = fs::file_size(path, ec); !ec && size > kMaxServerListBytes) {
    throw Error(fmt::format("Failed to read {}: the file is larger than {} bytes", path.string(),
                            kMaxServerListBytes));
  }
  auto bytes = platform::read_file_bytes(path);
  if (!bytes) {
    throw Error(fmt::format("Failed to read {}: {}", path.string(), bytes.error().message()));
  }
  return std::move(*bytes);
}

// The root compound of a server list; its "servers" entry is a list of compounds.
NamedTag parse_server_list(std::string_view bytes) {
  const std::string unpacked = is_gzip(bytes) ? gunzip(bytes, kMaxServerListBytes) : std::string();
  NamedTag root =
      read_nbt(is_gzip(bytes) ? std::string_view(unpacked) : bytes, kMaxServerListBytes);
  auto* compound = root.tag.get_if<Compound>();
  if (compound == nullptr) throw Error("the root tag is not a compound");
  Tag* servers = compound->find(kServersKey);
  if (servers == nullptr) {
    compound->set(kServersKey, List{TagType::kCompound, {}});
    return root;
  }
  auto* list = servers->get_if<List>();
  if (list == nullptr || (list->size() != 0 && list->element_type != TagType::kCompound)) {
    throw Error("\"servers\" is not a list of compounds");
  }
  if (list->element_type != TagType::kCompound) *list = List{TagType::kCompound, {}};
  return root;
}

NamedTag empty_server_list() {
  NamedTag root;
  Compound compound;
  compound.set(kServersKey, List{TagType::kCompound, {}});
  root.tag = std::move(compound);
  return root;
}

std::string string_entry(const Compound& entry, std::string_view key) {
  const Tag* tag = entry.find(key);
  const auto* text = tag ? tag->get_if<std::string>() : nullptr;
  return text ? *text : std::string();
}

// servers.dat.bak, or the first of servers.dat.bak.1, .2, ... that does not exist: a broken
// file set aside never replaces one set aside before (the user's list may be in it). Called
// under the file's lock.
fs::path free_backup_name(const fs::path& servers_dat) {
  fs::path backup = servers_dat;
  backup += ".bak";
  std::error_code ec;
  for (int n = 1; fs::symlink_status(backup, ec).type() != fs::file_type::not_found; ++n) {
    backup = servers_dat;
    backup += fmt::format(".bak.{}", n);
  }
  return backup;
}

// One lock per servers.dat, for every edit of it in this process: the page's additions and a
// lobby's entry are read, changed and written one after the other.
std::unique_lock<std::mutex> lock_server_list(const fs::path& servers_dat) {
  std::error_code ec;
  auto key = fs::weakly_canonical(servers_dat, ec);
  if (ec) key = fs::absolute(servers_dat, ec);
  return util::file::lock_path(key);
}

// The list read from `servers_dat`; an unparsable file is moved to servers.dat.bak first. An
// empty file (as a fresh game directory holds) is an empty list.
NamedTag load_or_set_aside(const fs::path& servers_dat) {
  const std::optional<std::string> bytes = read_file(servers_dat);
  if (!bytes || bytes->empty()) return empty_server_list();
  try {
    return parse_server_list(*bytes);
  } catch (const fernwick::Error& e) {
    log::logger("coop::servers_dat")
        .warn("Failed to parse {}: {}; backing up and starting fresh", servers_dat.string(),
              e.what());
  }
  const fs::path backup = free_backup_name(servers_dat);
  std::error_code ec;
  fs::rename(servers_dat, backup, ec);
  if (ec) throw Error(fmt::format("Failed to rename {}: {}", servers_dat.string(), ec.message()));
  return empty_server_list();
}

}  // namespace

std::vector<ServerEntry> read_server_list(const fs::path& servers_dat) {
  const std::optional<std::string> bytes = read_file(servers_dat);
  if (!bytes) throw Error(fmt::format("Failed to read {}: file not found", servers_dat.string()));
  const NamedTag root = parse_server_list(*bytes);
  std::vector<ServerEntry> entries;
  const auto& list = *root.tag.get_if<Compound>()->find(kServersKey)->get_if<List>()->tags();
  for (const Tag& item : list) {
    const auto& entry = *item.get_if<Compound>();
    entries.push_back({string_entry(entry, "name"), string_entry(entry, "ip")});
  }
  return entries;
}

namespace {

// Reads servers.dat of `game_dir` under its lock, lets `change` edit the list and writes it.
template <class Change>
void edit_server_list(const fs::path& game_dir, Change change) {
  std::error_code ec;
  fs::create_directories(game_dir, ec);
  if (ec) {
    throw Error(
        fmt::format("Failed to create game directory {}: {}", game_dir.string(), ec.message()));
  }
  const fs::path servers_dat = game_dir / "servers.dat";
  const auto lock = lock_server_list(servers_dat);
  NamedTag root = load_or_set_aside(servers_dat);
  change(*root.tag.get_if<Compound>()->find(kServersKey)->get_if<List>()->tags());
  std::string bytes;
  try {
    bytes = write_nbt(root);
  } catch (const fernwick::Error& e) {
    throw Error(fmt::format("Failed to serialize servers.dat: {}", e.what()));
  }
  try {
    platform::atomic_write_file(servers_dat, bytes);
  } catch (const fernwick::Error& e) {
    throw Error(e.what());
  }
}

// The entry with this address moves first (other keys kept), else a new one is put first.
void upsert(std::vector<Tag>& items, const std::string& address, const std::string& name) {
  Compound entry;
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (string_entry(*it->get_if<Compound>(), "ip") == address) {
      entry = std::move(*it->get_if<Compound>());
      items.erase(it);
      break;
    }
  }
  entry.set("name", name);
  entry.set("ip", address);
  if (entry.find("hidden") == nullptr) entry.set("hidden", std::int8_t{0});
  items.insert(items.begin(), std::move(entry));
}

}  // namespace

void add_server_entry(const fs::path& game_dir, const std::string& address,
                      const std::string& name) {
  edit_server_list(game_dir, [&](std::vector<Tag>& items) { upsert(items, address, name); });
}

void set_lobby_server_entry(const fs::path& game_dir, const std::string& address,
                            const std::string& label, std::string_view relay_suffix) {
  edit_server_list(game_dir, [&](std::vector<Tag>& items) {
    std::erase_if(items, [&](const Tag& item) {
      const Tag* ip = item.get_if<Compound>()->find("ip");
      const auto* text = ip ? ip->get_if<std::string>() : nullptr;
      return text != nullptr && text->ends_with(relay_suffix) && *text != address;
    });
    upsert(items, address, "Fernwick: " + label);
  });
}

}  // namespace fernwick::nbt
