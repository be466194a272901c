// The game console window: the live game output (the last 10,000 lines), stop, upload to the
// paste service, copy and clear.
import { useEffect, useRef, useState } from "react";
import { call, listen } from "../bridge/client";
import { useT } from "../i18n/i18n";
import { errorText } from "../state/launcher";
import { TitleBar } from "../components/TitleBar";
import { StatusNotice, type Status } from "../components/Field";
import { copyText } from "../clipboard";
import { appendLogLine } from "../gameLog";

export function ConsolePage({ name, id }: { name: string; id: string }) {
  const t = useT();
  const [lines, setLines] = useState<string[]>([]);
  const [status, setStatus] = useState<Status | null>(null);
  const view = useRef<HTMLPreElement>(null);

  useEffect(() => {
    document.title = name ? `Fernwick - Console - ${name}` : "Fernwick - Console";
  }, [name]);
  useEffect(() => listen("game:log", (line: unknown) => setLines((current) => appendLogLine(current, line))), []);
  useEffect(() => {
    const element = view.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [lines]);

  const upload = async () => {
    setStatus(null);
    try {
      const url = await call<string>("upload_logs_to_pastebin", { content: lines.join("\n") });
      const copied = await copyText(url);
      setStatus({ kind: "info", text: t(copied ? "console.uploaded" : "console.uploadedNotCopied", { url }) });
    } catch (error) {
      setStatus({ kind: "error", text: errorText(error) });
    }
  };
  const stop = async () => {
    setStatus(null);
    try {
      await call("stop_minecraft", { installation: id });
    } catch (error) {
      setStatus({ kind: "error", text: errorText(error) });
    }
  };

  return (
    <div className="app console" data-installation={id}>
      <TitleBar title={name ? `${t("console.title")} — ${name}` : t("console.title")} />
      <div className="console-bar">
        <button type="button" className="danger" onClick={() => void stop()}>
          {t("play.stop")}
        </button>
        <button type="button" onClick={() => void upload()}>
          {t("console.upload")}
        </button>
        <button
          type="button"
          onClick={() => {
            void copyText(lines.join("\n")).then((copied) =>
              setStatus(copied ? { kind: "info", text: t("console.copied") } : { kind: "error", text: t("console.copyFailed") }),
            );
          }}
        >
          {t("console.copy")}
        </button>
        <button type="button" onClick={() => setLines([])}>
          {t("console.clear")}
        </button>
        <span className="muted">{t("console.lines", { count: lines.length })}</span>
      </div>
      <StatusNotice status={status} onClose={() => setStatus(null)} />
      <pre className="log console-log" ref={view} tabIndex={0} data-testid="console-log" aria-label={t("console.title")}>
        {lines.length ? lines.join("\n") : t("console.empty")}
      </pre>
    </div>
  );
}
