// Adding content to an installation from the content sources: search with a source, a
// category, a sort and pages; a project's published versions; install with its progress and a
// cancel. Worlds: the installation's saves folder (no source serves worlds).
import { useCallback, useEffect, useState } from "react";
import { useI18n } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import type { ContentKind, Installation } from "../state/types";
import {
  cancelDownload,
  contentCategories,
  downloadContent,
  PROJECT_TYPES,
  projectVersions,
  searchContent,
  SORTS,
  SOURCES,
  type Category,
  type ProjectVersion,
  type SearchHit,
  type SearchPage,
  type Sort,
  type Source,
} from "../commands/contentSearch";
import { savesSize } from "../commands/modpacks";
import { asProgress, useDownloads } from "../state/downloads";
import { openInstallationDir } from "../commands/installations";
import { ErrorNotice, Field, Toggle } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";
import { RemoteIcon } from "../components/RemoteIcon";
import { WebLink } from "../components/WebLink";
import { DownloadFailure } from "../components/DownloadFailure";
import { formatBytes } from "../format";

export type AddKind = ContentKind | "worlds";

const PAGE_SIZE = 20;

const KIND_LABELS: Record<AddKind, MessageKey> = {
  mods: "installation.tab.mods",
  resourcepacks: "installation.tab.resourcepacks",
  shaders: "installation.tab.shaders",
  worlds: "addContent.worlds",
};

export const SORT_LABELS: Record<Sort, MessageKey> = {
  relevance: "addContent.sort.relevance",
  downloads: "addContent.sort.downloads",
  follows: "addContent.sort.follows",
  newest: "addContent.sort.newest",
  updated: "addContent.sort.updated",
};

export const SOURCE_NAMES: Record<Source, string> = { modrinth: "Modrinth", curseforge: "CurseForge" };

export default function AddContentPage({ installation, kind }: { installation: Installation; kind: AddKind }) {
  const { t } = useI18n();
  const base = `#/installations/${encodeURIComponent(installation.id)}/add/`;
  return (
    <div className="stack">
      <nav className="row segmented" aria-label={t("addContent.kinds")}>
        {(Object.keys(KIND_LABELS) as AddKind[]).map((item) => (
          <a key={item} href={base + item} className={item === kind ? "segment active" : "segment"} aria-current={item === kind ? "page" : undefined}>
            {t(KIND_LABELS[item])}
          </a>
        ))}
      </nav>
      {kind === "worlds" ? <Worlds installation={installation} /> : <ContentSearch key={kind} installation={installation} kind={kind} />}
    </div>
  );
}

function Worlds({ installation }: { installation: Installation }) {
  const { t, language } = useI18n();
  const [size, setSize] = useState<number | null>(null);
  const [error, setError] = useState<unknown>(null);
  useEffect(() => {
    let live = true;
    savesSize(installation.id).then((bytes) => live && setSize(bytes), () => live && setSize(0));
    return () => void (live = false);
  }, [installation.id]);
  return (
    <div className="card stack">
      <h2>{t("addContent.worlds")}</h2>
      <p className="muted">{t("addContent.worldsText")}</p>
      {size !== null && <p data-testid="saves-size">{size > 0 ? t("addContent.savesSize", { size: formatBytes(size, language) }) : t("addContent.noSaves")}</p>}
      <ErrorNotice error={error} onClose={() => setError(null)} />
      <div className="row">
        <button type="button" className="primary" onClick={() => void openInstallationDir(installation.id).catch(setError)}>
          {t("addContent.openSaves")}
        </button>
      </div>
    </div>
  );
}

/** The loader name a source filters by, lower case as the sources write it. */
function loaderOf(installation: Installation): string | undefined {
  return installation.modloader?.type ? String(installation.modloader.type).toLowerCase() : undefined;
}

function ContentSearch({ installation, kind }: { installation: Installation; kind: ContentKind }) {
  const { t, language } = useI18n();
  const [source, setSource] = useState<Source>("modrinth");
  const [text, setText] = useState("");
  const [query, setQuery] = useState("");
  const [category, setCategory] = useState("");
  const [sort, setSort] = useState<Sort>("relevance");
  const [fitting, setFitting] = useState(true);
  const [offset, setOffset] = useState(0);
  const [categories, setCategories] = useState<Category[]>([]);
  const [page, setPage] = useState<SearchPage | null>(null);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const projectType = PROJECT_TYPES[kind];
  const loader = kind === "mods" ? loaderOf(installation) : undefined;

  useEffect(() => {
    let live = true;
    setCategories([]);
    contentCategories(source, projectType).then((list) => live && setCategories(list), () => {});
    return () => void (live = false);
  }, [source, projectType]);

  useEffect(() => {
    let live = true;
    setSearching(true);
    setError(null);
    searchContent({
      source,
      projectType,
      offset,
      pageSize: PAGE_SIZE,
      searchFilter: query || undefined,
      gameVersion: fitting ? installation.version : undefined,
      modloader: fitting ? loader : undefined,
      sort,
      categories: category ? [category] : [],
    }).then(
      (found) => live && setPage(found),
      (failure) => {
        if (!live) return;
        setPage(null);
        setError(failure);
      },
    ).finally(() => live && setSearching(false));
    return () => void (live = false);
  }, [source, projectType, offset, query, fitting, installation.version, loader, sort, category]);

  const change = <T,>(set: (value: T) => void) => (value: T) => {
    set(value);
    setOffset(0);
  };
  const total = page?.pagination.total_count ?? 0;
  const pages = Math.max(1, Math.ceil(total / PAGE_SIZE));
  const current = Math.floor(offset / PAGE_SIZE) + 1;

  return (
    <div className="stack">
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
            <input type="search" name="query" value={text} onChange={(e) => setText(e.target.value)} placeholder={t("addContent.searchHint")} />
          </Field>
          <button type="submit" className="primary">
            {t("addContent.find")}
          </button>
        </div>
        <div className="row">
          <Field label={t("addContent.source")}>
            <select value={source} onChange={(e) => { setCategory(""); change(setSource)(e.target.value as Source); }}>
              {SOURCES.map((item) => (
                <option key={item} value={item}>
                  {SOURCE_NAMES[item]}
                </option>
              ))}
            </select>
          </Field>
          <Field label={t("addContent.category")}>
            <select value={category} onChange={(e) => change(setCategory)(e.target.value)}>
              <option value="">{t("addContent.allCategories")}</option>
              {categories.map((item) => (
                <option key={item.id} value={item.id}>
                  {item.name}
                </option>
              ))}
            </select>
          </Field>
          <Field label={t("addContent.sort")}>
            <select value={sort} onChange={(e) => change(setSort)(e.target.value as Sort)}>
              {SORTS.map((item) => (
                <option key={item} value={item}>
                  {t(SORT_LABELS[item])}
                </option>
              ))}
            </select>
          </Field>
          <Toggle
            label={t("addContent.fitting", { version: installation.version + (loader ? ` · ${installation.modloader?.type}` : "") })}
            checked={fitting}
            onChange={change(setFitting)}
          />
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
              <HitItem key={hit.id} hit={hit} source={source} installation={installation} kind={kind} loader={loader} />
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
    </div>
  );
}

function HitItem({ hit, source, installation, kind, loader }: { hit: SearchHit; source: Source; installation: Installation; kind: ContentKind; loader?: string }) {
  const { t, language } = useI18n();
  const downloads = useDownloads();
  const progress = downloads[hit.id];
  const [installing, setInstalling] = useState(false);
  const [installed, setInstalled] = useState<string | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [versions, setVersions] = useState<ProjectVersion[] | null>(null);
  const [showVersions, setShowVersions] = useState(false);

  const install = useCallback(async () => {
    setInstalling(true);
    setError(null);
    try {
      const file = await downloadContent({
        source,
        installationId: installation.id,
        modificationId: hit.id,
        modificationName: hit.name,
        gameVersion: installation.version,
        loader,
        iconUrl: hit.icon_url || undefined,
        websiteUrl: hit.website_url || undefined,
        contentType: kind,
        author: hit.author || undefined,
      });
      setInstalled(file);
    } catch (failure) {
      setError(failure);
    } finally {
      setInstalling(false);
    }
  }, [hit, installation.id, installation.version, kind, loader, source]);

  const toggleVersions = () => {
    setShowVersions((shown) => !shown);
    if (versions === null) projectVersions(source, hit.id).then(setVersions, (failure) => {
      setVersions([]);
      setError(failure);
    });
  };

  return (
    <li className="list-item hit" data-testid="hit">
      <RemoteIcon url={hit.icon_url} name={hit.name} />
      <div className="list-main">
        <span className="list-title">
          <WebLink href={hit.website_url}>{hit.name}</WebLink>
        </span>
        {/* A source's text is shown as text, never as markup. */}
        <span className="list-description hit-description">{hit.description}</span>
        <span className="muted">
          {[hit.author && t("addContent.by", { author: hit.author }), t("addContent.downloads", { count: hit.downloads.toLocaleString(language) })].filter(Boolean).join(" · ")}
        </span>
        {installing && progress && <ProgressBar progress={asProgress(progress)} />}
        {installed && (
          <span className="status-text" role="status">
            {t("addContent.installed", { file: installed })}
          </span>
        )}
        <DownloadFailure error={error} name={hit.name} onClose={() => setError(null)} />
        {showVersions && (
          <div className="versions" aria-label={t("addContent.versionsOf", { name: hit.name })} role="region">
            {versions === null ? (
              <p className="muted">{t("common.loading")}</p>
            ) : versions.length === 0 ? (
              <p className="muted">{t("addContent.noVersions")}</p>
            ) : (
              <ul className="list compact">
                {versions.slice(0, 15).map((version) => (
                  <li key={version.id} className="list-item">
                    <span>{version.version_number || version.name}</span>
                    <span className="muted">{[version.version_type, version.game_versions.slice(0, 3).join(", "), version.loaders.join(", ")].filter(Boolean).join(" · ")}</span>
                  </li>
                ))}
              </ul>
            )}
          </div>
        )}
      </div>
      <div className="list-actions">
        <button type="button" className="ghost" aria-expanded={showVersions} onClick={toggleVersions}>
          {t("addContent.versions")}
        </button>
        {installing ? (
          <button type="button" onClick={() => void cancelDownload(hit.id).catch(setError)}>
            {t("common.cancel")}
          </button>
        ) : (
          <button type="button" className="primary" onClick={() => void install()} aria-label={t("addContent.installName", { name: hit.name })}>
            {installed ? t("addContent.installAgain") : t("addContent.install")}
          </button>
        )}
      </div>
    </li>
  );
}
