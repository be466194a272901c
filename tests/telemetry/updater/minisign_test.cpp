/*
 * Signs a fake AppImage with the minisign command-line tool and checks that the parser and
 * verifier agree with it, then breaks one part at a time. Keys go through parse_public_key first,
 * and the parsed key is passed to verify_minisign with the message and the signature. Refusals are
 * compared by their exact text, which shows which check stopped the input.
 */
#include "telemetry/updater/minisign.h"

#include <gtest/gtest.h>

#include "support/minisign_cli.h"
#include "support/files.h"

namespace fernwick::telemetry::updater {
namespace {

using test::MinisignCli;

// Member order matters here: folder is declared first because signer and path are initialised from
// it. The constructor body then writes the file, so it is on disk before a test asks for a
// signature.
struct Signed {
  test::TempFolder folder;
  MinisignCli signer{folder.path()};
  std::string file = test::fake_appimage("the new launcher");
  std::filesystem::path path = folder / "Fernwick.AppImage";
  Signed() { test::write_file(path, file); }
  MinisignPublicKey key() const { return *parse_public_key(signer.public_key_setting()); }
};

// Folds success and failure into one string, so a test can name the expected refusal directly.
std::string check(std::string_view message, std::string_view signature,
                  const MinisignPublicKey& key) {
  auto verified = verify_minisign(message, signature, key);
  return verified ? "verified" : verified.error();
}

TEST(Minisign, AcceptsWhatDebiansMinisignSignsInBothFormsAndBothEncodings) {
  Signed s;
  const std::string prehashed = s.signer.sign(s.path);
  const std::string legacy = s.signer.sign(s.path, /*legacy=*/true);
  // Two signature forms, each raw and wrapped in base64, give four inputs that must all verify
  // with the same key.
  for (const auto& signature : {prehashed, legacy, test::base64(prehashed), test::base64(legacy)}) {
    EXPECT_EQ(check(s.file, signature, s.key()), "verified") << signature;
  }
  // The key as the file's text and as its key line alone.
  const std::string file = s.signer.public_key_file();
  // Takes everything after the first newline, dropping the comment line. Without a newline, npos +
  // 1 wraps to 0 and the whole text would be used.
  const std::string key_line = file.substr(file.find('\n') + 1);
  for (const auto& form : {file, key_line}) {
    auto key = parse_public_key(form);
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(check(s.file, prehashed, *key), "verified");
  }
}

TEST(Minisign, RefusesAChangedFileAnotherKeyAndAnAlteredTrustedComment) {
  Signed s;
  const std::string prehashed = s.signer.sign(s.path);
  const std::string legacy = s.signer.sign(s.path, true);
  std::string flipped = s.file;
  // Flipping one bit keeps the length the same, so the refusal has to come from the content.
  flipped[flipped.size() - 1] ^= 0x01;
  EXPECT_EQ(check(flipped, prehashed, s.key()), "the signature does not match the file");
  EXPECT_EQ(check(flipped, legacy, s.key()), "the signature does not match the file");

  test::TempFolder other_folder;
  MinisignCli other(other_folder.path());
  EXPECT_EQ(check(s.file, other.sign(s.path), s.key()), "the signature was made with another key");

  std::string tampered = prehashed;
  const auto comment = tampered.find("trusted comment: fernwick update");
  ASSERT_NE(comment, std::string::npos);
  // Both texts are 32 characters long, so the replacement touches the comment alone. The file and
  // its own signature still match, which is why a separate error is expected.
  tampered.replace(comment, 32, "trusted comment: fernwick UPDATE");
  EXPECT_EQ(check(s.file, tampered, s.key()), "the trusted comment of the signature was altered");
  EXPECT_EQ(check(s.file, "not a signature", s.key()), "the signature is not a minisign signature");
}

TEST(Minisign, AKeyThatIsEmptyMalformedOrOfAnotherAlgorithmIsRefused) {
  Signed s;
  std::string file = s.signer.public_key_file();
  std::string key_line = file.substr(file.find('\n') + 1);
  // The line ending has to go first, or the cut of four characters below would remove newlines
  // along with key data.
  while (!key_line.empty() && (key_line.back() == '\n' || key_line.back() == '\r')) {
    key_line.pop_back();
  }
  // "RW" starts the base64 of "Ed"; "RU" is "E" followed by a different letter.
  std::string other_algorithm = key_line;
  // In base64 W is 22 and X is 23, so this changes a single bit in the second decoded byte. The
  // key keeps its length and still decodes, which leaves the algorithm check to refuse it.
  other_algorithm[1] = 'X';
  const std::pair<std::string, const char*> cases[] = {
      {"", "the update public key is not configured"},
      {"   \n", "the update public key is not configured"},
      {"RWQ=", "the update public key is not a minisign public key"},
      {"untrusted comment: minisign public key", "the update public key has no key line"},
      {key_line.substr(0, key_line.size() - 4),
       "the update public key is not a minisign public key"},
      {other_algorithm, "the update public key is of an unknown algorithm"},
  };
  for (const auto& [configured, text] : cases) {
    auto key = parse_public_key(configured);
    ASSERT_FALSE(key) << configured;
    EXPECT_EQ(key.error(), text) << configured;
  }
}

}  // namespace
}  // namespace fernwick::telemetry::updater
