// The four latest news on Home, each leading to the news screen. A news server that does not
// answer leaves a short line, never an error on Home.
import { useEffect, useState } from "react";
import { useI18n } from "../i18n/i18n";
import { getNews, newsLocale, type NewsItem } from "../commands/news";
import { NewsPicture } from "./NewsPicture";
import { remoteDate } from "./dates";

export function NewsTeaser() {
  const { t, language } = useI18n();
  const [items, setItems] = useState<NewsItem[] | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    getNews({ page: 1, pageSize: 4, locale: newsLocale(language), search: "", categories: [] }).then(
      (page) => live && setItems(page.items),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [language]);
  return (
    <div className="card news-teaser" aria-busy={items === null && !failed}>
      <h2>{t("news.title")}</h2>
      {failed && <p className="muted">{t("news.unavailable")}</p>}
      {items && items.length === 0 && <p className="muted">{t("news.empty")}</p>}
      {items && items.length > 0 && (
        <ul className="teaser-list">
          {items.map((item) => (
            <li key={item.id}>
              <a href="#/news" className="teaser-item">
                <NewsPicture url={item.image} className="small" />
                <span className="teaser-text">
                  <span className="list-title">{item.title || t("news.untitled")}</span>
                  <span className="muted">{remoteDate(item.creation_date, language)}</span>
                </span>
              </a>
            </li>
          ))}
        </ul>
      )}
      <a className="link" href="#/news">
        {t("news.all")}
      </a>
    </div>
  );
}
