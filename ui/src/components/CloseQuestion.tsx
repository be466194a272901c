// Closing the main window while a game runs ends the game with the launcher: the user is asked
// first, whether the title bar's close was pressed or the window manager's (the launcher holds
// that one and sends `window:close_requested`). Confirmed, the launcher tells the game to save
// and close before it ends it.
import { useEffect, useRef, useState } from "react";
import { listen } from "../bridge/client";
import { closeWindow, guardClose } from "../closeGuard";
import { useT } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { ConfirmDialog } from "./ConfirmDialog";

export function CloseQuestion() {
  const t = useT();
  const { running, gameStates } = useLauncher();
  const [asking, setAsking] = useState(false);
  const playing = useRef(false);
  playing.current = running.size > 0 || Object.keys(gameStates).length > 0;

  useEffect(() => {
    const ask = () => {
      if (!playing.current) return true;
      setAsking(true);
      return false;
    };
    const unguard = guardClose(ask);
    const unlisten = listen("window:close_requested", () => {
      if (ask()) void closeWindow();
    });
    return () => {
      unguard();
      unlisten();
    };
  }, []);

  if (!asking) return null;
  return (
    <ConfirmDialog
      title={t("titlebar.closeWhilePlaying")}
      text={t("titlebar.closeWhilePlayingText")}
      confirmLabel={t("titlebar.closeWithGame")}
      onCancel={() => setAsking(false)}
      onConfirm={() => {
        setAsking(false);
        void closeWindow();
      }}
    />
  );
}
