// The product account's sign-in on the accounts screen. The launcher opens the sign-in page in the
// system's browser and tells the page its address, and again when the browser did not open after
// all; where no browser could be opened (no desktop, or the opener failed) the address is all there
// is, so it is always shown with a copy button while the sign-in waits. Reached from a "sign in
// first" link, the sign-in goes back to the screen the link was on once it is done.
import { useCallback, useEffect, useState } from "react";
import { listen } from "../bridge/client";
import { FERNWICK_SIGN_IN_ADDRESS, fernwickLogin, type FernwickAccount, type SignInAddress } from "../commands/accounts";
import { copyText } from "../clipboard";
import { rawText } from "../errors";
import { useT } from "../i18n/i18n";
import { ErrorText, Notice } from "../components/Field";
import { forgetSignInReturn, navigate, signInReturnRoute } from "../router";
import type { Account } from "../state/types";

/** The launcher's answer to a second sign-in while one waits: the first goes on. */
const STILL_WAITING = "Ссылка снова открыта в браузере";

type Copy = "copied" | "failed" | null;

export function ProductSignInCard({ account, onChanged }: { account: Account | undefined; onChanged: () => void }) {
  const t = useT();
  const [address, setAddress] = useState<SignInAddress | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const [copy, setCopy] = useState<Copy>(null);
  const [returnTo] = useState(signInReturnRoute);
  useEffect(() => forgetSignInReturn, []);

  // The browser came back: the card, the account list and, when a link led here, that screen.
  const finished = useCallback(() => {
    setAddress(null);
    setWaiting(false);
    onChanged();
    if (returnTo) navigate(returnTo);
  }, [onChanged, returnTo]);

  useEffect(() => {
    const stopAddress = listen<SignInAddress>(FERNWICK_SIGN_IN_ADDRESS, (shown) => {
      setAddress(shown);
      setWaiting(true);
    });
    // A sign-in started before this page was loaded ends here too.
    const stopChanged = listen<FernwickAccount | null>("fernwick:changed", (changed) => {
      if (changed) finished();
    });
    return () => {
      stopAddress();
      stopChanged();
    };
  }, [finished]);

  const signIn = async () => {
    setError(null);
    setCopy(null);
    setWaiting(true);
    try {
      await fernwickLogin();
      finished();
    } catch (failure) {
      if (rawText(failure) === STILL_WAITING) return;
      setAddress(null);
      setWaiting(false);
      setError(failure);
    }
  };

  const copyAddress = async () => {
    if (!address) return;
    setCopy((await copyText(address.url)) ? "copied" : "failed");
  };

  return (
    <div className="card form" aria-busy={waiting}>
      <h2>{t("accounts.fernwickTitle")}</h2>
      <p className="muted">{account ? t("accounts.fernwickSignedIn", { name: account.username }) : t("accounts.fernwickText")}</p>
      {error !== null && (
        <Notice kind="error" onClose={() => setError(null)} closeLabel={t("common.close")}>
          <ErrorText error={error} />
        </Notice>
      )}
      {address && (
        <div className="sign-in-address" role="status">
          <p>{address.opened ? t("accounts.fernwickWaiting") : t("accounts.fernwickOpenAddress")}</p>
          <label className="field">
            <span className="field-label">{t("accounts.fernwickAddress")}</span>
            <input readOnly value={address.url} onFocus={(e) => e.target.select()} />
          </label>
          <div className="row">
            <a className="button" href={address.url} target="_blank" rel="noopener noreferrer">
              {t("accounts.microsoftLink")}
            </a>
            <button type="button" onClick={() => void copyAddress()}>
              {t("common.copy")}
            </button>
          </div>
          {copy && <p className={copy === "failed" ? "warning-text" : "muted"}>{copy === "copied" ? t("accounts.fernwickCopied") : t("accounts.fernwickCopyFailed")}</p>}
        </div>
      )}
      <button type="button" className={account ? "ghost" : "primary"} disabled={waiting && !address} onClick={() => void signIn()}>
        {account ? t("accounts.fernwickSignInOther") : t("accounts.fernwickSignIn")}
      </button>
    </div>
  );
}
