// Shown until the backend announces its start. The event may have been sent before the page
// listened, so `has_launcher_start` is asked once as well.
import { useEffect } from "react";
import { call, listen } from "../bridge/client";
import { useT } from "../i18n/i18n";

export function StartScreen({ onStarted }: { onStarted: () => void }) {
  const t = useT();
  useEffect(() => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      onStarted();
    };
    const stop = listen("launcher:start", () => {
      stop();
      finish();
    });
    call<boolean>("has_launcher_start").then(
      (started) => started && finish(),
      () => {},
    );
    return stop;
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
