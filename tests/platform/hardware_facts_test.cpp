/*
 * Checks the readers of processor, graphics, disk and machine id facts against made-up system
 * files. Each test writes text in the layout of /proc, sysfs, pci.ids or a mount table into a
 * temporary folder and passes those paths in, so results do not depend on the machine's own
 * hardware. The disk test is the exception: it measures the real file system that holds the
 * folder.
 */
#include "platform/hardware_facts.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

// Two sockets of two cores with two threads each, as /proc/cpuinfo lists them.
std::string cpuinfo() {
  std::string text;
  int processor = 0;
  for (int socket = 0; socket < 2; ++socket) {
    for (int core = 0; core < 2; ++core) {
      for (int thread = 0; thread < 2; ++thread) {
        text += "processor\t: " + std::to_string(processor) + "\n";
        // Later processors carry different values in these fields, so a reader that takes the last
        // entry instead of the first is caught.
        text += "vendor_id\t: " + std::string(processor == 0 ? "AuthenticAMD" : "Other") + "\n";
        text += "model name\t: " +
                std::string(processor == 0 ? "  AMD Ryzen 7 5800X 8-Core Processor  " : "Later") +
                "\n";
        text += "cpu MHz\t\t: " + std::string(processor == 0 ? "3792.874" : "1000.000") + "\n";
        text += "physical id\t: " + std::to_string(socket) + "\n";
        text += "core id\t\t: " + std::to_string(core) + "\n\n";
        ++processor;
      }
    }
  }
  return text;
}

TEST(HardwareFacts, ReadsTheFirstProcessorAndCountsLogicalAndPhysicalCores) {
  test::TempFolder folder;
  test::write_file(folder / "cpuinfo", cpuinfo());
  const auto cpu = read_cpu_facts(folder / "cpuinfo");
  ASSERT_TRUE(cpu);
  EXPECT_EQ(cpu->brand, "AMD Ryzen 7 5800X 8-Core Processor");
  EXPECT_EQ(cpu->vendor_id, "AuthenticAMD");
  // The fraction is cut off: 3792.874 gives 3792, where rounding would give 3793.
  EXPECT_EQ(cpu->mhz, 3792u);
  EXPECT_EQ(cpu->logical, 8u);
  // Core ids restart at 0 in each socket, so a core is the pair of physical id and core id: 2 x 2
  // = 4. Counting core ids alone would give 2.
  EXPECT_EQ(cpu->physical_cores, 4u);

  // An ARM board lists no physical ids: its logical processors are its cores.
  test::write_file(folder / "arm", "processor\t: 0\nBogoMIPS\t: 48.00\n\nprocessor\t: 1\n");
  const auto arm = read_cpu_facts(folder / "arm");
  ASSERT_TRUE(arm);
  EXPECT_EQ(arm->logical, 2u);
  EXPECT_EQ(arm->physical_cores, 2u);
  EXPECT_EQ(arm->brand, "");

  test::write_file(folder / "empty", "");
  EXPECT_FALSE(read_cpu_facts(folder / "empty"));
  EXPECT_FALSE(read_cpu_facts(folder / "missing"));
}

TEST(HardwareFacts, DisplayControllersOfThePciBusWithTheirNamesAndMemory) {
  test::TempFolder folder;
  const auto device = [&](std::string address, std::string pci_class, std::string vendor,
                          std::string id) {
    const fs::path path = folder / "pci" / address;
    test::write_file(path / "class", pci_class + "\n");
    test::write_file(path / "vendor", vendor + "\n");
    test::write_file(path / "device", id + "\n");
    return path;
  };
  device("0000:00:00.0", "0x060000", "0x8086", "0x4660");  // a host bridge
  device("0000:00:02.0", "0x030000", "0x8086", "0xa780");
  const auto amd = device("0000:03:00.0", "0x030000", "0x1002", "0x73bf");
  test::write_file(amd / "mem_info_vram_total", "17163091968\n");
  // Its vendor is absent from the pci.ids text below, so the name has to come from the label file,
  // with the spaces around it trimmed.
  const auto labelled = device("0000:04:00.0", "0x038000", "0x10de", "0x2684");
  test::write_file(labelled / "label", " Onboard GPU \n");
  // Vendors start at the margin, devices after one tab and subsystems after two. The subsystem
  // line must not be taken for a device.
  test::write_file(
      folder / "pci.ids",
      "# comment\n8086  Intel Corporation\n\ta780  Raptor Lake-S GT1 [UHD Graphics 770]\n"
      "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t73bf  Navi 21 [Radeon RX 6800]\n"
      "\t\t1002 0e3a  subsystem line\n");
  HardwareSources sources;
  sources.pci_devices = folder / "pci";
  // The first list does not exist, so the names must come from the second.
  sources.pci_ids = {folder / "missing.ids", folder / "pci.ids"};
  const auto adapters = read_display_adapters(sources);
  // Four devices were written, but the host bridge has class 0x06. The others, 0x0300 and 0x0380,
  // share the display base class 0x03.
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0].vendor_id, 0x8086);
  EXPECT_EQ(adapters[0].name, "Raptor Lake-S GT1 [UHD Graphics 770]");
  EXPECT_EQ(adapters[0].vram_bytes, 0u);
  EXPECT_EQ(adapters[1].name, "Navi 21 [Radeon RX 6800]");
  // More than 32 bits can hold, so the size must be parsed and kept in a wider type.
  EXPECT_EQ(adapters[1].vram_bytes, 17163091968u);
  EXPECT_EQ(adapters[2].vendor_id, 0x10de);
  EXPECT_EQ(adapters[2].device_id, 0x2684);
  EXPECT_EQ(adapters[2].name, "Onboard GPU");
}

TEST(HardwareFacts, DiskSpaceCountsEachMountedDriveOnce) {
  test::TempFolder folder;
  fs::create_directories(folder / "a b");
  fs::create_directories(folder / "c");
  // Mount tables write a space in a path as the octal escape \040, so this stands for the folder
  // "a b" created above.
  const std::string escaped = (folder.path() / "a").string() + "\\040b";
  test::write_file(folder / "mounts",
                   "/dev/sda1 " + escaped +
                       " ext4 rw 0 0\n"
                       "/dev/sda1 " +
                       (folder / "c").string() +
                       " ext4 rw 0 0\n"  // bind mount
                       "/dev/nvme0n1p2 " +
                       (folder / "c").string() +
                       " ext4 rw 0 0\n"
                       "/dev/loop3 " +
                       (folder / "c").string() +
                       " squashfs ro 0 0\n"
                       "tmpfs /run tmpfs rw 0 0\n"
                       "/dev/sdb1 " +
                       (folder / "gone").string() + " vfat rw 0 0\n");
  const auto measured = fs::space(folder.path());
  const DiskSpace space = mounted_disk_space(folder / "mounts");
  // Two drives count, sda1 and nvme0n1p2, and both mount points lie on the same real file system,
  // hence twice its capacity. The repeated sda1, the loop device, tmpfs and the drive whose folder
  // is missing add nothing.
  EXPECT_EQ(space.total_bytes, 2 * measured.capacity);
  // Free space moves with the other users of the disk; it is that of the two drives counted.
  EXPECT_GT(space.free_bytes, 0u);
  EXPECT_LE(space.free_bytes, space.total_bytes);
}

TEST(HardwareFacts, TheMachineIdIsTrimmedOrItsAbsenceExplained) {
  test::TempFolder folder;
  test::write_file(folder / "machine-id", "abcdef0123456789abcdef0123456789\n");
  EXPECT_EQ(read_machine_id(folder / "machine-id"), "abcdef0123456789abcdef0123456789");
  test::write_file(folder / "blank", "\n");
  // A file holding just a newline is empty after trimming and gets a different message from one
  // that cannot be read.
  EXPECT_EQ(read_machine_id(folder / "blank").error(), (folder / "blank").string() + " is empty");
  EXPECT_EQ(read_machine_id(folder / "none").error(),
            (folder / "none").string() + " cannot be read");
}

}  // namespace
}  // namespace fernwick::platform
