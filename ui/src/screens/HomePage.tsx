// Home: the current installation with Play (or Stop while its game runs), every other game that
// runs, each with Stop, and the current account. Without installations, the new installation
// dialog opens from here.
import { useState } from "react";
import { stopGame } from "../commands/game";
import { useI18n } from "../i18n/i18n";
import { isRunning, useLauncher } from "../state/launcher";
import { InstallationIcon } from "../components/InstallationIcon";
import { GameStateBadge } from "../components/GameStateBadge";
import { PlayPanel } from "./PlayPanel";
import { NewsTeaser } from "../social/NewsTeaser";
import { AddInstallationDialog } from "./AddInstallationDialog";
import { installationLine } from "./installationLine";

export default function HomePage() {
  const { t } = useI18n();
  const launcher = useLauncher();
  const { installations, currentInstallation, accounts, currentAccount } = launcher;
  const installation = installations.find((i) => i.id === currentInstallation) ?? installations[0];
  const account = accounts.find((a) => a.unique_id === currentAccount);
  const others = installations.filter((i) => i !== installation && isRunning(launcher, i.id));
  const [adding, setAdding] = useState(false);
  return (
    <section className="page home">
      <h1>{t("home.title")}</h1>
      <div className="home-grid">
        <div className="card hero">
          {installation ? (
            <>
              <div className="row">
                <InstallationIcon icon={installation.icon} name={installation.name} size={56} />
                <div>
                  <h2>{installation.name}</h2>
                  <p className="muted">{installationLine(installation, t)}</p>
                </div>
              </div>
              <PlayPanel installation={installation} />
              <a className="link" href={`#/installations/${encodeURIComponent(installation.id)}`}>
                {t("home.openInstallation")}
              </a>
            </>
          ) : (
            <>
              <p>{t("home.noInstallations")}</p>
              <button type="button" className="primary" onClick={() => setAdding(true)}>
                {t("home.createInstallation")}
              </button>
            </>
          )}
        </div>
        <div className="card">
          <h2>{t("home.account")}</h2>
          {account ? <p className="account-name">{account.username}</p> : <p className="muted">{t("home.noAccount")}</p>}
          <a className="link" href="#/accounts">
            {t("home.manageAccounts")}
          </a>
        </div>
      </div>
      <NewsTeaser />
      {others.length > 0 && (
        <div className="card">
          <h2>{t("home.running")}</h2>
          <ul className="list" aria-label={t("home.running")}>
            {others.map((other) => (
              <li key={other.id} className="list-item">
                <InstallationIcon icon={other.icon} name={other.name} size={32} />
                <a className="list-main" href={`#/installations/${encodeURIComponent(other.id)}`}>
                  <span className="list-title">{other.name}</span>
                </a>
                <GameStateBadge state={launcher.gameStates[other.id]} />
                <button type="button" className="danger" onClick={() => void stopGame(other.id).catch(() => {})}>
                  {t("play.stop")}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {adding && <AddInstallationDialog onClose={() => setAdding(false)} />}
    </section>
  );
}
