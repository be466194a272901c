// The window's own title bar: a drag region and the minimize, maximize/restore and close buttons.
// A page shown in a browser tab (a shell without window operations) keeps the bar but not the
// buttons, which would do nothing there.
import { useEffect, useState } from "react";
import { shell, shellAnswer } from "../bridge/client";
import { useT } from "../i18n/i18n";
import { requestClose } from "../closeGuard";

export function TitleBar({ title }: { title: string }) {
  const t = useT();
  const [windowControls, setWindowControls] = useState<boolean | null>(null);
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let live = true;
    void shellAnswer("window|is_maximized").then((answer) => {
      if (!live) return;
      setWindowControls(answer.present);
      if (!answer.present) return;
      setMaximized(answer.value === true);
    });
    return () => void (live = false);
  }, []);
  const toggleMaximize = async () => {
    const isMaximized = (await shell("window|is_maximized")) === true;
    await shell(isMaximized ? "window|unmaximize" : "window|maximize");
    setMaximized(!isMaximized);
  };
  return (
    <header className="titlebar" data-window-controls={windowControls === null ? undefined : String(windowControls)} onMouseDown={(e) => windowControls && e.target === e.currentTarget && void shell("window|start_dragging")}>
      <span className="titlebar-logo" aria-hidden="true">
        <svg viewBox="0 0 24 24" width="18" height="18">
          <path d="M12 2 4 7v10l8 5 8-5V7z" fill="var(--primary)" />
          <path d="M12 7v10M8 9.5l4 2.5 4-2.5" stroke="var(--bg)" strokeWidth="1.6" fill="none" />
        </svg>
      </span>
      <span className="titlebar-title">{title}</span>
      {windowControls && (
        <div className="titlebar-buttons">
          <button type="button" aria-label={t("titlebar.minimize")} onClick={() => void shell("window|minimize")}>
            &#x2013;
          </button>
          <button type="button" aria-label={t(maximized ? "titlebar.restore" : "titlebar.maximize")} onClick={() => void toggleMaximize()}>
            {maximized ? "❐" : "□"}
          </button>
          <button type="button" className="titlebar-close" aria-label={t("titlebar.close")} onClick={requestClose}>
            ✕
          </button>
        </div>
      )}
    </header>
  );
}
