// Accounts: offline add, rename, remove, the current account, and the Microsoft sign-in in the
// system browser.
import { useState } from "react";
import { call } from "../bridge/client";
import { openInBrowser } from "../opener";
import { useT } from "../i18n/i18n";
import { errorText, useLauncher } from "../state/launcher";
import type { Account } from "../state/types";
import { Field, Notice } from "../components/Field";

export default function AccountsPage() {
  const t = useT();
  const { accounts, currentAccount, reloadAccounts } = useLauncher();
  const [name, setName] = useState("");
  const [renaming, setRenaming] = useState<{ id: string; name: string } | null>(null);
  const [status, setStatus] = useState<{ kind: "error" | "info"; text: string; link?: string } | null>(null);

  /** Runs an action; answers whether it succeeded, so that a refused name stays typed. */
  const act = async (work: () => Promise<unknown>) => {
    setStatus(null);
    let done = true;
    try {
      await work();
    } catch (error) {
      setStatus({ kind: "error", text: errorText(error) });
      done = false;
    }
    await reloadAccounts();
    return done;
  };

  const signIn = async () => {
    setStatus(null);
    try {
      const url = await call<string>("get_microsoft_oauth_url");
      await openInBrowser(url);
      // A blocked new tab leaves the user the address itself.
      setStatus({ kind: "info", text: t("accounts.microsoftWaiting"), link: url });
    } catch (error) {
      setStatus({ kind: "error", text: errorText(error) });
    }
  };

  const typeLabel = (account: Account) =>
    account.type === "Microsoft" ? t("accounts.type.microsoft") : account.type === "Free" ? t("accounts.type.offline") : t("accounts.type.fernwick");

  return (
    <section className="page">
      <h1>{t("accounts.title")}</h1>
      {status && (
        <Notice kind={status.kind} onClose={() => setStatus(null)} closeLabel={t("common.close")}>
          {status.text}
          {status.link && (
            <>
              {" · "}
              <a className="link" href={status.link} target="_blank" rel="noopener noreferrer">
                {t("accounts.microsoftLink")}
              </a>
            </>
          )}
        </Notice>
      )}
      <div className="home-grid">
        <form
          className="card form"
          onSubmit={(e) => {
            e.preventDefault();
            const chosen = name.trim();
            void act(() => call("add_free_account", { name: chosen })).then((done) => done && setName(""));
          }}
        >
          <h2>{t("accounts.offlineTitle")}</h2>
          <Field label={t("accounts.nickname")} hint={t("accounts.nicknameHint")}>
            <input value={name} onChange={(e) => setName(e.target.value)} name="nickname" maxLength={16} />
          </Field>
          <button type="submit" className="primary">
            {t("accounts.addOffline")}
          </button>
        </form>
        <div className="card form">
          <h2>{t("accounts.microsoftTitle")}</h2>
          <p className="muted">{t("accounts.microsoftText")}</p>
          <button type="button" onClick={() => void signIn()}>
            {t("accounts.microsoftSignIn")}
          </button>
        </div>
      </div>
      {accounts.length === 0 ? (
        <p className="muted empty">{t("accounts.empty")}</p>
      ) : (
        <ul className="list" aria-label={t("accounts.title")}>
          {accounts.map((account) => (
            <li key={account.unique_id} className={`list-item${account.unique_id === currentAccount ? " selected" : ""}`}>
              <span className="installation-icon placeholder" aria-hidden="true">
                {account.username.slice(0, 1).toUpperCase()}
              </span>
              <div className="list-main">
                {renaming?.id === account.unique_id ? (
                  <form
                    className="row"
                    onSubmit={(e) => {
                      e.preventDefault();
                      const next = renaming.name.trim();
                      void act(() => call("rename_free_account", { uuid: account.unique_id, newName: next })).then((done) => done && setRenaming(null));
                    }}
                  >
                    <input autoFocus aria-label={t("accounts.nickname")} value={renaming.name} onChange={(e) => setRenaming({ ...renaming, name: e.target.value })} maxLength={16} />
                    <button type="submit" className="primary">
                      {t("common.save")}
                    </button>
                  </form>
                ) : (
                  <span className="list-title">{account.username}</span>
                )}
                <span className="muted">
                  {typeLabel(account)}
                  {account.unique_id === currentAccount ? ` · ${t("accounts.current")}` : ""}
                  {account.invalid_token ? ` · ${t("accounts.invalid")}` : ""}
                </span>
              </div>
              <div className="list-actions">
                {account.unique_id !== currentAccount && (
                  <button type="button" className="ghost" onClick={() => void act(() => call("set_current_profile", { profile: account.unique_id }))}>
                    {t("accounts.makeCurrent")}
                  </button>
                )}
                {account.type === "Free" && renaming?.id !== account.unique_id && (
                  <button type="button" className="ghost" onClick={() => setRenaming({ id: account.unique_id, name: account.username })}>
                    {t("common.rename")}
                  </button>
                )}
                <button type="button" className="ghost danger-text" onClick={() => void act(() => call("remove_account", { uuid: account.unique_id }))}>
                  {t("common.remove")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
