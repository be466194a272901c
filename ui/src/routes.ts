// The one table of the page's screens: the router picks the screen from it, and from the tab
// tables (tabs.ts) the tab below an installation or the settings. Each screen is its own chunk,
// fetched after the first paint so that a first visit finds it at hand.
import { match } from "./router";
import { mark } from "./marks";
import { screen, type InstallationTabProps, type Tab } from "./screen";
import { INSTALLATION_TABS, SETTINGS_TABS } from "./tabs";
import type { FeedTab } from "./screens/FeedPage";

export const HOME = screen(() => import("./screens/HomePage"));
export const INSTALLATIONS = screen(() => import("./screens/InstallationsPage"));
export const INSTALLATION = screen(() => import("./screens/InstallationLayout"));
export const ACCOUNTS = screen(() => import("./screens/AccountsPage"));
export const SETTINGS = screen(() => import("./screens/SettingsLayout"));
export const MODPACKS = screen(() => import("./screens/ModpacksPage"));
export const NOT_FOUND = screen(() => import("./screens/NotFoundPage"));
export const NEWS = screen(() => import("./screens/NewsPage"));
export const FEED = screen(() => import("./screens/FeedPage"));
export const PROFILE = screen(() => import("./screens/ProfilePage"));
export const COMMUNITIES = screen(() => import("./screens/CommunitiesPage"));
/** Its chunk alone carries the 3D library; fetched ahead after all the others. */
export const SKINS = screen(() => import("./screens/SkinsPage"));
export const COOP = screen(() => import("./screens/CoopPage"));

/** What a path shows: the screen, its parameters and the tab chosen below it. */
export type Resolved =
  | { kind: "home" }
  | { kind: "installations" }
  | { kind: "installation"; id: string; tab: Tab<InstallationTabProps> }
  | { kind: "accounts" }
  | { kind: "modpacks" }
  | { kind: "settings"; tab: Tab<object> }
  | { kind: "news"; article: string | null }
  | { kind: "feed"; tab: FeedTab }
  | { kind: "profile"; nickname: string | null }
  | { kind: "communities"; id: string | null }
  | { kind: "skins" }
  | { kind: "coop" }
  | { kind: "not-found" };

export function resolve(path: string): Resolved {
  const clean = path.length > 1 ? path.replace(/\/+$/, "") : path;
  if (clean === "/") return { kind: "home" };
  if (clean === "/installations") return { kind: "installations" };
  if (clean === "/accounts") return { kind: "accounts" };
  if (clean === "/modpacks") return { kind: "modpacks" };
  if (clean === "/news") return { kind: "news", article: null };
  if (clean === "/skins") return { kind: "skins" };
  if (clean === "/coop") return { kind: "coop" };
  if (clean === "/feed") return { kind: "feed", tab: "latest" };
  if (clean === "/feed/trending") return { kind: "feed", tab: "trending" };
  if (clean === "/feed/bookmarks") return { kind: "feed", tab: "bookmarks" };
  if (clean === "/profile") return { kind: "profile", nickname: null };
  if (clean === "/communities") return { kind: "communities", id: null };
  const profile = match("/profile/:nickname", clean);
  if (profile) return { kind: "profile", nickname: profile.nickname };
  const article = match("/news/:id", clean);
  if (article) return { kind: "news", article: article.id };
  const server = match("/communities/:id", clean);
  if (server) return { kind: "communities", id: server.id };
  for (const tab of SETTINGS_TABS) if (clean === "/settings" + tab.path) return { kind: "settings", tab };
  for (const tab of INSTALLATION_TABS) {
    const params = match(`/installations/:installation${tab.path}`, clean);
    if (params) return { kind: "installation", id: params.installation, tab };
  }
  return { kind: "not-found" };
}

/** Fetches every screen's chunk once the page is idle, and marks when all of them have settled. */
export function preloadScreens() {
  const all = [HOME, INSTALLATIONS, INSTALLATION, ACCOUNTS, SETTINGS, MODPACKS, ...INSTALLATION_TABS.map((t) => t.view), ...SETTINGS_TABS.map((t) => t.view), NOT_FOUND, NEWS, FEED, PROFILE, COMMUNITIES, COOP];
  const idle = (work: () => void) => ("requestIdleCallback" in window ? window.requestIdleCallback(work, { timeout: 500 }) : setTimeout(work, 50));
  idle(() => void Promise.allSettled(all.map((screen) => screen.preload())).then(() => SKINS.preload().finally(() => mark("screens_preloaded"))));
}
