/*
 * Stands in for the Modrinth, CurseForge and IP lookup services on one local HTTP server, so that
 * tests need no outside network. The constructor registers the routes; their handlers share one
 * Projects object, and what tests add or set there under its mutex shapes the next answers. The
 * add functions turn a test's short description of a version into the JSON of the service in
 * question and serve its files at the paths that the JSON links to. serve_shared_fixtures loads
 * recorded answers into the same state, replacing what they cover.
 */
#include "support/fakes/content_services.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "net/http/sha1.h"
#include "support/files.h"
#include "support/shared_fixtures.h"
#include "util/text/percent.h"
#include "util/text/query.h"

namespace fernwick::test {
namespace {

using nlohmann::json;

// Keeps letters, digits and the four marks that URLs leave unreserved, and writes each other byte
// as a percent sign and two hex digits: a space, 0x20, becomes %20 from its high half 2 and low
// half 0. Going by unsigned char keeps bytes above 0x7F from becoming negative indices.
std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return out;
}

// The decoded value of the first query pair called `name`.
std::optional<std::string> query_value(const std::string& query, std::string_view name) {
  return util::text::first_value(query, name, util::text::PlusSign::kSpace);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool intersects(const json& have, const std::vector<std::string>& wanted) {
  // No wanted values means no filter, so a query without the parameter matches each version.
  if (wanted.empty()) return true;
  for (const auto& entry : have) {
    if (std::find(wanted.begin(), wanted.end(), entry.get<std::string>()) != wanted.end())
      return true;
  }
  return false;
}

// Modrinth passes its list filters as JSON text in one query parameter, such as
// ["fabric","quilt"]. An absent parameter gives an empty list, which intersects() takes as no
// filter; text that is not a JSON array of strings throws.
std::vector<std::string> json_list(const std::optional<std::string>& text) {
  if (!text) return {};
  return json::parse(*text).get<std::vector<std::string>>();
}

FakeResponse json_answer(const json& value, unsigned status = 200) {
  return FakeResponse::json(value.dump(), status);
}

FakeResponse not_found() {
  return json_answer(
      {{"error", "not_found"}, {"description", "the requested route does not exist"}}, 404);
}

// The path below `prefix`, split at "/", each piece decoded.
std::vector<std::string> pieces_after(std::string_view path, std::string_view prefix) {
  // With the prefix /modrinth/v2/project/ the path /modrinth/v2/project/abc/version gives abc and
  // version. A path that ends right after the prefix gives one empty piece, and one without the
  // prefix gives none. Decoding comes after the split, so an encoded slash stays inside its piece.
  std::vector<std::string> pieces;
  if (!path.starts_with(prefix)) return pieces;
  std::string_view rest = path.substr(prefix.size());
  while (true) {
    const auto slash = rest.find('/');
    pieces.push_back(util::text::percent_decode(rest.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return pieces;
}

const char* kSvg = "<svg viewBox=\"0 0 24 24\"></svg>";

// The name adventure appears once for mods and once for modpacks, so a name alone does not
// identify a category; the second one also covers a null icon.
json composed_modrinth_categories() {
  return json::array({
      {{"icon", kSvg}, {"name", "adventure"}, {"project_type", "mod"}, {"header", "categories"}},
      {{"icon", kSvg}, {"name", "magic"}, {"project_type", "mod"}, {"header", "categories"}},
      {{"icon", nullptr},
       {"name", "adventure"},
       {"project_type", "modpack"},
       {"header", "categories"}},
      {{"icon", kSvg},
       {"name", "16x"},
       {"project_type", "resourcepack"},
       {"header", "resolutions"}},
  });
}

json composed_modrinth_loaders() {
  return json::array({
      {{"icon", kSvg}, {"name", "fabric"}, {"supported_project_types", {"mod", "modpack"}}},
      {{"icon", kSvg}, {"name", "forge"}, {"supported_project_types", {"mod"}}},
  });
}

// A class carries its own id as class_id and parent. Another category carries its class, and as
// parent either that class or a further category, as 424 does below, which sits under 423 in class
// 6.
json curseforge_category(std::int32_t id, std::string name, std::string slug, std::int64_t class_id,
                         std::int64_t parent, bool is_class) {
  return {{"id", id},
          {"gameId", 432},
          {"name", std::move(name)},
          {"slug", slug},
          {"url", "https://www.curseforge.com/minecraft/" + slug},
          {"iconUrl", "https://media.forgecdn.net/avatars/6/38/icon.png"},
          {"dateModified", "2014-05-08T17:42:23.74Z"},
          {"isClass", is_class},
          {"classId", class_id},
          {"parentCategoryId", parent},
          {"displayIndex", 0}};
}

json composed_curseforge_categories() {
  return json::array(
      {curseforge_category(6, "Mods", "mc-mods", 6, 6, true),
       curseforge_category(423, "Map and Information", "map-information", 6, 6, false),
       curseforge_category(421, "API and Library", "library-api", 6, 6, false),
       curseforge_category(424, "Cosmetic", "cosmetic", 6, 423, false),
       curseforge_category(393, "16x", "16x", 12, 12, false),
       curseforge_category(4471, "Modpacks", "modpacks", 4471, 4471, true),
       curseforge_category(4475, "Adventure and RPG", "adventure-and-rpg", 4471, 4471, false)});
}

std::optional<json> fixture_json(std::string_view relative) {
  const auto path = shared_fixture(relative);
  if (!path) return std::nullopt;
  return json::parse(read_file(*path));
}

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

// State behind the handlers. Those that need it hold a shared_ptr to it, so it lives as long as
// they do, and code that reads or changes it after construction locks the mutex first.
struct FakeContentServices::Projects {
  std::mutex mutex;
  std::map<std::string, std::vector<json>> modrinth;    // project id -> versions
  std::map<std::string, std::vector<json>> curseforge;  // project id -> files
  json modrinth_hits = json::array();
  std::int32_t modrinth_total = 0;
  json curseforge_mods = json::array();
  std::int32_t curseforge_total = 0;
  json curseforge_categories = composed_curseforge_categories();
  std::string country = "DE";
  // Applied by delayed(). The tag, category, CDN, file and IP answers do not go through it and
  // come without this wait.
  std::chrono::milliseconds latency{0};

  /// The answer after the services' latency.
  FakeResponse delayed(FakeResponse response) const { return std::move(response.after(latency)); }
};

FakeContentServices::FakeContentServices() : projects_(std::make_shared<Projects>()) {
  auto projects = projects_;
  server_.on("GET", "/modrinth/v2/tag/category").reply(json_answer(composed_modrinth_categories()));
  server_.on("GET", "/modrinth/v2/tag/loader").reply(json_answer(composed_modrinth_loaders()));
  server_.on("GET", "/modrinth/v2/search").reply_with([projects](const RecordedRequest& r) {
    std::lock_guard lock(projects->mutex);
    // The hits are returned as set, whatever the query asks for; offset and limit are only echoed,
    // as 0 and 10 when absent.
    return projects->delayed(
        json_answer({{"hits", projects->modrinth_hits},
                     {"offset", std::stoll(query_value(r.query, "offset").value_or("0"))},
                     {"limit", std::stoll(query_value(r.query, "limit").value_or("10"))},
                     {"total_hits", projects->modrinth_total}}));
  });
  server_.on("GET", "/modrinth/v2/project/*").reply_with([projects](const RecordedRequest& r) {
    const auto pieces = pieces_after(r.path, "/modrinth/v2/project/");
    std::lock_guard lock(projects->mutex);
    // Only the version list of a project is offered here, so the path must be exactly the project
    // id followed by version.
    if (pieces.size() != 2 || pieces[1] != "version") return projects->delayed(not_found());
    const auto found = projects->modrinth.find(pieces[0]);
    if (found == projects->modrinth.end()) return projects->delayed(not_found());
    const auto loaders = json_list(query_value(r.query, "loaders"));
    const auto games = json_list(query_value(r.query, "game_versions"));
    json list = json::array();
    for (const json& version : found->second) {
      // A version must pass both filters, but one common entry is enough for each: with loaders
      // fabric and quilt wanted, a version for fabric alone passes.
      if (intersects(version["loaders"], loaders) && intersects(version["game_versions"], games))
        list.push_back(version);
    }
    return projects->delayed(json_answer(list));
  });
  server_.on("GET", "/modrinth/v2/version/*").reply_with([projects](const RecordedRequest& r) {
    const auto pieces = pieces_after(r.path, "/modrinth/v2/version/");
    std::lock_guard lock(projects->mutex);
    // The request names no project, so the search goes through the versions of all of them.
    for (const auto& [id, versions] : projects->modrinth) {
      for (const json& version : versions) {
        if (pieces.size() == 1 && version["id"] == pieces[0])
          return projects->delayed(json_answer(version));
      }
    }
    return projects->delayed(not_found());
  });
  server_.on("GET", "/curseforge/v1/categories").reply_with([projects](const RecordedRequest&) {
    std::lock_guard lock(projects->mutex);
    return json_answer({{"data", projects->curseforge_categories}});
  });
  server_.on("GET", "/curseforge/v1/mods/search").reply_with([projects](const RecordedRequest& r) {
    std::lock_guard lock(projects->mutex);
    // The index is echoed but capped at 2147483647, the largest signed 32-bit integer: a request
    // for index 3000000000 gets 2147483647 back. The mods returned do not depend on it.
    return projects->delayed(json_answer(
        {{"data", projects->curseforge_mods},
         {"pagination",
          {{"index", std::min<long long>(std::stoll(query_value(r.query, "index").value_or("0")),
                                         2147483647)},
           {"pageSize", std::stoll(query_value(r.query, "pageSize").value_or("50"))},
           {"resultCount", projects->curseforge_mods.size()},
           {"totalCount", projects->curseforge_total}}}}));
  });
  server_.on("GET", "/curseforge/v1/mods/*").reply_with([projects](const RecordedRequest& r) {
    const auto pieces = pieces_after(r.path, "/curseforge/v1/mods/");
    std::lock_guard lock(projects->mutex);
    // The project id must be followed by files. A third piece then picks a single file by its id,
    // and without one the filtered list below is given.
    if (pieces.size() < 2 || pieces[1] != "files") return projects->delayed(not_found());
    const auto found = projects->curseforge.find(pieces[0]);
    if (found == projects->curseforge.end()) return projects->delayed(not_found());
    if (pieces.size() == 3) {
      for (const json& file : found->second) {
        // The id is compared as text, so a piece that is not a number just finds no match instead
        // of throwing.
        if (std::to_string(file["id"].get<std::int64_t>()) == pieces[2])
          return projects->delayed(json_answer({{"data", file}}));
      }
      return projects->delayed(not_found());
    }
    // Values of modLoaderType and the loader names they select. A value that is not in this table,
    // such as 0, leaves the files unfiltered.
    static const std::map<std::string, std::string> kLoaders = {
        {"1", "forge"}, {"4", "fabric"}, {"5", "quilt"}, {"6", "neoforge"}};
    const auto game = query_value(r.query, "gameVersion");
    const auto loader = query_value(r.query, "modLoaderType");
    const auto limit = std::stoul(query_value(r.query, "pageSize").value_or("50"));
    json list = json::array();
    for (const json& file : found->second) {
      std::vector<std::string> versions;
      // gameVersions holds game versions and loader names side by side, as curseforge_file()
      // writes them, so this one list serves both filters. Lower case on both sides lets Fabric
      // match fabric.
      for (const auto& v : file["gameVersions"]) versions.push_back(lower(v.get<std::string>()));
      const auto holds = [&](const std::string& v) {
        return std::find(versions.begin(), versions.end(), lower(v)) != versions.end();
      };
      if (game && !holds(*game)) continue;
      if (loader && kLoaders.contains(*loader) && !holds(kLoaders.at(*loader))) continue;
      // The page size cuts the list from its start; the handler does not read index, so each
      // request gets the first page.
      if (list.size() < limit) list.push_back(file);
    }
    return projects->delayed(json_answer({{"data", list},
                                          {"pagination",
                                           {{"index", 0},
                                            {"pageSize", limit},
                                            {"resultCount", list.size()},
                                            {"totalCount", list.size()}}}}));
  });
  // The batch look-up of files by id (fileIds in the body), across every project.
  server_.on("POST", "/curseforge/v1/mods/files").reply_with([projects](const RecordedRequest& r) {
    // Ids that no project has are left out of the answer rather than refused. The loop goes over
    // the stored files, so asking for an id twice adds no second record. Ids are compared as JSON
    // values and have to be numbers, as curseforge_file() stores them.
    const auto wanted = json::parse(r.body).at("fileIds");
    std::lock_guard lock(projects->mutex);
    json found = json::array();
    for (const auto& [id, files] : projects->curseforge) {
      for (const json& file : files) {
        if (std::find(wanted.begin(), wanted.end(), file["id"]) != wanted.end())
          found.push_back(file);
      }
    }
    return projects->delayed(json_answer({{"data", found}}));
  });
  // Recorded answers name the real CDN; what is served there is never the published file.
  server_.on("GET", "/cdn/*").reply(FakeResponse::text(200, "not the published file"));
  server_.on("GET", "/ipinfo/json").reply_with([projects](const RecordedRequest&) {
    std::lock_guard lock(projects->mutex);
    return json_answer({{"ip", "203.0.113.7"}, {"country", projects->country}});
  });
}

std::string FakeContentServices::cdn_host_map() const {
  return "https://cdn.modrinth.com=" + server_.url("/cdn");
}

nlohmann::json FakeContentServices::settings_file(bool link_resources) const {
  return {{"link_resources", link_resources},
          {"network_settings",
           {{"modrinth_base_url", modrinth_base()},
            {"curseforge_base_url", curseforge_base()},
            {"modrinth_cdn_base_url", ""},
            {"curseforge_cdn_base_url", ""}}}};
}

std::vector<std::pair<std::string, std::string>> FakeContentServices::launcher_environment(
    std::string_view other_origins) const {
  return {{"FERNWICK_IP_INFO_URL", ip_info_base()},
          {"FERNWICK_HOST_MAP", cdn_host_map() + ";" + std::string(other_origins)}};
}

// Returns false, with nothing changed, when there is no fixtures directory. With a directory, a
// single missing file is skipped and what was set before stays, so true does not mean that every
// fixture was loaded.
bool FakeContentServices::serve_shared_fixtures() {
  if (!shared_fixtures_dir()) return false;
  if (auto loaders = fixture_json("modrinth/tag_loader.json"))
    server_.on("GET", "/modrinth/v2/tag/loader").reply(json_answer(*loaders));
  const std::pair<const char*, const char*> versions[] = {
      {"gvQqBUqZ", "modrinth/project_versions_lithium.json"},
      {"fALzjamp", "modrinth/project_versions_chunky_fabric_1.21.1.json"},
      {"NNAgCjsB", "modrinth/project_versions_entityculling_forge.json"},
      {"wKkoqHrH", "modrinth/project_versions_geyser_betas.json"}};
  // Held until the function returns, so handlers see the project data either before the load or
  // after it, not halfway.
  std::lock_guard lock(projects_->mutex);
  for (const auto& [project, file] : versions) {
    if (auto list = fixture_json(file))
      projects_->modrinth[project] = list->get<std::vector<json>>();
  }
  const std::string base = server_.url("");
  // Some recorded answers hold a placeholder where a URL starts. It is replaced in the text before
  // parsing, so that their links lead to this server.
  const auto templated = [&](std::string_view relative) -> std::optional<json> {
    const auto path = shared_fixture(relative);
    if (!path) return std::nullopt;
    std::string text = read_file(*path);
    for (auto at = text.find("{{request.baseUrl}}"); at != std::string::npos;
         at = text.find("{{request.baseUrl}}", at)) {
      text.replace(at, std::string_view("{{request.baseUrl}}").size(), base);
    }
    return json::parse(text);
  };
  if (auto search = templated("curseforge/v1_mods_search_slug_jei.json")) {
    projects_->curseforge_mods = (*search)["data"];
    projects_->curseforge_total = (*search)["pagination"]["totalCount"];
    // The projects' own categories join the recorded class list.
    if (auto classes = fixture_json("curseforge/v1_categories_classesOnly.json")) {
      json categories = (*classes)["data"];
      for (const json& mod : projects_->curseforge_mods) {
        // Taken by value, so that the index set here does not change the recorded mod. A category
        // shared by two mods is added once for each.
        for (json category : mod["categories"]) {
          category["displayIndex"] = 0;
          categories.push_back(category);
        }
      }
      projects_->curseforge_categories = categories;
    }
  }
  if (auto file = templated("curseforge/v1_mod_238222_file_4644453.json")) {
    projects_->curseforge["238222"] = {(*file)["data"]};
    // As long as the published file, but not its bytes.
    server_.on("GET", "/files/" + (*file)["data"]["fileName"].get<std::string>())
        .reply(FakeResponse::text(
            200, std::string((*file)["data"]["fileLength"].get<std::size_t>(), '\0')));
  }
  return true;
}

std::string FakeContentServices::file_path(const std::string& project_id,
                                           const FakeContentFile& file) {
  // An explicit path is used as it is; otherwise id and name are encoded, so project abc with my
  // mod.jar gives /files/abc/my%20mod.jar. Both the served route and the URLs in the records come
  // from here, which keeps them in step.
  return file.path.value_or("/files/" + percent_encode(project_id) + "/" +
                            percent_encode(file.name));
}

void FakeContentServices::serve_file(const std::string& project_id, const FakeContentFile& file) {
  // Serves the real bytes even when the record claims another size or sha1, so a test can offer a
  // file that fails its check.
  server_.on("GET", file_path(project_id, file))
      .reply(FakeResponse::text(200, file.bytes)
                 .with_header("Content-Type", "application/java-archive"));
}

json FakeContentServices::modrinth_version(const std::string& project_id,
                                           const FakeContentVersion& version) const {
  json files = json::array();
  for (const auto& file : version.files) {
    // The sha512 is always computed from the real bytes, while sha1 and size can be overridden in
    // the description. With a wrong sha1 the two hashes in a record therefore disagree.
    net::http::Sha512 sha512;
    sha512.update(file.bytes);
    files.push_back(
        {{"hashes",
          {{"sha1", file.without_sha1 ? "" : file.sha1.value_or(net::http::sha1_hex(file.bytes))},
           {"sha512", sha512.hex_digest()}}},
         {"url", server_.url(file_path(project_id, file))},
         {"filename", file.name},
         {"primary", file.primary},
         {"size", file.size.value_or(file.bytes.size())},
         {"file_type", nullptr}});
  }
  json dependencies = json::array();
  for (const auto& [project, type] : version.dependencies) {
    dependencies.push_back({{"version_id", nullptr},
                            {"project_id", project},
                            {"file_name", nullptr},
                            {"dependency_type", type}});
  }
  return {{"id", version.id},
          {"project_id", project_id},
          {"author_id", "fakeAuthor"},
          {"featured", false},
          {"name", project_id + " " + version.version_number},
          {"version_number", version.version_number},
          {"changelog", ""},
          {"changelog_url", nullptr},
          {"date_published", version.date.value_or("2024-06-17T06:00:13.853652Z")},
          {"downloads", 12},
          {"version_type", version.version_type},
          {"status", "listed"},
          {"requested_status", nullptr},
          {"files", files},
          {"dependencies", dependencies},
          {"game_versions", version.game_versions},
          {"loaders", version.loaders}};
}

json FakeContentServices::curseforge_file(const std::string& project_id,
                                          const FakeContentVersion& version) const {
  // A CurseForge record describes one file, so only the first is used; at() throws if the version
  // has none.
  const FakeContentFile& file = version.files.at(0);
  json game_versions = version.game_versions;
  // Loaders go into the same list as the game versions, where the files handler looks for them:
  // 1.20.1 with loader fabric becomes 1.20.1 and Fabric.
  for (const auto& loader : version.loaders) game_versions.push_back(capitalised(loader));
  json dependencies = json::array();
  for (const auto& [project, type] : version.dependencies) {
    // Only required maps to 3; each other dependency type becomes 2. Project ids have to be
    // numeric strings here, as stoll throws otherwise.
    dependencies.push_back(
        {{"modId", std::stoll(project)}, {"relationType", type == "required" ? 3 : 2}});
  }
  // The version id and the project id become numbers, so the string 238222 is stored as the number
  // 238222. A version type other than release or beta gets release type 3.
  json record = {{"id", std::stoll(version.id)},
                 {"gameId", 432},
                 {"modId", std::stoll(project_id)},
                 {"displayName", version.version_number},
                 {"fileName", file.name},
                 {"releaseType", version.version_type == "release" ? 1
                                 : version.version_type == "beta"  ? 2
                                                                   : 3},
                 {"fileLength", file.size.value_or(file.bytes.size())},
                 {"gameVersions", game_versions},
                 {"dependencies", dependencies}};
  // Left out altogether rather than set to null, so a client meets a missing key.
  // add_curseforge_project still serves the file at its path.
  if (!file.without_url) record["downloadUrl"] = server_.url(file_path(project_id, file));
  if (version.date) record["fileDate"] = *version.date;
  if (!file.without_sha1) {
    // Only the first value follows the bytes or their override; the second is the same constant
    // for each file.
    record["hashes"] =
        json::array({{{"value", file.sha1.value_or(net::http::sha1_hex(file.bytes))}, {"algo", 1}},
                     {{"value", "227343c41d400cea82e949bd411480af"}, {"algo", 2}}});
  }
  return record;
}

void FakeContentServices::add_modrinth_project(std::string project_id,
                                               std::vector<FakeContentVersion> versions) {
  std::vector<json> records;
  for (const auto& version : versions) {
    records.push_back(modrinth_version(project_id, version));
    for (const auto& file : version.files) serve_file(project_id, file);
  }
  // The records go in only after their file routes exist, so a client that sees a version can
  // already fetch its files. Adding a known project id again replaces its versions.
  std::lock_guard lock(projects_->mutex);
  projects_->modrinth[project_id] = std::move(records);
}

void FakeContentServices::add_curseforge_project(std::string project_id,
                                                 std::vector<FakeContentVersion> files) {
  std::vector<json> records;
  for (const auto& file : files) {
    records.push_back(curseforge_file(project_id, file));
    // Just the first file gets a route, matching the one that curseforge_file() puts in the
    // record.
    serve_file(project_id, file.files.at(0));
  }
  std::lock_guard lock(projects_->mutex);
  projects_->curseforge[project_id] = std::move(records);
}

void FakeContentServices::set_modrinth_hits(json hits, std::int32_t total_hits) {
  std::lock_guard lock(projects_->mutex);
  projects_->modrinth_hits = std::move(hits);
  // The total is kept apart from the list, so a test can report 500 results while giving only 20
  // hits.
  projects_->modrinth_total = total_hits;
}

void FakeContentServices::set_curseforge_mods(json mods, std::int32_t total_count) {
  std::lock_guard lock(projects_->mutex);
  projects_->curseforge_mods = std::move(mods);
  projects_->curseforge_total = total_count;
}

void FakeContentServices::set_latency(std::chrono::milliseconds latency) {
  std::lock_guard lock(projects_->mutex);
  // Affects answers built from now on; one already built keeps the delay it was given.
  projects_->latency = latency;
}

void FakeContentServices::set_country(std::string country) {
  std::lock_guard lock(projects_->mutex);
  projects_->country = std::move(country);
}

json FakeContentServices::modrinth_hit(std::string project_id, std::string title,
                                       std::string description) {
  // Only id, title and description vary. The slug is the title in lower case, and the icon URL
  // names the real CDN, the origin that cdn_host_map() maps to this server.
  return {{"project_id", project_id},
          {"project_type", "mod"},
          {"slug", lower(title)},
          {"author", "someone"},
          {"title", title},
          {"description", description},
          {"categories", {"fabric", "utility"}},
          {"display_categories", {"utility"}},
          {"versions", {"1.20.1", "1.20.4"}},
          {"downloads", 1200},
          {"follows", 34},
          {"icon_url", "https://cdn.modrinth.com/data/" + project_id + "/icon.png"},
          {"date_created", "2023-01-01T00:00:00Z"},
          {"date_modified", "2024-02-02T00:00:00Z"},
          {"latest_version", "1.0.0"},
          {"license", "MIT"},
          {"client_side", "required"},
          {"server_side", "optional"},
          {"gallery", json::array()},
          {"featured_gallery", nullptr},
          {"color", 8703084}};
}

json FakeContentServices::curseforge_mod(std::int64_t id, std::string name, std::string summary) {
  // The one category is 423 in class 6, which composed_curseforge_categories() lists too, so a
  // client can resolve it with the default category list.
  return {
      {"id", id},
      {"gameId", 432},
      {"name", name},
      {"slug", lower(name)},
      {"links", {{"websiteUrl", "https://www.curseforge.com/minecraft/mc-mods/" + lower(name)}}},
      {"summary", summary},
      {"downloadCount", 5000},
      {"thumbsUpCount", 3},
      {"categories",
       {{{"id", 423},
         {"gameId", 432},
         {"name", "Map and Information"},
         {"slug", "map-information"},
         {"classId", 6},
         {"parentCategoryId", 6}}}},
      {"authors", {{{"id", 1}, {"name", "someone"}}}},
      {"logo", {{"thumbnailUrl", "https://media.forgecdn.net/avatars/thumbnails/1/1.png"}}},
      {"screenshots", json::array()},
      {"dateModified", "2024-02-02T00:00:00Z"}};
}

}  // namespace fernwick::test
