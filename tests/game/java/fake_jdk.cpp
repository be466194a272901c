#include "fake_jdk.h"

#include <fmt/format.h>

#include "support/files.h"

namespace fernwick::game::java::test {

namespace fs = std::filesystem;

fs::path write_fake_java(const fs::path& home, const FakeJava& fake) {
  const fs::path bin = home / "bin";
  fs::create_directories(bin);
  const fs::path java = bin / "java";
  fernwick::test::write_file(bin / "java.err", fake.err);
  fernwick::test::write_file(bin / "java.out", fake.out);
  std::string script = "#!/bin/sh\n";
  // With exec, sleep takes over the shell's own process, so stopping that process leaves no child
  // behind and nothing is printed first.
  if (fake.hangs) script += "exec sleep 60\n";
  script += "cat \"$0.out\"\ncat \"$0.err\" >&2\n";
  script += fmt::format("exit {}\n", fake.exit_code);
  fernwick::test::write_file(java, script);
  fs::permissions(java, fake.executable
                            ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                            : fs::perms::owner_read | fs::perms::owner_write);
  return java;
}

}  // namespace fernwick::game::java::test
