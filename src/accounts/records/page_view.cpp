/*
 * Copies accounts into the form the page gets, without their tokens. The list overload applies the
 * single one to each account and keeps the order.
 */
#include "accounts/records/page_view.h"

namespace fernwick::accounts::records {
namespace {

struct ToView {
  AccountView operator()(const MicrosoftProfile& p) const {
    // Filled by position, so the order must follow the members of MicrosoftAccountView.
    return MicrosoftAccountView{p.username,    p.unique_id,  p.skins,      p.invalid_token,
                                p.played_time, p.created_at, p.last_played};
  }
  AccountView operator()(const FernwickProfile& p) const {
    // Copies everything first; a secret added to FernwickProfile outside its session would have to
    // be cleared here too.
    FernwickProfile view = p;
    view.session = FernwickSession{};
    return view;
  }
  AccountView operator()(const FreeProfile& p) const { return p; }
};

}  // namespace

AccountView page_view(const AnyProfile& profile) { return std::visit(ToView{}, profile); }

std::vector<AccountView> page_view(const std::vector<AnyProfile>& profiles) {
  std::vector<AccountView> views;
  views.reserve(profiles.size());
  for (const AnyProfile& p : profiles) views.push_back(page_view(p));
  return views;
}

}  // namespace fernwick::accounts::records
