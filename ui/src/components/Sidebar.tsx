import { useSyncExternalStore } from "react";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";

const ITEMS: { path: string; label: MessageKey; icon: string }[] = [
  { path: "/", label: "nav.home", icon: "⌂" },
  { path: "/installations", label: "nav.installations", icon: "▦" },
  { path: "/accounts", label: "nav.accounts", icon: "☺" },
  { path: "/modpacks", label: "nav.modpacks", icon: "▣" },
  { path: "/skins", label: "nav.skins", icon: "◆" },
  { path: "/coop", label: "nav.coop", icon: "⇄" },
  { path: "/news", label: "nav.news", icon: "✉" },
  { path: "/feed", label: "nav.feed", icon: "☰" },
  { path: "/communities", label: "nav.communities", icon: "⌘" },
  { path: "/settings", label: "nav.settings", icon: "⚙" },
];

/** Where the sidebar shows its icons only (the media rule of `.sidebar-label` in global.css). */
const ICONS_ONLY = window.matchMedia("(max-width: 860px)");

function subscribe(changed: () => void) {
  ICONS_ONLY.addEventListener("change", changed);
  return () => ICONS_ONLY.removeEventListener("change", changed);
}

/** Whether the labels are hidden: only then does an item's tooltip name it, since a tooltip
 * beside a shown label says it again and covers the item below. */
function useIconsOnly(): boolean {
  return useSyncExternalStore(subscribe, () => ICONS_ONLY.matches);
}

export function Sidebar({ path }: { path: string }) {
  const t = useT();
  const iconsOnly = useIconsOnly();
  const active = (item: string) => (item === "/" ? path === "/" : path === item || path.startsWith(item + "/"));
  return (
    <nav className="sidebar" aria-label={t("nav.label")}>
      {ITEMS.map((item) => (
        <a
          key={item.path}
          href={`#${item.path}`}
          title={iconsOnly ? t(item.label) : undefined}
          className={active(item.path) ? "active" : ""}
          aria-current={active(item.path) ? "page" : undefined}
        >
          <span className="sidebar-icon" aria-hidden="true">
            {item.icon}
          </span>
          <span className="sidebar-label">{t(item.label)}</span>
        </a>
      ))}
    </nav>
  );
}
