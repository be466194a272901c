#include "app/deep_link_handler.h"

#include "app/coop_link.h"
#include "app/deep_link.h"
#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::app {
namespace {

void hand_over(const std::vector<std::string>& links) {
  for (const auto& link : links) {
    if (auto id = parse_deep_link(link)) handle_coop_deep_link(*id);
  }
}

}  // namespace

void handle_startup_deep_links(const std::vector<std::string>& launch_args) {
  hand_over(deep_links_among(launch_args));
}

void handle_new_url_event(std::string_view payload_json) {
  std::vector<std::string> links;
  try {
    links = serde::from_json<std::vector<std::string>>(payload_json);
  } catch (const std::exception&) {
    return;
  }
  hand_over(links);
}

}  // namespace fernwick::app
