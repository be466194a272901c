#include "app/install_support.h"

#include <gtest/gtest.h>

namespace fernwick::app {
namespace {

constexpr std::string_view kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 22 0:35 / /opt ro,nosuid shared:2 - squashfs /dev/loop0 ro\n"
    "41 40 0:36 / /opt/apps rw shared:3 - tmpfs tmpfs rw\n"
    "42 22 0:37 / /media/my\\040disk ro shared:4 - vfat /dev/sdb1 ro\n"
    "43 22 0:38 / /optional rw shared:5 - tmpfs tmpfs rw\n";

TEST(InstallSupport, OnlyAWritableAppImageCanUpdateItself) {
  struct Case {
    std::optional<std::string_view> appimage;
    InstallSupport expected;
  };
  const Case cases[] = {
      {std::nullopt, InstallSupport::kNotAnAppImage},
      {"", InstallSupport::kNotAnAppImage},
      {"/home/u/Fernwick.AppImage", InstallSupport::kSupported},
      {"/opt/Fernwick.AppImage", InstallSupport::kReadOnlyMount},
      {"/opt/apps/Fernwick.AppImage", InstallSupport::kSupported},
      {"/optional/Fernwick.AppImage", InstallSupport::kSupported},
      {"/media/my disk/Fernwick.AppImage", InstallSupport::kReadOnlyMount},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install_support_for(c.appimage, kMountinfo), c.expected)
        << c.appimage.value_or("(unset)");
  }
  EXPECT_EQ(install_support_text(InstallSupport::kSupported), "supported");
  EXPECT_EQ(install_support_text(InstallSupport::kNotAnAppImage), "notAnAppImage");
  EXPECT_EQ(install_support_text(InstallSupport::kReadOnlyMount), "readOnlyMount");
}

}  // namespace
}  // namespace fernwick::app
