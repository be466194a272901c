// The main window: own title bar, the start screen until the backend has started, then the
// screen the route table picks for the route, each behind its own error boundary.
import { Suspense, useCallback, useEffect, useState, type ReactNode } from "react";
import { listen, RECONNECTED } from "./bridge/client";
import { startupTimeline } from "./commands/launcher";
import { useT } from "./i18n/i18n";
import { useLeaveQuestion, useRoute } from "./router";
import { mark } from "./marks";
import { LauncherProvider } from "./state/launcher";
import type { CommonConfig } from "./state/types";
import { ACCOUNTS, COMMUNITIES, COOP, SKINS, FEED, HOME, NEWS, PROFILE, INSTALLATION, INSTALLATIONS, MODPACKS, NOT_FOUND, preloadScreens, resolve, SETTINGS, type Resolved } from "./routes";
import { retryFailedScreens } from "./screen";
import { TitleBar } from "./components/TitleBar";
import { CloseQuestion } from "./components/CloseQuestion";
import { Sidebar } from "./components/Sidebar";
import { StartScreen } from "./components/StartScreen";
import { ErrorBoundary } from "./components/ErrorBoundary";
import { DelayedFallback } from "./components/DelayedFallback";
import { ConnectionBanner } from "./components/ConnectionBanner";
import { ConfirmDialog } from "./components/ConfirmDialog";
import { SavingNotice } from "./components/SavingNotice";
import { RollbackOffer } from "./screens/RollbackOffer";
import { UpdateDialog } from "./screens/UpdateDialog";
import { PresenceStatus } from "./state/presence";
import { AppBackground } from "./components/AppBackground";
import { reportTimeline } from "./timeline";
import { useClosedAfterGame } from "./state/closedAfterGame";

function screenFor(route: Resolved): ReactNode {
  switch (route.kind) {
    case "home":
      return <HOME.Component />;
    case "installations":
      return <INSTALLATIONS.Component />;
    case "installation":
      return <INSTALLATION.Component id={route.id} tab={route.tab} />;
    case "accounts":
      return <ACCOUNTS.Component />;
    case "modpacks":
      return <MODPACKS.Component />;
    case "settings":
      return <SETTINGS.Component tab={route.tab} />;
    case "coop":
      return <COOP.Component />;
    case "skins":
      return <SKINS.Component />;
    case "news":
      return <NEWS.Component article={route.article} />;
    case "feed":
      return <FEED.Component tab={route.tab} />;
    case "profile":
      return <PROFILE.Component key={route.nickname ?? ""} nickname={route.nickname} />;
    case "communities":
      return <COMMUNITIES.Component id={route.id} />;
    default:
      return <NOT_FOUND.Component />;
  }
}

/** What a tab shows once the launcher has ended after the game, as its setting asks. */
function ClosedAfterGame() {
  const t = useT();
  return (
    <section className="page" data-testid="closed-after-game">
      <h1>{t("closedAfterGame.title")}</h1>
      <div className="card stack">
        <p>{t("closedAfterGame.text")}</p>
        <p>{t("closedAfterGame.openAgain")}</p>
      </div>
    </section>
  );
}

function LeaveQuestion() {
  const t = useT();
  const { pending, saving, leave, stay } = useLeaveQuestion();
  if (pending === null) return null;
  if (saving) return <SavingNotice onStay={stay} />;
  return <ConfirmDialog title={t("unsaved.title")} text={t("unsaved.text")} confirmLabel={t("unsaved.leave")} onConfirm={leave} onCancel={stay} />;
}

/** The first stop of the keyboard: past the title bar and the sidebar to the screen. The
 * address after "#" is the route, so the link moves the focus instead of following it. */
function SkipLink() {
  const t = useT();
  return (
    <a
      className="skip-link"
      href="#content"
      onClick={(event) => {
        event.preventDefault();
        document.getElementById("content")?.focus();
      }}
    >
      {t("app.skipToContent")}
    </a>
  );
}

export function App({ config }: { config: CommonConfig | null }) {
  const t = useT();
  const path = useRoute();
  const closedAfterGame = useClosedAfterGame();
  const [started, setStarted] = useState(false);
  const onStarted = useCallback(() => {
    mark("app_loaded");
    setStarted(true);
  }, []);
  // Screen modules that could not be fetched while the launcher was away are asked for again.
  useEffect(
    () =>
      listen(RECONNECTED, () => {
        retryFailedScreens();
        preloadScreens();
      }),
    [],
  );
  useEffect(() => {
    if (!started) return;
    mark("layout_ready");
    requestAnimationFrame(() => {
      mark("content_painted");
      mark("splash_unmounted");
      void startupTimeline().then(reportTimeline, () => {});
      // Every other screen's module, fetched while nothing else happens.
      preloadScreens();
    });
  }, [started]);
  return (
    <div className="app">
      <TitleBar title={t("app.title")} />
      <ConnectionBanner />
      {started ? (
        <LauncherProvider initialConfig={config}>
          <SkipLink />
          <div className="shell">
            <Sidebar path={path} />
            <main className="content" id="content" data-testid="screen" tabIndex={-1}>
              <ErrorBoundary resetKey={path}>
                {closedAfterGame ? <ClosedAfterGame /> : <Suspense fallback={<DelayedFallback />}>{screenFor(resolve(path))}</Suspense>}
              </ErrorBoundary>
            </main>
          </div>
          <RollbackOffer />
          <UpdateDialog />
          <PresenceStatus route={resolve(path)} />
          <AppBackground />
          <LeaveQuestion />
          <CloseQuestion />
        </LauncherProvider>
      ) : (
        <StartScreen onStarted={onStarted} />
      )}
    </div>
  );
}
