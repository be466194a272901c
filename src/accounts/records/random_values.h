#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "serde/uuid.h"

namespace fernwick::accounts::records {

/// `count` bytes from the operating system's cryptographic generator. Throws fernwick::Error
/// when it cannot deliver.
std::vector<unsigned char> random_bytes(std::size_t count);

/// A random (version 4) UUID.
serde::Uuid random_uuid();

}  // namespace fernwick::accounts::records
