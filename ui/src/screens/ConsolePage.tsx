// The game console window of one installation: its output since the game started (the last
// 10,000 lines, also when the window opens late), coloured by level and searchable; stop while
// the game runs, publish to the paste service (asked first: the link is public), copy and clear.
import { useEffect, useMemo, useState } from "react";
import { stopGame, uploadLogs } from "../commands/game";
import { useT } from "../i18n/i18n";
import { useGameOutput } from "../state/gameOutput";
import { useGameRunning } from "../state/gameRunning";
import { TitleBar } from "../components/TitleBar";
import { StatusNotice, type Status } from "../components/Field";
import { LogView } from "../components/LogView";
import { ConnectionBanner } from "../components/ConnectionBanner";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { copyText } from "../clipboard";

/** `pasteHost`: where a published log goes. */
export function ConsolePage({ name, id, find = "", pasteHost }: { name: string; id: string; find?: string; pasteHost: string }) {
  const t = useT();
  const output = useGameOutput(id);
  const running = useGameRunning(id);
  const [cleared, setCleared] = useState<{ run: number; total: number } | null>(null);
  const [status, setStatus] = useState<Status | null>(null);
  const [asking, setAsking] = useState(false);

  // The window takes the page's title as its own: "Консоль Mine & Yours", in the page's language.
  const title = name ? `${t("console.title")} ${name}` : t("console.title");
  useEffect(() => {
    document.title = title;
  }, [title]);

  // Clearing hides what was there; a new run shows all of its own lines again.
  const lines = useMemo(() => {
    if (!cleared || cleared.run !== output.run) return output.lines;
    const hidden = output.lines.length - (output.total - cleared.total);
    return output.lines.slice(Math.max(0, hidden));
  }, [cleared, output]);
  const text = () => lines.map((line) => line.text).join("\n");

  const publish = async () => {
    setAsking(false);
    setStatus(null);
    try {
      const url = await uploadLogs(text());
      const copied = await copyText(url);
      setStatus({ kind: "info", text: t(copied ? "console.published" : "console.publishedNotCopied", { url, host: pasteHost }) });
    } catch (error) {
      setStatus({ kind: "error", error, fallback: "console.publishRefused", lead: t("console.publishFailed", { host: pasteHost }) });
    }
  };
  const stop = async () => {
    setStatus(null);
    try {
      await stopGame(id);
    } catch (error) {
      setStatus({ kind: "error", error });
    }
  };

  return (
    <div className="app console" data-installation={id}>
      <TitleBar title={title} />
      <ConnectionBanner />
      <main className="console-body">
        <h1 className="visually-hidden">{title}</h1>
        <div className="console-bar">
          {running && (
            <button type="button" className="danger" onClick={() => void stop()}>
              {t("play.stop")}
            </button>
          )}
          <button type="button" onClick={() => setAsking(true)}>
            {t("console.publish")}
          </button>
          <button
            type="button"
            onClick={() => {
              void copyText(text()).then((copied) => setStatus(copied ? { kind: "info", text: t("console.copied") } : { kind: "warning", text: t("console.copyFailed") }));
            }}
          >
            {t("console.copy")}
          </button>
          <button type="button" onClick={() => setCleared({ run: output.run, total: output.total })}>
            {t("console.clear")}
          </button>
          <span className="muted">{t("console.lines", { count: lines.length })}</span>
        </div>
        <StatusNotice status={status} onClose={() => setStatus(null)} />
        <div className="console-main">
          <LogView lines={lines} label={t("console.title")} empty={t("console.empty")} testId="console-log" initialQuery={find} />
        </div>
      </main>
      {asking && (
        <ConfirmDialog
          title={t("console.publishTitle")}
          text={<p>{t("console.publishText", { host: pasteHost })}</p>}
          confirmLabel={t("console.publishConfirm")}
          danger={false}
          onCancel={() => setAsking(false)}
          onConfirm={() => void publish()}
        />
      )}
    </div>
  );
}
