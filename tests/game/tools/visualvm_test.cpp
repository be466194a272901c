/*
 * Takes ensure_visualvm from download through pin check and extraction to an installed program,
 * and launch_visualvm to a running one. The archives are built on the spot and served by a local
 * HTTP server, with the pin normally hashed from the same bytes. The tests cover a fresh
 * installation, failures at several steps, and a kept archive that no longer matches. After a
 * failure the tools folder has to hold the earlier program and no extra entries.
 */
#include "game/tools/visualvm.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/wait_until.h"
#include "support/zip_builder.h"

namespace fernwick::game::tools {
namespace {

namespace fs = std::filesystem;
using test::ZipMember;

/// A VisualVM archive whose program is a script that records the pid it was opened on.
std::string visualvm_archive(const test::TempFolder& folder, std::vector<ZipMember> members) {
  // Calls with the same folder reuse this path. That works because the bytes are returned, so an
  // earlier archive no longer depends on the file.
  const auto zip = folder / "built.zip";
  // Found without the test:: prefix through argument-dependent lookup, as ZipMember belongs to
  // that namespace.
  write_zip(zip, members);
  return test::read_file(zip);
}

// The script writes its first two arguments to opened_record without a newline, so the test can
// compare the exact text. The last member points above the extraction folder and must not be
// written there.
std::vector<ZipMember> good_members(const fs::path& opened_record) {
  return {
      {"visualvm_221/", "", ZipMember::Kind::Directory},
      {"visualvm_221/bin/visualvm",
       "#!/bin/sh\nprintf '%s %s' \"$1\" \"$2\" > '" + opened_record.string() + "'\n"},
      {"visualvm_221/etc/visualvm.conf", "conf"},
      {"../escaped.txt", "outside"},
  };
}

struct Served {
  test::FakeHttpServer server;
  std::string archive;
  // The pin is passed in rather than hashed from archive, so a case can give a wrong or empty one.
  VisualVmSource source(const fs::path& tools, const std::string& pin) {
    return {{server.url("/visualvm_221.zip"), pin}, tools};
  }
};

TEST(VisualVmTest, DownloadsChecksExtractsAndOpensOnThePid) {
  test::TempFolder folder;
  const auto opened = folder / "opened.txt";
  Served served;
  served.archive = visualvm_archive(folder, good_members(opened));
  served.server.on("GET", "/visualvm_221.zip").reply(test::FakeResponse::text(200, served.archive));
  const auto tools = folder / "game" / "tools" / "visualvm";
  const auto pin = net::http::sha256_hex(served.archive);

  const auto program = test::run_async(ensure_visualvm(served.source(tools, pin)));
  ASSERT_TRUE(program) << program.error();
  EXPECT_EQ(*program, tools / "visualvm_221" / "bin" / "visualvm");
  EXPECT_EQ(test::read_file(tools / "visualvm_221" / "etc" / "visualvm.conf"), "conf");
  // Extracting straight into tools would put the escaping member in game/tools, and one level
  // further up is checked as well. A copy landing inside tools would show up in the listing below.
  EXPECT_FALSE(fs::exists(tools.parent_path() / "escaped.txt"));
  EXPECT_FALSE(fs::exists(folder / "game" / "escaped.txt"));
  // Only the program and the kept archive: no staging folder or partial file is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tools)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so the names are sorted before comparing.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"visualvm_221", "visualvm_221.zip"}));

  // The second call of a launch finds it installed and does not download again.
  ASSERT_TRUE(test::run_async(ensure_visualvm(served.source(tools, pin))));
  // The count covers both calls, so 1 means the second made no request.
  EXPECT_EQ(served.server.count("/visualvm_221.zip"), 1u);

  ASSERT_TRUE(launch_visualvm(*program, 4242));
  // The script runs as its own process, and the shell creates the output file before printf fills
  // it. Waiting for the file alone could therefore read it while still empty.
  ASSERT_TRUE(
      test::wait_until([&] { return fs::exists(opened) && test::read_file(opened) != ""; }));
  EXPECT_EQ(test::read_file(opened), "--openpid 4242");
  EXPECT_FALSE(launch_visualvm(folder / "missing", 1));
}

TEST(VisualVmTest, FailuresNameTheirStepAndLeaveTheEarlierState) {
  test::TempFolder folder;
  const auto good = visualvm_archive(folder, good_members(folder / "opened.txt"));
  const auto without_program =
      visualvm_archive(folder, {{"visualvm_221/etc/visualvm.conf", "conf"}});
  struct Case {
    const char* label;
    test::FakeResponse served;
    std::string pin;
    std::string error;
  };
  // The errors are compared as prefixes, since some go on with a detail such as a path. For the
  // garbage and the archive without a program the pin matches what is served, so these cases get
  // past the checksum and fail at the later steps.
  const Case cases[] = {
      {"not found", test::FakeResponse::status_only(404), net::http::sha256_hex(good),
       "VisualVM download failed: HTTP 404 Not Found"},
      {"other bytes than pinned", test::FakeResponse::text(200, good),
       net::http::sha256_hex("other"), "The VisualVM archive does not match its pinned SHA-256"},
      {"no pin known", test::FakeResponse::text(200, good), "",
       "No pinned checksum of the VisualVM archive is known"},
      {"not an archive", test::FakeResponse::text(200, "garbage"), net::http::sha256_hex("garbage"),
       "Failed to extract VisualVM: "},
      {"no program inside", test::FakeResponse::text(200, without_program),
       net::http::sha256_hex(without_program),
       "VisualVM executable not found after extraction at "},
  };
  for (const auto& c : cases) {
    Served served;
    served.server.on("GET", "/visualvm_221.zip").reply(c.served);
    // The label serves as folder name, which gives each case its own tools folder inside the
    // shared temporary one.
    const auto tools = folder / c.label;
    // An earlier, changed installation stays as it was when the new one cannot be made.
    test::write_file(tools / "visualvm_221" / "bin" / "visualvm", "old");
    // These bytes match none of the pins, so the kept archive cannot stand in for the download.
    test::write_file(tools / "visualvm_221.zip", "changed");
    const auto program = test::run_async(ensure_visualvm(served.source(tools, c.pin)));
    ASSERT_FALSE(program) << c.label;
    EXPECT_TRUE(program.error().starts_with(c.error)) << c.label << ": " << program.error();
    EXPECT_EQ(test::read_file(tools / "visualvm_221" / "bin" / "visualvm"), "old") << c.label;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tools)) ++entries;
    // The two entries are the program folder and the archive written above; a leftover staging
    // folder or partial file would raise the count. The archive's content is not compared.
    EXPECT_EQ(entries, 2u) << c.label;
  }
}

TEST(VisualVmTest, AChangedKeptArchiveIsReplaced) {
  test::TempFolder folder;
  Served served;
  served.archive = visualvm_archive(folder, good_members(folder / "opened.txt"));
  served.server.on("GET", "/visualvm_221.zip").reply(test::FakeResponse::text(200, served.archive));
  const auto tools = folder / "tools";
  // A program file is already in place, so its mere presence must not count as installed when the
  // archive beside it fails the pin.
  test::write_file(tools / "visualvm_221" / "bin" / "visualvm", "tampered");
  test::write_file(tools / "visualvm_221.zip", "tampered");
  const auto program =
      test::run_async(ensure_visualvm(served.source(tools, net::http::sha256_hex(served.archive))));
  ASSERT_TRUE(program) << program.error();
  // Shows that the program was extracted again, not just the archive replaced.
  EXPECT_NE(test::read_file(*program), "tampered");
  EXPECT_EQ(test::read_file(tools / "visualvm_221.zip"), served.archive);
}

}  // namespace
}  // namespace fernwick::game::tools
