// Modpacks from the content sources: search with a sort and pages, a pack's versions, and an
// install into a new installation with its progress and a cancel.
import { useState } from "react";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { asProgress, useDownload } from "../state/downloads";
import { useContentSearch } from "../state/useContentSearch";
import { cancelDownload, projectVersions, type ProjectVersion, type SearchHit, type Sort, type Source } from "../commands/contentSearch";
import { installModpack, type InstalledModpack } from "../commands/modpacks";
import { Field } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";
import { SearchHitItem } from "../components/SearchHitItem";
import { SearchResults } from "../components/SearchResults";
import { SearchForm } from "../components/SearchForm";
import { SortSelect, SourceSelect } from "../components/SearchFilters";
import { DownloadFailure } from "../components/DownloadFailure";
import { SkippedPackFiles } from "../components/SkippedPackFiles";
import { loaderName } from "../contentNames";

const PAGE_SIZE = 20;

export default function ModpacksPage() {
  const { t } = useI18n();
  const [source, setSource] = useState<Source>("modrinth");
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<Sort>("relevance");
  const search = useContentSearch({ source, projectType: "modpack", pageSize: PAGE_SIZE, searchFilter: query || undefined, sort });

  return (
    <section className="page stack">
      <div className="page-head">
        <h1>{t("modpacks.title")}</h1>
      </div>
      <SearchForm
        hint={t("modpacks.searchHint")}
        inline
        onSearch={search.fromFirstPage(setQuery)}
      >
        <SourceSelect value={source} onChange={search.fromFirstPage(setSource)} />
        <SortSelect value={sort} onChange={search.fromFirstPage(setSort)} />
      </SearchForm>
      <SearchResults search={search}>{(hit) => <PackItem hit={hit} source={source} />}</SearchResults>
    </section>
  );
}

function PackItem({ hit, source }: { hit: SearchHit; source: Source }) {
  const { t } = useI18n();
  const { reloadInstallations } = useLauncher();
  const progress = useDownload(hit.id);
  const [versions, setVersions] = useState<ProjectVersion[] | null>(null);
  const [version, setVersion] = useState("");
  const [name, setName] = useState(hit.name);
  const [choosing, setChoosing] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [installed, setInstalled] = useState<InstalledModpack | null>(null);
  const [error, setError] = useState<unknown>(null);

  const choose = () => {
    setChoosing(true);
    if (versions === null)
      projectVersions(source, hit.id).then(
        (list) => {
          setVersions(list);
          setVersion(list[0]?.id ?? "");
        },
        (failure) => {
          setVersions([]);
          setError(failure);
        },
      );
  };
  const install = async () => {
    setInstalling(true);
    setError(null);
    try {
      const made = await installModpack({
        source,
        modpackId: hit.id,
        modpackName: hit.name,
        iconUrl: hit.icon_url || undefined,
        websiteUrl: hit.website_url || undefined,
        author: hit.author || undefined,
        versionId: version || undefined,
        installationName: name.trim() || hit.name,
      });
      setInstalled(made);
      setChoosing(false);
      await reloadInstallations();
    } catch (failure) {
      setError(failure);
    } finally {
      setInstalling(false);
    }
  };
  return (
    <SearchHitItem
      hit={hit}
      actions={
        !choosing && (
          <button type="button" className="primary" onClick={choose} aria-label={t("addContent.installName", { name: hit.name })}>
            {t("addContent.install")}
          </button>
        )
      }
    >
      {choosing && (
        <form
          className="row"
          onSubmit={(event) => {
            event.preventDefault();
            void install();
          }}
        >
          <Field label={t("modpacks.version")}>
            <select value={version} onChange={(e) => setVersion(e.target.value)} disabled={!versions || versions.length === 0}>
              {(versions ?? []).map((item) => (
                <option key={item.id} value={item.id}>
                  {[item.version_number || item.name, item.game_versions[0], item.loaders.map(loaderName).join(", ")].filter(Boolean).join(" · ")}
                </option>
              ))}
            </select>
          </Field>
          <Field label={t("modpacks.installationName")}>
            <input value={name} onChange={(e) => setName(e.target.value)} />
          </Field>
          {installing ? (
            <button type="button" onClick={() => void cancelDownload(hit.id).catch(setError)}>
              {t("common.cancel")}
            </button>
          ) : (
            <button type="submit" className="primary" disabled={versions === null}>
              {t("addContent.install")}
            </button>
          )}
        </form>
      )}
      {installing && progress && <ProgressBar progress={asProgress(progress)} />}
      {installed && (
        <span role="status" className="status-text">
          {t("modpacks.installed", { name: installed.name })}{" "}
          <a className="link" href={`#/installations/${encodeURIComponent(installed.id)}`}>
            {t("modpacks.open")}
          </a>
        </span>
      )}
      {installed && <SkippedPackFiles files={installed.skipped_files} />}
      <DownloadFailure error={error} name={hit.name} onClose={() => setError(null)} />
    </SearchHitItem>
  );
}
