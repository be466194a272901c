/*
 * Implements the provider interface without a network. Only install_version has an effect, a
 * one-byte file on disk, while categories, search and versions answer with empty results.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modification_provider.h"
#include "core/error.h"
#include "support/files.h"

namespace fernwick::test {

/// A content source whose install_version writes "{version id}.jar" into the target folder,
/// or fails with "download refused" for a project id that starts with "bad".
class FakeContentProvider final : public content::providers::ModificationProvider {
 public:
  std::string_view name() const override { return "modrinth"; }
  boost::asio::awaitable<std::vector<content::providers::ModificationCategory>> categories(
      std::string) const override {
    co_return std::vector<content::providers::ModificationCategory>{};
  }
  boost::asio::awaitable<content::providers::ModificationSearchPage> search(
      content::providers::ModificationSearchRequest) const override {
    co_return content::providers::ModificationSearchPage{};
  }
  boost::asio::awaitable<content::providers::InstalledFile> install(
      content::providers::InstallRequest) const override {
    // With no co_await or co_return here, this is a plain function: the error is thrown by the
    // call itself, before there is an awaitable.
    throw Error("not used");
  }
  boost::asio::awaitable<content::providers::InstalledFile> install_version(
      content::providers::InstallVersionRequest request) const override {
    // This body is a coroutine, so the refusal appears when the task is awaited, and no file has
    // been written by then.
    if (request.project_id.starts_with("bad")) throw Error("download refused");
    // Version id "v1" becomes "v1.jar", and the returned record carries the same name as the file
    // on disk.
    const auto file = request.version_id + ".jar";
    write_file(request.target_dir / file, "x");
    co_return content::providers::InstalledFile{file, request.version_id, std::nullopt};
  }
  boost::asio::awaitable<std::optional<content::providers::AvailableVersion>> versions(
      std::string, std::string, std::optional<std::string>, std::string) const override {
    co_return std::nullopt;
  }
};

}  // namespace fernwick::test
