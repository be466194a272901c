// The main window: own title bar, the start screen until the backend has started, then the
// screens chosen by the route.
import { lazy, Suspense, useCallback, useEffect, useState, type ReactNode } from "react";
import { call } from "./bridge/client";
import { useT } from "./i18n/i18n";
import { match, useRoute } from "./router";
import { mark } from "./marks";
import { LauncherProvider } from "./state/launcher";
import type { CommonConfig } from "./state/types";
import { TitleBar } from "./components/TitleBar";
import { Sidebar } from "./components/Sidebar";
import { StartScreen } from "./components/StartScreen";
import { RollbackOffer } from "./screens/RollbackOffer";
import { reportTimeline } from "./timeline";

const HomePage = lazy(() => import("./screens/HomePage"));
const InstallationsPage = lazy(() => import("./screens/InstallationsPage"));
const InstallationLayout = lazy(() => import("./screens/InstallationLayout"));
const AccountsPage = lazy(() => import("./screens/AccountsPage"));
const SettingsLayout = lazy(() => import("./screens/SettingsLayout"));
const NotFoundPage = lazy(() => import("./screens/NotFoundPage"));

const SETTINGS_ROUTES = ["/settings", "/settings/data", "/settings/appearance", "/settings/network", "/settings/java", "/settings/minecraft", "/settings/changelog", "/settings/reference/installations", "/settings/reference/mods"];
const INSTALLATION_TABS = ["", "/settings", "/mods", "/resourcepacks", "/shaders"];

function screenFor(path: string): ReactNode {
  const clean = path.length > 1 ? path.replace(/\/+$/, "") : path;
  if (clean === "/") return <HomePage />;
  if (clean === "/installations") return <InstallationsPage />;
  if (clean === "/accounts") return <AccountsPage />;
  if (SETTINGS_ROUTES.includes(clean)) return <SettingsLayout path={clean} />;
  for (const tab of INSTALLATION_TABS) {
    const params = match(`/installations/:installation${tab}`, clean);
    if (params) return <InstallationLayout id={params.installation} tab={tab} />;
  }
  return <NotFoundPage />;
}

export function App({ config }: { config: CommonConfig | null }) {
  const t = useT();
  const path = useRoute();
  const [started, setStarted] = useState(false);
  const onStarted = useCallback(() => {
    mark("app_loaded");
    setStarted(true);
  }, []);
  useEffect(() => {
    if (!started) return;
    mark("layout_ready");
    requestAnimationFrame(() => {
      mark("content_painted");
      mark("splash_unmounted");
      void call<{ name: string; at_ms: number }[]>("startup_timeline").then(reportTimeline, () => {});
    });
  }, [started]);
  return (
    <div className="app">
      <TitleBar title={t("app.title")} />
      {started ? (
        <LauncherProvider initialConfig={config}>
          <div className="shell">
            <Sidebar path={path} />
            <main className="content" id="content" data-testid="screen">
              <Suspense fallback={<p className="muted page">{t("common.loading")}</p>}>{screenFor(path)}</Suspense>
            </main>
          </div>
          <RollbackOffer />
        </LauncherProvider>
      ) : (
        <StartScreen onStarted={onStarted} />
      )}
    </div>
  );
}
