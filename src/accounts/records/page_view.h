#pragma once

#include <variant>
#include <vector>

#include "accounts/records/account_records.h"

namespace fernwick::accounts::records {

/// A Microsoft account as the page sees it: no token record.
struct MicrosoftAccountView {
  std::string username;
  Uuid unique_id;
  std::vector<MojangSkin> skins;
  bool invalid_token = false;
  std::int64_t played_time = 0;
  UtcNanos created_at{};
  std::optional<UtcNanos> last_played;
};

/// An account on its way to the page (command answers, event payloads). It never carries a
/// token: a Microsoft account loses both token records, the product account its session.
using AccountView = std::variant<MicrosoftAccountView, FernwickProfile, FreeProfile>;

AccountView page_view(const AnyProfile& profile);
std::vector<AccountView> page_view(const std::vector<AnyProfile>& profiles);

}  // namespace fernwick::accounts::records

template <>
struct fernwick::serde::Record<fernwick::accounts::records::MicrosoftAccountView> {
  using T = fernwick::accounts::records::MicrosoftAccountView;
  static constexpr std::string_view name = "MicrosoftProfile";
  static constexpr auto fields = std::tuple{field("username", &T::username),
                                            field("unique_id", &T::unique_id),
                                            field("skins", &T::skins),
                                            field("invalid_token", &T::invalid_token),
                                            field("played_time", &T::played_time),
                                            field("created_at", &T::created_at),
                                            field("last_played", &T::last_played)};
};

template <>
struct fernwick::serde::Tagged<fernwick::accounts::records::AccountView> {
  static constexpr std::string_view name = "AnyProfile";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 3> tags = {"Microsoft", "Fernwick", "Free"};
};
