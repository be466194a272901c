// "Back", "page N of M" and "next" under a list that comes a page at a time; nothing while it
// all fits on one page. Pages count from 1; `label` names the pages (by default just "Pages").
import { useI18n } from "../i18n/i18n";

export function Pager({ page, pages, onPage, label }: { page: number; pages: number; onPage: (page: number) => void; label?: string }) {
  const { t, language } = useI18n();
  if (pages <= 1) return null;
  return (
    <nav className="row pager" aria-label={label ?? t("addContent.pages")}>
      <button type="button" disabled={page <= 1} onClick={() => onPage(page - 1)}>
        {t("addContent.previous")}
      </button>
      <span>{t("addContent.page", { page: page.toLocaleString(language), pages: pages.toLocaleString(language) })}</span>
      <button type="button" disabled={page >= pages} onClick={() => onPage(page + 1)}>
        {t("addContent.next")}
      </button>
    </nav>
  );
}
