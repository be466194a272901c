// The news server through the launcher: a page of posts, and the pictures of the posts.
import { call } from "../bridge/client";

export type NewsCategory = "version" | "launcher" | "community" | "news";
export const NEWS_CATEGORIES: NewsCategory[] = ["version", "launcher", "community", "news"];

/** The news server's language of the page's language ("en-US" -> "en"). */
export function newsLocale(language: string): string {
  return language.split("-")[0];
}

export interface NewsItem {
  id: number;
  slug: string;
  title: string;
  description: string;
  /** Markdown written on the news server. */
  body: string;
  category: string;
  creation_date: string;
  /** An absolute address for `newsImage`, or none. */
  image: string | null;
}

export interface NewsPage {
  items: NewsItem[];
  page: number;
  page_count: number;
  total: number;
}

export interface NewsQuery {
  page: number;
  pageSize: number;
  locale: string;
  search: string;
  categories: NewsCategory[];
}

export function getNews(query: NewsQuery): Promise<NewsPage> {
  return call<NewsPage>("get_news", query);
}

/** The picture's bytes, fetched (and cached) by the launcher. */
export function newsImage(url: string): Promise<Uint8Array> {
  return call<Uint8Array>("get_news_image", { url });
}
