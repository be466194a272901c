// Modpacks from the content sources: search with a sort and pages, a pack's versions, and an
// install into a new installation with its progress and a cancel.
import { useEffect, useState } from "react";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { asProgress, useDownloads } from "../state/downloads";
import type { Installation } from "../state/types";
import { cancelDownload, projectVersions, searchContent, SORTS, SOURCES, type ProjectVersion, type SearchHit, type SearchPage, type Sort, type Source } from "../commands/contentSearch";
import { installModpack } from "../commands/modpacks";
import { ErrorNotice, Field } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";
import { RemoteIcon } from "../components/RemoteIcon";
import { WebLink } from "../components/WebLink";
import { DownloadFailure } from "../components/DownloadFailure";
import { SORT_LABELS, SOURCE_NAMES } from "./AddContentPage";

const PAGE_SIZE = 20;

export default function ModpacksPage() {
  const { t, language } = useI18n();
  const [source, setSource] = useState<Source>("modrinth");
  const [text, setText] = useState("");
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<Sort>("relevance");
  const [offset, setOffset] = useState(0);
  const [page, setPage] = useState<SearchPage | null>(null);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<unknown>(null);

  useEffect(() => {
    let live = true;
    setSearching(true);
    setError(null);
    searchContent({ source, projectType: "modpack", offset, pageSize: PAGE_SIZE, searchFilter: query || undefined, sort })
      .then(
        (found) => live && setPage(found),
        (failure) => {
          if (!live) return;
          setPage(null);
          setError(failure);
        },
      )
      .finally(() => live && setSearching(false));
    return () => void (live = false);
  }, [source, query, sort, offset]);

  const total = page?.pagination.total_count ?? 0;
  const pages = Math.max(1, Math.ceil(total / PAGE_SIZE));
  const current = Math.floor(offset / PAGE_SIZE) + 1;
  return (
    <section className="page stack">
      <div className="page-head">
        <h1>{t("modpacks.title")}</h1>
      </div>
      <form
        className="card filters"
        role="search"
        onSubmit={(event) => {
          event.preventDefault();
          setOffset(0);
          setQuery(text.trim());
        }}
      >
        <div className="row">
          <Field label={t("addContent.search")}>
            <input type="search" name="query" value={text} onChange={(e) => setText(e.target.value)} placeholder={t("modpacks.searchHint")} />
          </Field>
          <Field label={t("addContent.source")}>
            <select value={source} onChange={(e) => { setSource(e.target.value as Source); setOffset(0); }}>
              {SOURCES.map((item) => (
                <option key={item} value={item}>
                  {SOURCE_NAMES[item]}
                </option>
              ))}
            </select>
          </Field>
          <Field label={t("addContent.sort")}>
            <select value={sort} onChange={(e) => { setSort(e.target.value as Sort); setOffset(0); }}>
              {SORTS.map((item) => (
                <option key={item} value={item}>
                  {t(SORT_LABELS[item])}
                </option>
              ))}
            </select>
          </Field>
          <button type="submit" className="primary">
            {t("addContent.find")}
          </button>
        </div>
      </form>
      <ErrorNotice error={error} fallback="addContent.searchFailed" onClose={() => setError(null)} />
      {searching && !page && <p className="muted">{t("addContent.searching")}</p>}
      {page &&
        (page.mods.length === 0 ? (
          <p className="muted empty">{t("addContent.nothingFound")}</p>
        ) : (
          <ul className="list" aria-busy={searching} aria-label={t("addContent.results")}>
            {page.mods.map((hit) => (
              <PackItem key={hit.id} hit={hit} source={source} />
            ))}
          </ul>
        ))}
      {page && total > PAGE_SIZE && (
        <nav className="row pager" aria-label={t("addContent.pages")}>
          <button type="button" disabled={offset === 0} onClick={() => setOffset(Math.max(0, offset - PAGE_SIZE))}>
            {t("addContent.previous")}
          </button>
          <span>{t("addContent.page", { page: current.toLocaleString(language), pages: pages.toLocaleString(language) })}</span>
          <button type="button" disabled={current >= pages} onClick={() => setOffset(offset + PAGE_SIZE)}>
            {t("addContent.next")}
          </button>
        </nav>
      )}
    </section>
  );
}

function PackItem({ hit, source }: { hit: SearchHit; source: Source }) {
  const { t, language } = useI18n();
  const { reloadInstallations } = useLauncher();
  const downloads = useDownloads();
  const [versions, setVersions] = useState<ProjectVersion[] | null>(null);
  const [version, setVersion] = useState("");
  const [name, setName] = useState(hit.name);
  const [choosing, setChoosing] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [installed, setInstalled] = useState<Installation | null>(null);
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
  const progress = downloads[hit.id];
  return (
    <li className="list-item hit" data-testid="hit">
      <RemoteIcon url={hit.icon_url} name={hit.name} />
      <div className="list-main">
        <span className="list-title">
          <WebLink href={hit.website_url}>{hit.name}</WebLink>
        </span>
        <span className="list-description hit-description">{hit.description}</span>
        <span className="muted">
          {[hit.author && t("addContent.by", { author: hit.author }), t("addContent.downloads", { count: hit.downloads.toLocaleString(language) })].filter(Boolean).join(" · ")}
        </span>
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
                    {[item.version_number || item.name, item.game_versions[0], item.loaders.join(", ")].filter(Boolean).join(" · ")}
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
        <DownloadFailure error={error} name={hit.name} onClose={() => setError(null)} />
      </div>
      {!choosing && (
        <div className="list-actions">
          <button type="button" className="primary" onClick={choose} aria-label={t("addContent.installName", { name: hit.name })}>
            {t("addContent.install")}
          </button>
        </div>
      )}
    </li>
  );
}
