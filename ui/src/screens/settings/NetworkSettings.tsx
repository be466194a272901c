// Network: parallel downloads, the request timeout and the proxy with its check.
import { useState } from "react";
import { checkProxyConnection } from "../../commands/settings";
import { useT } from "../../i18n/i18n";
import { Field, StatusNotice, type Status } from "../../components/Field";
import { useConfigDraft } from "./useConfigDraft";
import { SaveBar } from "./SaveBar";
import { SubmitForm } from "../../components/SubmitForm";

const PROXY_TYPES = ["none", "http", "https", "socks5"] as const;

export default function NetworkSettings() {
  const t = useT();
  const { draft, update, save, status, clearStatus } = useConfigDraft();
  const [checkUrl, setCheckUrl] = useState("https://example.com/");
  const [check, setCheck] = useState<Status | null>(null);
  if (!draft) return null;
  const network = draft.network_settings ?? {};
  const proxy = network.proxy_settings ?? { proxy_type: "none" };
  const setProxy = (key: string, value: unknown) => update(["network_settings", "proxy_settings", key], value);

  const runCheck = async () => {
    setCheck(null);
    try {
      const answer = await checkProxyConnection(checkUrl);
      setCheck({ kind: "info", text: t("settings.network.checkOk", { status: String(answer) }) });
    } catch (error) {
      setCheck({ kind: "error", error, fallback: "settings.network.checkFailed" });
    }
  };

  return (
    <SubmitForm onSubmit={() => void save()}>
      <Field label={t("settings.network.parallel")}>
        <input type="number" name="parallel_downloads" min={1} max={64} value={draft.parallel_downloads ?? 8} onChange={(e) => update(["parallel_downloads"], Number(e.target.value))} />
      </Field>
      <Field label={t("settings.network.timeout")}>
        <input type="number" min={1} value={network.request_timeout ?? ""} onChange={(e) => update(["network_settings", "request_timeout"], e.target.value ? Number(e.target.value) : null)} />
      </Field>
      <h2>{t("settings.network.proxy")}</h2>
      <Field label={t("settings.network.proxyType")}>
        <select value={proxy.proxy_type} onChange={(e) => setProxy("proxy_type", e.target.value)}>
          {PROXY_TYPES.map((type) => (
            <option key={type} value={type}>
              {type === "none" ? t("settings.network.proxyNone") : type.toUpperCase()}
            </option>
          ))}
        </select>
      </Field>
      {proxy.proxy_type !== "none" && (
        <div className="grid-2">
          <Field label={t("settings.network.host")}>
            <input value={proxy.ip ?? ""} onChange={(e) => setProxy("ip", e.target.value || null)} />
          </Field>
          <Field label={t("settings.network.port")}>
            <input type="number" min={1} max={65535} value={proxy.port ?? ""} onChange={(e) => setProxy("port", e.target.value ? Number(e.target.value) : null)} />
          </Field>
          <Field label={t("settings.network.login")}>
            <input value={proxy.login ?? ""} autoComplete="off" onChange={(e) => setProxy("login", e.target.value || null)} />
          </Field>
          <Field label={t("settings.network.password")}>
            <input type="password" value={proxy.password ?? ""} autoComplete="off" onChange={(e) => setProxy("password", e.target.value || null)} />
          </Field>
        </div>
      )}
      <div className="row">
        <Field label={t("settings.network.checkUrl")}>
          <input value={checkUrl} onChange={(e) => setCheckUrl(e.target.value)} />
        </Field>
        <button type="button" onClick={() => void runCheck()}>
          {t("settings.network.check")}
        </button>
      </div>
      <StatusNotice status={check} onClose={() => setCheck(null)} />
      <SaveBar status={status} clear={clearStatus} />
    </SubmitForm>
  );
}
