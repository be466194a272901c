// One installation's screens under a common head with tabs.
import { lazy, Suspense, useEffect, type ReactNode } from "react";
import { call } from "../bridge/client";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { useLauncher } from "../state/launcher";
import { InstallationIcon } from "../components/InstallationIcon";

const InstallationHomePage = lazy(() => import("./InstallationHomePage"));
const InstallationSettingsPage = lazy(() => import("./InstallationSettingsPage"));
const ContentPage = lazy(() => import("./ContentPage"));

const TABS: { path: string; label: MessageKey }[] = [
  { path: "", label: "installation.tab.home" },
  { path: "/settings", label: "installation.tab.settings" },
  { path: "/mods", label: "installation.tab.mods" },
  { path: "/resourcepacks", label: "installation.tab.resourcepacks" },
  { path: "/shaders", label: "installation.tab.shaders" },
];

export default function InstallationLayout({ id, tab }: { id: string; tab: string }) {
  const t = useT();
  const { installations } = useLauncher();
  const installation = installations.find((i) => i.id === id);

  useEffect(() => {
    // The content folders are watched while the installation is open.
    for (const command of ["watch_mods_dir", "watch_resourcepacks_dir", "watch_shaders_dir"] as const) void call(command, { id }).catch(() => {});
    return () => {
      for (const command of ["unwatch_mods_dir", "unwatch_resourcepacks_dir", "unwatch_shaders_dir"] as const) void call(command, { id }).catch(() => {});
    };
  }, [id]);

  if (!installation) {
    return (
      <section className="page">
        <h1>{t("installation.notFound")}</h1>
        <a className="link" href="#/installations">
          {t("installation.backToList")}
        </a>
      </section>
    );
  }
  const base = `#/installations/${encodeURIComponent(id)}`;
  let body: ReactNode;
  if (tab === "/settings") body = <InstallationSettingsPage installation={installation} />;
  // Keyed, so that one kind's list, typed paths and late answers never show under another tab.
  else if (tab === "/mods") body = <ContentPage key={`${id}/mods`} id={id} kind="mods" />;
  else if (tab === "/resourcepacks") body = <ContentPage key={`${id}/resourcepacks`} id={id} kind="resourcepacks" />;
  else if (tab === "/shaders") body = <ContentPage key={`${id}/shaders`} id={id} kind="shaders" />;
  else body = <InstallationHomePage installation={installation} />;
  return (
    <section className="page">
      <nav className="breadcrumb" aria-label={t("installation.breadcrumb")}>
        <a href="#/installations">{t("nav.installations")}</a> / <span>{installation.name}</span>
      </nav>
      <div className="page-head">
        <div className="row">
          <InstallationIcon icon={installation.icon} name={installation.name} size={48} />
          <div>
            <h1>{installation.name}</h1>
            <p className="muted">{t("installation.versionLine", { version: installation.version })}</p>
          </div>
        </div>
      </div>
      <div className="tabs" role="tablist">
        {TABS.map((item) => (
          <a key={item.path} role="tab" aria-selected={tab === item.path} className={tab === item.path ? "active" : ""} href={base + item.path}>
            {t(item.label)}
          </a>
        ))}
      </div>
      <Suspense fallback={<p className="muted">{t("common.loading")}</p>}>{body}</Suspense>
    </section>
  );
}
