// News: a page of 12 posts at a time from the news server, searched by title and limited to the
// ticked categories, each with its picture; a post opens at a route of its own
// (`#/news/<id>`) with its whole text, and Back returns to the list as it was left.
import { useEffect, useState } from "react";
import { useI18n } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { getNews, NEWS_CATEGORIES, newsLocale, type NewsCategory, type NewsItem, type NewsPage as Page } from "../commands/news";
import { ErrorNotice, Field } from "../components/Field";
import { Pager } from "../components/Pager";
import { RemoteMarkdown } from "../components/RemoteText";
import { NewsPicture } from "../social/NewsPicture";
import { remoteDate } from "../social/dates";
import { navigate } from "../router";

export const NEWS_PAGE_SIZE = 12;

export function categoryLabel(category: string): MessageKey | null {
  return (NEWS_CATEGORIES as string[]).includes(category) ? (`news.category.${category}` as MessageKey) : null;
}

/** The posts the lists have shown, by id: an article's route finds its post here. */
const seen = new Map<string, NewsItem>();

/** Whether the shown article was opened from the list, which Back then returns to. */
let cameFromList = false;

/** Back to the list: through the history when the list led here, so the list is as it was. */
function backToList() {
  if (cameFromList) history.back();
  else navigate("/news");
  cameFromList = false;
}

function NewsArticle({ item }: { item: NewsItem }) {
  const { t, language } = useI18n();
  const label = categoryLabel(item.category);
  return (
    <article className="card news-article" aria-labelledby={`news-${item.id}`}>
      <button type="button" className="ghost" onClick={backToList}>
        ← {t("news.back")}
      </button>
      <h1 id={`news-${item.id}`}>{item.title || t("news.untitled")}</h1>
      <p className="muted">
        {remoteDate(item.creation_date, language)}
        {label && ` · ${t(label)}`}
      </p>
      {item.image && <NewsPicture url={item.image} className="wide" />}
      <RemoteMarkdown source={item.body || item.description} headingsFrom={2} />
    </article>
  );
}

/** An article's route: the post the list showed, else looked up on the first page. */
function ArticleRoute({ id }: { id: string }) {
  const { t, language } = useI18n();
  const [item, setItem] = useState<NewsItem | null | undefined>(() => seen.get(id));
  useEffect(() => {
    if (seen.has(id)) return setItem(seen.get(id));
    let live = true;
    getNews({ page: 1, pageSize: NEWS_PAGE_SIZE, locale: newsLocale(language), search: "", categories: [] }).then(
      (answer) => {
        for (const post of answer.items) seen.set(String(post.id), post);
        if (live) setItem(seen.get(id) ?? null);
      },
      () => live && setItem(null),
    );
    return () => {
      live = false;
    };
  }, [id, language]);
  if (item === undefined) {
    return (
      <section className="page">
        <p className="muted" role="status">
          {t("common.loading")}
        </p>
      </section>
    );
  }
  if (item === null) {
    return (
      <section className="page">
        <h1>{t("news.title")}</h1>
        <div className="card stack">
          <p>{t("news.notFound")}</p>
          <a className="link" href="#/news">
            {t("news.all")}
          </a>
        </div>
      </section>
    );
  }
  return (
    <section className="page">
      <NewsArticle item={item} />
    </section>
  );
}

export default function NewsPage({ article }: { article: string | null }) {
  // The list stays mounted under an open article, so Back finds it as it was.
  return (
    <>
      {article !== null && <ArticleRoute key={article} id={article} />}
      <div hidden={article !== null}>
        <NewsList />
      </div>
    </>
  );
}

function NewsList() {
  const { t, language } = useI18n();
  const [search, setSearch] = useState("");
  const [categories, setCategories] = useState<NewsCategory[]>([]);
  const [pageNumber, setPageNumber] = useState(1);
  const [page, setPage] = useState<Page | null>(null);
  const [error, setError] = useState<unknown>(null);

  useEffect(() => {
    let live = true;
    setError(null);
    getNews({ page: pageNumber, pageSize: NEWS_PAGE_SIZE, locale: newsLocale(language), search, categories }).then(
      (answer) => {
        for (const item of answer.items) seen.set(String(item.id), item);
        if (live) setPage(answer);
      },
      (failure) => {
        if (!live) return;
        setError(failure);
        setPage({ items: [], page: 0, page_count: 0, total: 0 });
      },
    );
    return () => {
      live = false;
    };
  }, [pageNumber, language, search, categories]);

  const toggle = (category: NewsCategory) => {
    setPageNumber(1);
    setCategories((current) => (current.includes(category) ? current.filter((c) => c !== category) : [...current, category]));
  };

  return (
    <section className="page">
      <h1>{t("news.title")}</h1>
      <div className="card stack">
        <Field label={t("news.search")}>
          <input
            type="search"
            value={search}
            onChange={(event) => {
              setPageNumber(1);
              setSearch(event.target.value);
            }}
          />
        </Field>
        <fieldset className="choices">
          <legend className="field-label">{t("news.categories")}</legend>
          {NEWS_CATEGORIES.map((category) => (
            <label key={category} className="toggle">
              <input type="checkbox" checked={categories.includes(category)} onChange={() => toggle(category)} />
              <span>{t(`news.category.${category}` as MessageKey)}</span>
            </label>
          ))}
        </fieldset>
      </div>
      <ErrorNotice error={error} fallback="news.failed" />
      {page === null ? (
        <p className="muted" role="status">
          {t("common.loading")}
        </p>
      ) : page.items.length === 0 ? (
        error === null && <p className="empty muted">{t("news.empty")}</p>
      ) : (
        <ul className="list news-list" aria-label={t("news.title")}>
          {page.items.map((item) => {
            const label = categoryLabel(item.category);
            return (
              <li key={item.id} className="list-item news-item">
                <NewsPicture url={item.image} />
                <div className="list-main">
                  <a
                    className="link list-title"
                    href={`#/news/${item.id}`}
                    onClick={() => {
                      cameFromList = true;
                    }}
                  >
                    {item.title || t("news.untitled")}
                  </a>
                  <span className="list-description">{item.description}</span>
                  <span className="muted">
                    {remoteDate(item.creation_date, language)}
                    {label && ` · ${t(label)}`}
                  </span>
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <Pager page={pageNumber} pages={page?.page_count ?? 0} onPage={setPageNumber} label={t("news.pages")} />
    </section>
  );
}
