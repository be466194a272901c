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

export function Sidebar({ path }: { path: string }) {
  const t = useT();
  const active = (item: string) => (item === "/" ? path === "/" : path === item || path.startsWith(item + "/"));
  return (
    <nav className="sidebar" aria-label={t("nav.label")}>
      {ITEMS.map((item) => (
        <a key={item.path} href={`#${item.path}`} title={t(item.label)} className={active(item.path) ? "active" : ""} aria-current={active(item.path) ? "page" : undefined}>
          <span className="sidebar-icon" aria-hidden="true">
            {item.icon}
          </span>
          <span className="sidebar-label">{t(item.label)}</span>
        </a>
      ))}
    </nav>
  );
}
