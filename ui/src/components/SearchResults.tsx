// A content source's search as the adding screens show it: the failure, "searching" until the
// first page comes, "nothing found", the hits (each drawn by the screen) and the pager.
import { Fragment, type ReactNode } from "react";
import { useI18n } from "../i18n/i18n";
import type { SearchHit } from "../commands/contentSearch";
import type { ContentSearch } from "../state/useContentSearch";
import { ErrorNotice } from "./Field";
import { Pager } from "./Pager";

export function SearchResults({ search, children }: { search: ContentSearch; children: (hit: SearchHit) => ReactNode }) {
  const { t } = useI18n();
  const { found, searching, offset, pageSize } = search;
  const pages = Math.ceil((found?.pagination.total_count ?? 0) / pageSize);
  return (
    <>
      <ErrorNotice error={search.error} fallback="addContent.searchFailed" onClose={() => search.setError(null)} />
      {searching && !found && <p className="muted">{t("addContent.searching")}</p>}
      {found &&
        (found.mods.length === 0 ? (
          <p className="muted empty">{t("addContent.nothingFound")}</p>
        ) : (
          <ul className="list" aria-busy={searching} aria-label={t("addContent.results")}>
            {found.mods.map((hit) => (
              <Fragment key={hit.id}>{children(hit)}</Fragment>
            ))}
          </ul>
        ))}
      <Pager page={Math.floor(offset / pageSize) + 1} pages={pages} onPage={(page) => search.setOffset((page - 1) * pageSize)} />
    </>
  );
}
