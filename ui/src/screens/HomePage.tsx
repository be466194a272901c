import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { InstallationIcon } from "../components/InstallationIcon";
import { PlayPanel } from "./PlayPanel";

export default function HomePage() {
  const { t } = useI18n();
  const { installations, currentInstallation, accounts, currentAccount } = useLauncher();
  const installation = installations.find((i) => i.id === currentInstallation) ?? installations[0];
  const account = accounts.find((a) => a.unique_id === currentAccount);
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
                  <p className="muted">{t("installation.versionLine", { version: installation.version })}</p>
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
              <a className="button primary" href="#/installations">
                {t("home.createInstallation")}
              </a>
            </>
          )}
        </div>
        <div className="card">
          <h2>{t("home.account")}</h2>
          {account ? (
            <p className="account-name">{account.username}</p>
          ) : (
            <p className="muted">{t("home.noAccount")}</p>
          )}
          <a className="link" href="#/accounts">
            {t("home.manageAccounts")}
          </a>
        </div>
      </div>
    </section>
  );
}
