#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fernwick::nbt {

/// One entry of the game's server list as far as the launcher reads it.
struct ServerEntry {
  std::string name;
  std::string ip;

  bool operator==(const ServerEntry&) const = default;
};

/// The entries of a servers.dat file (uncompressed or gzip), in list order. Throws nbt::Error
/// when the file cannot be read or parsed.
std::vector<ServerEntry> read_server_list(const std::filesystem::path& servers_dat);

/// Makes the server `address` the first entry of servers.dat in `game_dir`, named `name`: an
/// entry with that address is moved to the front and renamed (its other keys kept), else a new
/// one (name, ip, hidden 0) is put first. The other entries keep their order and every key.
/// The game directory is created when missing. A servers.dat that cannot be parsed is kept as
/// servers.dat.bak before a fresh list is written; the file is always replaced through a
/// temporary file. Throws nbt::Error: "Failed to create game directory {}: {}",
/// "Failed to read {}: {}", "Failed to rename {}: {}", "Failed to serialize servers.dat: {}",
/// "Failed to write {}: {}".
void add_server_entry(const std::filesystem::path& game_dir, const std::string& address,
                      const std::string& name);

/// Puts a co-op lobby's relay `address` first in servers.dat of `game_dir`, named "Fernwick: "
/// and `label`, and removes the relay entries of earlier lobbies (an `ip` ending with
/// `relay_suffix`, compared byte for byte). Otherwise as add_server_entry, whose lock it shares.
void set_lobby_server_entry(const std::filesystem::path& game_dir, const std::string& address,
                            const std::string& label, std::string_view relay_suffix);

}  // namespace fernwick::nbt
