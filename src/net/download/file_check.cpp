#include "net/download/file_check.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "net/http/sha1.h"

namespace fernwick::net::download {
namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

VerificationStatus verify_file_sha1(const fs::path& path, std::string_view expected) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return VerificationStatus::Failed;
  net::http::Sha1 hash;
  std::vector<char> block(kBlock);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    if (got > 0) hash.update(std::string_view(block.data(), got));
    if (got < block.size()) break;
  }
  if (std::ferror(file.get()) != 0) return VerificationStatus::Failed;
  return hash.hex_digest() == expected ? VerificationStatus::Ok : VerificationStatus::Failed;
}

std::optional<VerificationStatus> file_in_place(const DownloadJob& job) {
  std::error_code ec;
  const fs::file_status status = fs::status(job.path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  const std::uintmax_t length = fs::file_size(job.path, ec);
  if (ec) return std::nullopt;
  if (job.size != 0 ? length != job.size : length == 0) return std::nullopt;
  if (job.sha1.empty()) return VerificationStatus::Unverified;
  if (verify_file_sha1(job.path, job.sha1) != VerificationStatus::Ok) return std::nullopt;
  return VerificationStatus::Ok;
}

}  // namespace fernwick::net::download
