// Accounts: offline add (an empty name gets a generated one) and rename, with a warning before a
// name the game cannot use is stored; remove after a question; the current account; and the
// Microsoft and the product account's sign-ins in the system browser.
import { useCallback, useEffect, useRef, useState } from "react";
import { addFreeAccount, getMicrosoftOauthUrl, removeAccount, renameFreeAccount, setCurrentProfile } from "../commands/accounts";
import { openInBrowser } from "../opener";
import { useT } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import type { Account } from "../state/types";
import { ErrorText, Field, Notice } from "../components/Field";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { ProductSignInCard } from "./ProductSignInCard";

/** Whether the game accepts `name` as a player name: 3 to 16 of A-Z, a-z, 0-9 and "_". */
export function isPlayableName(name: string): boolean {
  return /^[A-Za-z0-9_]{3,16}$/.test(name);
}

type Status = { kind: "error"; error: unknown } | { kind: "info"; text: string; link?: string };
/** A name waiting for the user's word that it may be stored although the game refuses it. */
type Doubtful = { name: string; store: () => void };

export default function AccountsPage() {
  const t = useT();
  const { accounts, currentAccount, reloadAccounts } = useLauncher();
  const [name, setName] = useState("");
  const [renaming, setRenaming] = useState<{ id: string; name: string } | null>(null);
  // A rename left (Cancel, Escape) gives the focus back to its account's Rename button.
  const leftRename = useRef<string | null>(null);
  const leaveRename = () => {
    leftRename.current = renaming?.id ?? null;
    setRenaming(null);
  };
  useEffect(() => {
    const id = leftRename.current;
    if (renaming || id === null) return;
    leftRename.current = null;
    document.querySelector<HTMLButtonElement>(`[data-rename-of="${CSS.escape(id)}"]`)?.focus();
  }, [renaming]);
  const [status, setStatus] = useState<Status | null>(null);
  const [doubtful, setDoubtful] = useState<Doubtful | null>(null);
  const [removing, setRemoving] = useState<Account | null>(null);

  /** Runs an action; answers whether it succeeded, so that a refused name stays typed. */
  const act = async (work: () => Promise<unknown>) => {
    setStatus(null);
    let done = true;
    try {
      await work();
    } catch (error) {
      setStatus({ kind: "error", error });
      done = false;
    }
    await reloadAccounts();
    return done;
  };

  /** Stores `chosen` at once when the game can use it (or it is empty: a generated one), else
   * after the user's word. */
  const checked = (chosen: string, store: () => void) => {
    setStatus(null);
    if (chosen === "" || isPlayableName(chosen)) store();
    else setDoubtful({ name: chosen, store });
  };

  const add = (chosen: string) => void act(() => addFreeAccount(chosen)).then((done) => done && setName(""));
  const rename = (id: string, chosen: string) => void act(() => renameFreeAccount({ uuid: id, newName: chosen })).then((done) => done && setRenaming(null));

  const signIn = async () => {
    setStatus(null);
    try {
      const url = await getMicrosoftOauthUrl();
      await openInBrowser(url);
      // A blocked new tab leaves the user the address itself.
      setStatus({ kind: "info", text: t("accounts.microsoftWaiting"), link: url });
    } catch (error) {
      setStatus({ kind: "error", error });
    }
  };

  const productChanged = useCallback(() => void reloadAccounts(), [reloadAccounts]);
  const product = accounts.find((account) => account.type === "Fernwick");

  const typeLabel = (account: Account) =>
    account.type === "Microsoft" ? t("accounts.type.microsoft") : account.type === "Free" ? t("accounts.type.offline") : t("accounts.type.fernwick");
  const typedWarning = name.trim() !== "" && !isPlayableName(name.trim());

  return (
    <section className="page">
      <h1>{t("accounts.title")}</h1>
      {status && (
        <Notice kind={status.kind} onClose={() => setStatus(null)} closeLabel={t("common.close")}>
          {status.kind === "error" ? (
            <ErrorText error={status.error} />
          ) : (
            <>
              {status.text}
              {status.link && (
                <>
                  {" · "}
                  <a className="link" href={status.link} target="_blank" rel="noopener noreferrer">
                    {t("accounts.microsoftLink")}
                  </a>
                </>
              )}
            </>
          )}
        </Notice>
      )}
      <div className="accounts-grid">
        <form
          className="card form"
          onSubmit={(e) => {
            e.preventDefault();
            const chosen = name.trim();
            checked(chosen, () => add(chosen));
          }}
        >
          <h2>{t("accounts.offlineTitle")}</h2>
          <Field label={t("accounts.nickname")} hint={typedWarning ? <span className="warning-text">{t("accounts.nameWarning")}</span> : t("accounts.nicknameHint")}>
            <input value={name} onChange={(e) => setName(e.target.value)} name="nickname" aria-invalid={typedWarning} />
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
        <ProductSignInCard account={product} onChanged={productChanged} />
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
                    onKeyDown={(e) => e.key === "Escape" && leaveRename()}
                    onSubmit={(e) => {
                      e.preventDefault();
                      const next = renaming.name.trim();
                      if (next) checked(next, () => rename(account.unique_id, next));
                    }}
                  >
                    <input
                      autoFocus
                      aria-label={t("accounts.nickname")}
                      value={renaming.name}
                      onChange={(e) => setRenaming({ ...renaming, name: e.target.value })}
                    />
                    <button type="submit" className="primary">
                      {t("common.save")}
                    </button>
                    <button type="button" onClick={leaveRename}>
                      {t("common.cancel")}
                    </button>
                  </form>
                ) : (
                  <span className="list-title">{account.username}</span>
                )}
                <span className="muted">
                  {typeLabel(account)}
                  {account.unique_id === currentAccount ? ` · ${t("accounts.current")}` : ""}
                  {account.invalid_token ? ` · ${t("accounts.invalid")}` : ""}
                  {account.type === "Free" && !isPlayableName(account.username) ? ` · ${t("accounts.nameUnplayable")}` : ""}
                </span>
              </div>
              <div className="list-actions">
                {account.unique_id !== currentAccount && (
                  <button type="button" className="ghost" onClick={() => void act(() => setCurrentProfile(account.unique_id))}>
                    {t("accounts.makeCurrent")}
                  </button>
                )}
                {account.type === "Free" && renaming?.id !== account.unique_id && (
                  <button type="button" className="ghost" data-rename-of={account.unique_id} onClick={() => setRenaming({ id: account.unique_id, name: account.username })}>
                    {t("common.rename")}
                  </button>
                )}
                <button type="button" className="ghost danger-text" onClick={() => setRemoving(account)}>
                  {t("common.remove")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {doubtful && (
        <ConfirmDialog
          title={t("accounts.nameWarningTitle")}
          text={t("accounts.nameWarningText", { name: doubtful.name })}
          confirmLabel={t("accounts.nameKeep")}
          danger={false}
          onCancel={() => setDoubtful(null)}
          onConfirm={() => {
            const { store } = doubtful;
            setDoubtful(null);
            store();
          }}
        />
      )}
      {removing && (
        <ConfirmDialog
          title={t("accounts.removeTitle")}
          text={t(removing.type === "Free" ? "accounts.removeTextOffline" : "accounts.removeText", { name: removing.username })}
          confirmLabel={t("common.remove")}
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            const id = removing.unique_id;
            setRemoving(null);
            void act(() => removeAccount(id));
          }}
        />
      )}
    </section>
  );
}
