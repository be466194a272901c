/*
 * Gathers facts about the machine from system text files and folders whose paths the callers pass
 * in. Most values go through read_text(), then trim() and, for numbers, parse_number(); a source
 * that cannot be opened ends as an empty result, a zero or an error text. Display adapters take
 * the longest way: the PCI folders are listed and sorted, filtered by class, and then named from
 * the device's own label or from the PCI name database. No state is kept, so each call reads its
 * sources afresh.
 */
#include "platform/hardware_facts.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace fernwick::platform {
namespace fs = std::filesystem;
namespace {

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of blanks only ends here; the length computed below needs a first and a last character.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// None only when the file cannot be opened: an empty file gives an empty string, which is how
// read_machine_id() tells the two apart.
std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads the digits at the start of the first word and ignores what follows them, so "3599.998"
// gives 3599. None when the word does not start with a digit or the number does not fit in 64
// bits.
std::optional<std::uint64_t> parse_number(std::string_view text, int base = 10) {
  text = std::string_view(text).substr(0, text.find_first_of(" \t\r\n"));
  // std::from_chars knows no "0x" prefix: it would read "0x10de" as 0 and stop at the x.
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  return value;
}

// Octal escapes of /proc/self/mounts ("\040" for a blank).
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Three characters must follow the backslash. "\040" is octal for 32, a blank; a backslash
    // without a number after it is kept as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      if (const auto code = parse_number(text.substr(i + 1, 3), 8)) {
        out += static_cast<char>(*code);
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// "vendor  name" and "\tdevice  name" lines of pci.ids.
std::optional<std::string> pci_name(const std::vector<fs::path>& databases, std::uint16_t vendor,
                                    std::uint16_t device) {
  // The first database that opens decides, even when it lacks the device; the next is tried only
  // when one cannot be opened.
  for (const auto& database : databases) {
    std::ifstream in(database);
    if (!in) continue;
    char vendor_text[5];
    char device_text[5];
    std::snprintf(vendor_text, sizeof(vendor_text), "%04x", vendor);
    std::snprintf(device_text, sizeof(device_text), "%04x", device);
    std::string line;
    bool in_vendor = false;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] != '\t') {
        // Vendor lines start at the left edge, so the next one ends the block of the vendor
        // sought. Within it, lines with two tabs are subsystems and are passed over.
        if (in_vendor) break;
        in_vendor = line.starts_with(vendor_text);
      } else if (in_vendor && line.size() > 1 && line[1] != '\t' &&
                 line.substr(1).starts_with(device_text)) {
        return trim(line.substr(1 + 4));
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CpuFacts> read_cpu_facts(const fs::path& cpuinfo) {
  const auto text = read_text(cpuinfo);
  if (!text) return std::nullopt;
  CpuFacts facts;
  std::set<std::pair<std::string, std::string>> cores;
  std::string physical_id;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = trim(std::string_view(line).substr(0, colon));
    const std::string value = trim(std::string_view(line).substr(colon + 1));
    if (key == "processor") {
      ++facts.logical;
      // Forgets the package of the block before, so that a processor without a "physical id" does
      // not inherit one.
      physical_id.clear();
    } else if (facts.logical == 1 && key == "model name") {
      facts.brand = value;
    } else if (facts.logical == 1 && key == "vendor_id") {
      facts.vendor_id = value;
    } else if (facts.logical == 1 && key == "cpu MHz") {
      facts.mhz = parse_number(value).value_or(0);
    } else if (key == "physical id") {
      physical_id = value;
    } else if (key == "core id") {
      // Relies on "physical id" standing before "core id" in a block. Two threads of one core give
      // the same pair and count once, while core 0 of packages 0 and 1 gives two pairs.
      cores.emplace(physical_id, value);
    }
  }
  if (facts.logical == 0) return std::nullopt;
  facts.physical_cores = cores.empty() ? facts.logical : cores.size();
  return facts;
}

DiskSpace mounted_disk_space(const fs::path& mounts) {
  DiskSpace space;
  const auto text = read_text(mounts);
  if (!text) return space;
  std::set<std::string> seen;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device;
    std::string mount_point;
    if (!(fields >> device >> mount_point)) continue;
    if (!device.starts_with("/dev/") || device.starts_with("/dev/loop")) continue;
    // A device mounted at several places is listed once for each of them; counting it again would
    // inflate the sums.
    if (!seen.insert(device).second) continue;
    struct statvfs stats {};
    if (::statvfs(unescape(mount_point).c_str(), &stats) != 0) continue;
    // f_blocks and f_bfree count units of f_frsize, not of f_bsize. Free space here includes the
    // blocks that the file system reserves for root.
    const std::uint64_t total = static_cast<std::uint64_t>(stats.f_blocks) * stats.f_frsize;
    if (total == 0) continue;
    space.total_bytes += total;
    space.free_bytes += static_cast<std::uint64_t>(stats.f_bfree) * stats.f_frsize;
  }
  return space;
}

std::vector<DisplayAdapter> read_display_adapters(const HardwareSources& sources) {
  std::vector<fs::path> devices;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sources.pci_devices, error)) {
    devices.push_back(entry.path());
  }
  // The order of a directory listing is unspecified; sorting by path gives the order of the PCI
  // addresses.
  std::ranges::sort(devices);
  std::vector<DisplayAdapter> adapters;
  for (const auto& device : devices) {
    const auto pci_class = read_text(device / "class").and_then([](const std::string& t) {
      return parse_number(trim(t), 16);
    });
    // The class code holds the base class in its top byte: 0x030000 >> 16 is 0x03, and so is
    // 0x030200, so each kind of display controller passes.
    if (!pci_class || (*pci_class >> 16) != 0x03) continue;
    DisplayAdapter adapter;
    adapter.vendor_id = static_cast<std::uint16_t>(
        read_text(device / "vendor")
            .and_then([](const std::string& t) { return parse_number(trim(t), 16); })
            .value_or(0));
    adapter.device_id = static_cast<std::uint16_t>(
        read_text(device / "device")
            .and_then([](const std::string& t) { return parse_number(trim(t), 16); })
            .value_or(0));
    adapter.vram_bytes = read_text(device / "mem_info_vram_total")
                             .and_then([](const std::string& t) { return parse_number(trim(t)); })
                             .value_or(0);
    // A label that is there and not blank wins over the database. When neither has a name, the
    // adapter is still listed, with an empty one.
    const auto label = read_text(device / "label").transform(trim);
    adapter.name =
        label && !label->empty()
            ? *label
            : pci_name(sources.pci_ids, adapter.vendor_id, adapter.device_id).value_or("");
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::expected<std::string, std::string> read_machine_id(const fs::path& path) {
  const auto text = read_text(path);
  if (!text) return std::unexpected(path.string() + " cannot be read");
  std::string id = trim(*text);
  if (id.empty()) return std::unexpected(path.string() + " is empty");
  return id;
}

}  // namespace fernwick::platform
