// One installation's screens under a common head with the tabs of the route table.
import { Suspense, useEffect } from "react";
import { CONTENT_KINDS, unwatchContent, watchContent } from "../commands/content";
import { useT } from "../i18n/i18n";
import { isRunning, useLauncher } from "../state/launcher";
import type { InstallationTabProps, Tab } from "../screen";
import { barTabs, chosenTab, INSTALLATION_TABS } from "../tabs";
import { InstallationIcon } from "../components/InstallationIcon";
import { GameStateBadge } from "../components/GameStateBadge";
import { Tabs } from "../components/Tabs";
import { DelayedFallback } from "../components/DelayedFallback";
import { installationLine } from "./installationLine";

export default function InstallationLayout({ id, tab }: { id: string; tab: Tab<InstallationTabProps> }) {
  const t = useT();
  const launcher = useLauncher();
  const installation = launcher.installations.find((i) => i.id === id);

  useEffect(() => {
    // The content folders are watched while the installation is open.
    for (const kind of CONTENT_KINDS) void watchContent(kind, id).catch(() => {});
    return () => {
      for (const kind of CONTENT_KINDS) void unwatchContent(kind, id).catch(() => {});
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
            <p className="muted">{installationLine(installation, t)}</p>
          </div>
          {/* The overview shows the state beside its Stop; the other tabs show it here. */}
          {tab.path !== "" && isRunning(launcher, id) && <GameStateBadge state={launcher.gameStates[id]} />}
        </div>
      </div>
      <Tabs label={installation.name} tabs={barTabs(INSTALLATION_TABS).map((item) => ({ href: base + item.path, label: item.label, active: chosenTab(item, tab) }))} />
      <div role="tabpanel" aria-label={t(tab.label)}>
        <Suspense fallback={<DelayedFallback />}>
          {/* Keyed, so that one tab's list, typed paths and late answers never show under another. */}
          <tab.view.Component key={`${id}${tab.path}`} installation={installation} />
        </Suspense>
      </div>
    </section>
  );
}
