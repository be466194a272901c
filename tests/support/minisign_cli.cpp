/*
 * Runs the minisign program and exchanges keys and signatures with it through files in one folder.
 * The constructor makes the key pair that the other methods read, and sign() leaves its signature
 * file beside the keys before answering its text. A run that fails becomes an exception carrying
 * the program's error output.
 */
#include "support/minisign_cli.h"

#include <stdexcept>

#include <openssl/evp.h>

#include "platform/process.h"
#include "support/files.h"

namespace fernwick::test {
namespace {

void run(std::vector<std::string> args) {
  platform::Command command;
  command.program = "minisign";
  command.args = std::move(args);
  const auto result = platform::run_and_capture(command, std::chrono::seconds(60));
  if (!result.status.success()) throw std::runtime_error("minisign failed: " + result.err);
}

}  // namespace

MinisignCli::MinisignCli(std::filesystem::path folder) : folder_(std::move(folder)) {
  // With -W the secret key has no password, so sign() can run with nobody there to type one.
  run({"-G", "-W", "-p", (folder_ / "key.pub").string(), "-s", (folder_ / "key.sec").string()});
}

std::string MinisignCli::public_key_file() const { return read_file(folder_ / "key.pub"); }

std::string MinisignCli::public_key_setting() const { return base64(public_key_file()); }

std::string MinisignCli::sign(const std::filesystem::path& file, bool legacy,
                              const std::string& trusted_comment) const {
  // Only the file's name counts: a.bin gives a.bin.minisig in folder_, and a file called a.bin
  // from another folder shares that path.
  const auto signature = folder_ / (file.filename().string() + (legacy ? ".legacy" : ".minisig"));
  std::vector<std::string> args = {"-S",
                                   "-s",
                                   (folder_ / "key.sec").string(),
                                   "-m",
                                   file.string(),
                                   "-x",
                                   signature.string(),
                                   "-t",
                                   trusted_comment};
  if (legacy) args.push_back("-l");
  run(args);
  return read_file(signature);
}

std::string base64(const std::string& bytes) {
  // Each started group of 3 bytes takes 4 characters: 4 bytes need 4 * ((4 + 2) / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::string fake_appimage(const std::string& tail) {
  // The literal is split so that the hex escapes do not swallow the E and the A, which are hex
  // digits too. The explicit length keeps the NUL inside it; with the 5 zero bytes, `tail` starts
  // at offset 16.
  return std::string(
             "\x7f"
             "ELF\x02\x01\x01\x00"
             "AI\x02",
             11) +
         std::string(5, '\0') + tail;
}

}  // namespace fernwick::test
