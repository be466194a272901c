/*
 * Serialises progress records and hands them to the main window as events. Update checks build an
 * ordinary download progress record, so both kinds travel through emit_quietly under one event
 * name.
 */
#include "content/providers/mod_download_progress.h"

#include "command/main_window.h"
#include "serde/json.h"

namespace fernwick::content::providers {

void emit_quietly(std::string_view event, std::string payload_json) {
  if (auto* window = command::MAIN_WINDOW.try_get())
    (*window)->emit(event, std::move(payload_json));
}

void emit_mod_download_progress(const ModDownloadProgress& progress) {
  emit_quietly("mod-download:progress", serde::to_json(progress));
}

// With a total of 5, a current of 4 is still "checking_updates" and 5 is "done"; a total of 0 is
// "done" at once.
void report_update_check_progress(const UpdateCheckProgress& context, std::uint64_t current) {
  emit_mod_download_progress({.id = context.id,
                              .name = context.name,
                              .current = current,
                              .total = context.total,
                              .phase = current < context.total ? "checking_updates" : "done"});
}

}  // namespace fernwick::content::providers
