// Settings, one section per tab of the route table.
import { Suspense } from "react";
import { useT } from "../i18n/i18n";
import type { Tab } from "../screen";
import { SETTINGS_TABS } from "../tabs";
import { Tabs } from "../components/Tabs";
import { DelayedFallback } from "../components/DelayedFallback";

export default function SettingsLayout({ tab }: { tab: Tab<object> }) {
  const t = useT();
  return (
    <section className="page">
      <h1>{t("settings.title")}</h1>
      <Tabs label={t("settings.title")} tabs={SETTINGS_TABS.map((item) => ({ href: `#/settings${item.path}`, label: item.label, active: item === tab }))} />
      <div role="tabpanel" aria-label={t(tab.label)}>
        <Suspense fallback={<DelayedFallback />}>
          <tab.view.Component />
        </Suspense>
      </div>
    </section>
  );
}
