#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fernwick::bench {

/// A lean loopback HTTP/1.1 server for throughput runs: keep-alive, every answer written with
/// one gathered write from memory prepared once, so that the server costs as little as
/// possible and the clients are what is measured. GET /small/... answers `small`,
/// GET /blob/... answers `blob`, anything else 404.
class BenchServer {
 public:
  BenchServer(std::string small, std::string blob, unsigned threads);
  ~BenchServer();

  /// "http://127.0.0.1:PORT"
  [[nodiscard]] std::string base_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fernwick::bench
