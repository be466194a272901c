// The product account's sign-in on the accounts screen. The launcher opens the sign-in page in the
// system's browser and tells the page its address, and again when the browser did not open after
// all; where no browser could be opened (no desktop, or the opener failed) the card says so, and
// the address is always shown while the sign-in waits: to copy, and with one button that opens it
// from the page itself (a new tab, or the window's shell), saying how that went. Reached
// from a "sign in first" link, the sign-in goes back to the screen the link was on once it is done.
import { useCallback, useEffect, useState } from "react";
import { listen } from "../bridge/client";
import { FERNWICK_SIGN_IN_ADDRESS, fernwickLogin, type FernwickAccount, type SignInAddress } from "../commands/accounts";
import { copyText } from "../clipboard";
import { rawText } from "../errors";
import { openAddress, type Opened } from "../opener";
import { useT } from "../i18n/i18n";
import { ErrorDetail, ErrorText, Notice } from "../components/Field";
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
  const [opening, setOpening] = useState<Opened | null>(null);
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
      setOpening(null);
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
    setOpening(null);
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
    setOpening(null);
    setCopy((await copyText(address.url)) ? "copied" : "failed");
  };

  const openHere = async () => {
    if (!address) return;
    setCopy(null);
    setOpening(await openAddress(address.url));
  };

  // A browser that did not open is not promised again.
  const notOpened = address !== null && !address.opened;
  const lead = account ? t("accounts.fernwickSignedIn", { name: account.username }) : notOpened ? t("accounts.fernwickPurpose") : t("accounts.fernwickText");

  return (
    <div className="card form" aria-busy={waiting}>
      <h2>{t("accounts.fernwickTitle")}</h2>
      <p className="muted">{lead}</p>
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
            <button type="button" onClick={() => void openHere()}>
              {address.opened ? t("accounts.microsoftLink") : t("accounts.fernwickOpenHere")}
            </button>
            <button type="button" onClick={() => void copyAddress()}>
              {t("common.copy")}
            </button>
          </div>
          {opening && <OpeningOutcome opened={opening} />}
          {copy && <p className={copy === "failed" ? "warning-text" : "muted"}>{copy === "copied" ? t("accounts.fernwickCopied") : t("accounts.fernwickCopyFailed")}</p>}
        </div>
      )}
      <button type="button" className={account ? "ghost" : "primary"} disabled={waiting && !address} onClick={() => void signIn()}>
        {account ? t("accounts.fernwickSignInOther") : t("accounts.fernwickSignIn")}
      </button>
    </div>
  );
}

/** What came of opening the address from the page. */
function OpeningOutcome({ opened }: { opened: Opened }) {
  const t = useT();
  if (opened.kind === "tab") return <p className="muted">{t("accounts.fernwickOpenedTab")}</p>;
  if (opened.kind === "system") return <p className="muted">{t("accounts.fernwickOpenedSystem")}</p>;
  if (opened.kind === "blocked") return <p className="warning-text">{t("accounts.fernwickTabBlocked")}</p>;
  return (
    <div className="warning-text">
      <p>{t("accounts.fernwickOpenFailed")}</p>
      <ErrorDetail detail={rawText(opened.error)} />
    </div>
  );
}
