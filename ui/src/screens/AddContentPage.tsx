// Adding content to an installation from the content sources: search with a source, a
// category, a sort and pages; a project's published versions, one of which can be picked; install
// with its progress and a cancel; hits the installation already has are marked. Worlds: the
// installation's saves folder (no source serves worlds).
import { useCallback, useEffect, useState } from "react";
import { useI18n } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import type { ContentEntry, ContentKind, Installation } from "../state/types";
import { useInstalledProjects } from "../state/useInstalledProjects";
import {
  cancelDownload,
  contentCategories,
  downloadContent,
  PROJECT_TYPES,
  projectVersions,
  type Category,
  type ProjectVersion,
  type SearchHit,
  type Sort,
  type Source,
} from "../commands/contentSearch";
import { savesSize } from "../commands/modpacks";
import { asProgress, useDownload } from "../state/downloads";
import { useContentSearch } from "../state/useContentSearch";
import { openInstallationDir } from "../commands/installations";
import { ErrorNotice, Field, Toggle } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";
import { SearchHitItem } from "../components/SearchHitItem";
import { SearchResults } from "../components/SearchResults";
import { SearchForm } from "../components/SearchForm";
import { SortSelect, SourceSelect } from "../components/SearchFilters";
import { DownloadFailure } from "../components/DownloadFailure";
import { formatBytes } from "../format";
import { categoryName, loaderName, versionTypeName } from "../contentNames";

export type AddKind = ContentKind | "worlds";

const PAGE_SIZE = 20;

const KIND_LABELS: Record<AddKind, MessageKey> = {
  mods: "installation.tab.mods",
  resourcepacks: "installation.tab.resourcepacks",
  shaders: "installation.tab.shaders",
  worlds: "addContent.worlds",
};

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
  const { t } = useI18n();
  const [source, setSource] = useState<Source>("modrinth");
  const [query, setQuery] = useState("");
  const [category, setCategory] = useState("");
  const [sort, setSort] = useState<Sort>("relevance");
  const [fitting, setFitting] = useState(true);
  const [categories, setCategories] = useState<Category[]>([]);
  const projectType = PROJECT_TYPES[kind];
  const loader = kind === "mods" ? loaderOf(installation) : undefined;
  const installedProjects = useInstalledProjects(kind, installation.id);
  useEffect(() => {
    let live = true;
    setCategories([]);
    contentCategories(source, projectType).then((list) => live && setCategories(list), () => {});
    return () => void (live = false);
  }, [source, projectType]);

  const search = useContentSearch({
    source,
    projectType,
    pageSize: PAGE_SIZE,
    searchFilter: query || undefined,
    gameVersion: fitting ? installation.version : undefined,
    modloader: fitting ? loader : undefined,
    sort,
    categories: category ? [category] : [],
  });

  return (
    <div className="stack">
      <SearchForm
        hint={t("addContent.searchHint")}
        onSearch={search.fromFirstPage(setQuery)}
      >
        <SourceSelect
          value={source}
          onChange={(value) => {
            setCategory("");
            search.fromFirstPage(setSource)(value);
          }}
        />
        <Field label={t("addContent.category")}>
          <select value={category} onChange={(e) => search.fromFirstPage(setCategory)(e.target.value)}>
            <option value="">{t("addContent.allCategories")}</option>
            {categories.map((item) => (
              <option key={item.id} value={item.id}>
                {categoryName(item.name, t)}
              </option>
            ))}
          </select>
        </Field>
        <SortSelect value={sort} onChange={search.fromFirstPage(setSort)} />
        <Toggle
          label={t("addContent.fitting", { version: installation.version + (loader ? ` · ${installation.modloader?.type}` : "") })}
          checked={fitting}
          onChange={search.fromFirstPage(setFitting)}
        />
      </SearchForm>
      <SearchResults search={search}>{(hit) => <HitItem hit={hit} source={source} installation={installation} kind={kind} loader={loader} have={installedProjects.get(source, hit.id)} />}</SearchResults>
    </div>
  );
}

/** The version a player reads of an installed file; null when its metadata names none ("?"). */
const versionOf = (entry: ContentEntry) => (entry.version && entry.version !== "?" ? entry.version : null);

function HitItem({ hit, source, installation, kind, loader, have }: { hit: SearchHit; source: Source; installation: Installation; kind: ContentKind; loader?: string; have?: ContentEntry }) {
  const { t } = useI18n();
  const progress = useDownload(hit.id);
  const [installing, setInstalling] = useState(false);
  const [installed, setInstalled] = useState<string | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [versions, setVersions] = useState<ProjectVersion[] | null>(null);
  const [showVersions, setShowVersions] = useState(false);
  const heldVersion = have ? versionOf(have) : null;

  const install = useCallback(async (versionId?: string) => {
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
        versionId,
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
    <SearchHitItem
      hit={hit}
      actions={
        <>
          <button type="button" className="ghost" aria-expanded={showVersions} onClick={toggleVersions}>
            {t("addContent.versions")}
          </button>
          {installing ? (
            <button type="button" onClick={() => void cancelDownload(hit.id).catch(setError)}>
              {t("common.cancel")}
            </button>
          ) : (
            <button type="button" className="primary" onClick={() => void install()} aria-label={t("addContent.installName", { name: hit.name })}>
              {installed || have ? t("addContent.installAgain") : t("addContent.install")}
            </button>
          )}
        </>
      }
    >
      {have && (
        <span className="installed-mark" data-testid="installed-mark">
          {heldVersion ? t("addContent.alreadyInstalledVersion", { version: heldVersion }) : t("addContent.alreadyInstalled")}
        </span>
      )}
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
            <>
              <p className="muted">{t("addContent.versionsHint")}</p>
              <ul className="list compact">
                {versions.slice(0, 15).map((version) => {
                  const label = version.version_number || version.name;
                  const current = have?.version_id === version.id;
                  return (
                    <li key={version.id} className="list-item" data-testid="project-version">
                      <span className="list-main">
                        <span>{label}</span>
                        <span className="muted">{[version.version_type && versionTypeName(version.version_type, t), version.game_versions.slice(0, 3).join(", "), version.loaders.map(loaderName).join(", ")].filter(Boolean).join(" · ")}</span>
                      </span>
                      {current ? (
                        <span className="installed-mark">{t("addContent.installedVersion")}</span>
                      ) : (
                        <button type="button" disabled={installing} aria-label={t("addContent.installVersion", { version: label })} onClick={() => void install(version.id)}>
                          {t("addContent.install")}
                        </button>
                      )}
                    </li>
                  );
                })}
              </ul>
            </>
          )}
        </div>
      )}
    </SearchHitItem>
  );
}
