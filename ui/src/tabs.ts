// The tabs of an installation and of the settings: the route table resolves paths to them and
// both tab bars show them. Each tab's view is its own chunk.
import { createElement } from "react";
import { screen, type InstallationTabProps, type Screen, type Tab } from "./screen";
import type { ContentKind } from "./state/types";
import type { AddKind } from "./screens/AddContentPage";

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
