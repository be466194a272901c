// Settings, one section per sub-route.
import { lazy, Suspense, type ReactNode } from "react";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";

const General = lazy(() => import("./settings/GeneralSettings"));
const Appearance = lazy(() => import("./settings/AppearanceSettings"));
const Java = lazy(() => import("./settings/JavaSettings"));
const Game = lazy(() => import("./settings/GameSettings"));
const Network = lazy(() => import("./settings/NetworkSettings"));
const Data = lazy(() => import("./settings/DataSettings"));

const SECTIONS: { path: string; label: MessageKey; view: () => ReactNode }[] = [
  { path: "/settings", label: "settings.general.title", view: () => <General /> },
  { path: "/settings/appearance", label: "settings.appearance.title", view: () => <Appearance /> },
  { path: "/settings/java", label: "settings.java.title", view: () => <Java /> },
  { path: "/settings/minecraft", label: "settings.game.title", view: () => <Game /> },
  { path: "/settings/network", label: "settings.network.title", view: () => <Network /> },
  { path: "/settings/data", label: "settings.data.title", view: () => <Data /> },
];

export default function SettingsLayout({ path }: { path: string }) {
  const t = useT();
  const active = SECTIONS.find((s) => s.path === path) ?? SECTIONS[0];
  return (
    <section className="page">
      <h1>{t("settings.title")}</h1>
      <div className="tabs" role="tablist">
        {SECTIONS.map((section) => (
          <a key={section.path} role="tab" aria-selected={section === active} className={section === active ? "active" : ""} href={`#${section.path}`}>
            {t(section.label)}
          </a>
        ))}
      </div>
      <Suspense fallback={<p className="muted">{t("common.loading")}</p>}>{active.view()}</Suspense>
    </section>
  );
}
