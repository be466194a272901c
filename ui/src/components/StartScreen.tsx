// Shown until the backend announces its start.
import { useEffect } from "react";
import { useT } from "../i18n/i18n";
import { launcherStarted } from "../startup";

export function StartScreen({ onStarted }: { onStarted: () => void }) {
  const t = useT();
  useEffect(() => {
    let live = true;
    void launcherStarted.then(() => live && onStarted());
    return () => {
      live = false;
    };
  }, [onStarted]);
  return (
    <div className="start-screen" role="status" aria-live="polite">
      <div className="start-card">
        <div className="spinner" aria-hidden="true" />
        <p>{t("start.loading")}</p>
      </div>
    </div>
  );
}
