#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "serde/ordered_value.h"
#include "serde/record.h"
#include "serde/std_codecs.h"
#include "serde/value.h"
#include "social/social_client.h"

namespace fernwick::social::catalog {

/// One page of the server catalogue: its entries and the service's paging information, both
/// passed on unchanged (`page` null when the service gave none).
struct ServerPage {
  std::vector<serde::OrderedValue> content;
  serde::OrderedValue page;
};

}  // namespace fernwick::social::catalog

template <>
struct fernwick::serde::Record<fernwick::social::catalog::ServerPage> {
  using T = fernwick::social::catalog::ServerPage;
  static constexpr std::string_view name = "ServerPage";
  static constexpr auto fields =
      std::tuple{field("content", &T::content).defaulted(), field("page", &T::page).defaulted()};
};

namespace fernwick::social::catalog {

/// The first page and the page size when the page names none.
inline constexpr std::uint32_t kDefaultPage = 0;
inline constexpr std::uint32_t kDefaultPageSize = 20;

/// A page of the catalogue ("catalog?page={}&size={}"), with the token when signed in.
boost::asio::awaitable<ServerPage> servers_catalog(const SocialClient& client, std::uint32_t page,
                                                   std::uint32_t size);
/// One server's details, any JSON value, with the token when signed in.
boost::asio::awaitable<serde::OrderedValue> server_details(const SocialClient& client,
                                                           std::string id);
/// One server's rules, a JSON array; never with the token.
boost::asio::awaitable<std::vector<serde::OrderedValue>> server_rules(const SocialClient& client,
                                                                      std::string id);

}  // namespace fernwick::social::catalog
