// The one table of the page's screens: the router picks the screen from it and the tab bars of
// the installation and the settings read their tabs from it. Each screen is its own chunk,
// fetched after the first paint so that a first visit finds it at hand.
import { createElement, use, type ComponentType } from "react";
import type { MessageKey } from "./i18n/locales/ru-RU";
import { mark } from "./marks";
import { match } from "./router";
import type { ContentKind, Installation } from "./state/types";
import type { AddKind } from "./screens/AddContentPage";
import type { FeedTab } from "./screens/FeedPage";

/** A screen module loaded on demand; `Component` renders it, `preload` fetches it ahead. */
export interface Screen<P> {
  Component: ComponentType<P>;
  preload: () => Promise<unknown>;
}

/** The screens whose module could not be fetched; a retry asks for them again. */
const failedScreens = new Set<() => void>();

/** Forgets every failed fetch of a screen module, so that the screens ask again. */
export function retryFailedScreens() {
  for (const reset of [...failedScreens]) reset();
}

/** Wraps a dynamic import: while the module is on its way the screen suspends, once it is there
 * the screen renders at once (no suspense), and a failed fetch reaches the error boundary and is
 * kept until a retry asks again. */
export function screen<P extends object>(load: () => Promise<{ default: ComponentType<P> }>): Screen<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<unknown> | null = null;
  let failure: { error: unknown } | null = null;
  const reset = () => {
    failure = null;
    pending = null;
    failedScreens.delete(reset);
  };
  const fetch = () =>
    (pending ??= load().then(
      (module) => {
        loaded = module.default;
      },
      (error) => {
        failure = { error };
        failedScreens.add(reset);
      },
    ));
  const Component = (props: P) => {
    // `use` suspends until the fetch has settled; it settles either way, and the next render
    // finds the module or the failure.
    if (!loaded && !failure) use(fetch());
    if (failure) throw failure.error;
    return createElement(loaded!, props);
  };
  return { Component, preload: () => fetch() };
}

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

/** A tab of a tab bar: its path below the screen's own, its label and its view. */
export interface Tab<P> {
  path: string;
  label: MessageKey;
  view: Screen<P>;
  /** A view reached from another tab's screen: the bar shows that tab as chosen instead. */
  under?: string;
}

/** What every tab of an installation is given. */
export type InstallationTabProps = { installation: Installation };

/** A content list as a tab: the one content screen, for one kind. */
function contentTab(kind: ContentKind): Screen<InstallationTabProps> {
  return screen(() =>
    import("./screens/ContentPage").then((module) => ({
      default: ({ installation }: InstallationTabProps) => createElement(module.default, { installation, kind }),
    })),
  );
}

/** The adding screen for one kind, as a tab. */
function addTab(kind: AddKind): Screen<InstallationTabProps> {
  return screen(() =>
    import("./screens/AddContentPage").then((module) => ({
      default: ({ installation }: InstallationTabProps) => createElement(module.default, { installation, kind }),
    })),
  );
}

export const INSTALLATION_TABS: Tab<InstallationTabProps>[] = [
  { path: "", label: "installation.tab.home", view: screen(() => import("./screens/InstallationHomePage")) },
  { path: "/settings", label: "installation.tab.settings", view: screen(() => import("./screens/InstallationSettingsPage")) },
  { path: "/mods", label: "installation.tab.mods", view: contentTab("mods") },
  { path: "/resourcepacks", label: "installation.tab.resourcepacks", view: contentTab("resourcepacks") },
  { path: "/shaders", label: "installation.tab.shaders", view: contentTab("shaders") },
  { path: "/add", label: "installation.tab.add", view: addTab("mods") },
  { path: "/add/mods", label: "installation.tab.mods", view: addTab("mods"), under: "/add" },
  { path: "/add/resourcepacks", label: "installation.tab.resourcepacks", view: addTab("resourcepacks"), under: "/add" },
  { path: "/add/shaders", label: "installation.tab.shaders", view: addTab("shaders"), under: "/add" },
  { path: "/add/worlds", label: "addContent.worlds", view: addTab("worlds"), under: "/add" },
];

/** The tabs a tab bar shows, and whether `item` is the one chosen when `current` is shown. */
export const barTabs = <P,>(tabs: Tab<P>[]) => tabs.filter((tab) => tab.under === undefined);
export const chosenTab = <P,>(item: Tab<P>, current: Tab<P>) => item === current || current.under === item.path;

export const SETTINGS_TABS: Tab<object>[] = [
  { path: "", label: "settings.general.title", view: screen(() => import("./screens/settings/GeneralSettings")) },
  { path: "/appearance", label: "settings.appearance.title", view: screen(() => import("./screens/settings/AppearanceSettings")) },
  { path: "/java", label: "settings.java.title", view: screen(() => import("./screens/settings/JavaSettings")) },
  { path: "/minecraft", label: "settings.game.title", view: screen(() => import("./screens/settings/GameSettings")) },
  { path: "/network", label: "settings.network.title", view: screen(() => import("./screens/settings/NetworkSettings")) },
  { path: "/data", label: "settings.data.title", view: screen(() => import("./screens/settings/DataSettings")) },
  { path: "/changelog", label: "settings.changelog.title", view: screen(() => import("./screens/settings/ChangelogSettings")) },
];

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
