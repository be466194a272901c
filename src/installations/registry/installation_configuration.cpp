/*
 * Turns the text of installations.json into a configuration while telling an absent key from a
 * present one. The text is first parsed into a private record whose two fields stay empty when
 * their key is missing, and the gaps are then filled from the caller's defaults. Errors from
 * parsing pass through to the caller, before any default is made.
 */
#include "installations/registry/installation_configuration.h"

#include "serde/json.h"

namespace fernwick::installations::registry {
namespace {

// A value that is either given (read by T's own rules, so null still fails where T refuses it)
// or left off.
template <class T>
struct Given {
  std::optional<T> value;
};

// The file as read: which keys stood in it.
struct InstallationsFileText {
  Given<std::vector<Installation>> installations;
  Given<std::string> current_installation;
};

}  // namespace
}  // namespace fernwick::installations::registry

template <class T>
struct fernwick::serde::Codec<fernwick::installations::registry::Given<T>> {
  using G = fernwick::installations::registry::Given<T>;
  static void write(Writer& w, const G& g) {
    if (g.value) {
      Codec<T>::write(w, *g.value);
    } else {
      w.null();
    }
  }
  // The value is emplaced before T's codec runs, so a key that stands counts as given even when it
  // holds an empty list or text.
  static void read(Reader& r, G& out) { Codec<T>::read(r, out.value.emplace()); }
  static void read(const Value& v, G& out) { Codec<T>::read(v, out.value.emplace()); }
};

template <>
struct fernwick::serde::Record<fernwick::installations::registry::InstallationsFileText> {
  using T = fernwick::installations::registry::InstallationsFileText;
  static constexpr std::string_view name = "InstallationConfiguration";
  static constexpr auto fields =
      std::tuple{field("installations", &T::installations).defaulted(),
                 field("current_installation", &T::current_installation).defaulted()};
};

namespace fernwick::installations::registry {

InstallationConfiguration read_installations_file(
    std::string_view text, const std::function<InstallationConfiguration()>& make_default) {
  auto file = serde::from_json<InstallationsFileText>(text);
  std::optional<InstallationConfiguration> defaults;
  // One call serves both fields. For {"installations": []} the empty list is kept and only
  // current_installation comes from the defaults.
  if (!file.installations.value || !file.current_installation.value) defaults = make_default();
  InstallationConfiguration config;
  // Dereferencing defaults is sound here and below, since a field without a value has made the
  // check above fill it.
  config.installations = file.installations.value ? std::move(*file.installations.value)
                                                  : std::move(defaults->installations);
  config.current_installation = file.current_installation.value
                                    ? std::move(*file.current_installation.value)
                                    : std::move(defaults->current_installation);
  return config;
}

}  // namespace fernwick::installations::registry
