// Communities: the server catalogue page by page; a server opens with its description and rules
// (Markdown written by the server's owners, cleaned), and can be added to an installation's
// server list or played there at once.
import { useEffect, useState } from "react";
import { useT } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { addServerToList, serverDetails, serverRules, serversCatalog } from "../commands/catalog";
import { startGame } from "../commands/game";
import { ErrorNotice, Field, Notice } from "../components/Field";
import { RemoteMarkdown } from "../components/RemoteText";
import { readRules, readServer, entries, type Rule, type Server } from "../social/records";

export const CATALOG_PAGE_SIZE = 20;

function ServerDetails({ id }: { id: string }) {
  const t = useT();
  const { installations, currentInstallation } = useLauncher();
  const [server, setServer] = useState<Server | null>(null);
  const [rules, setRules] = useState<Rule[] | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [installation, setInstallation] = useState<string>(currentInstallation ?? installations[0]?.id ?? "");

  useEffect(() => {
    let live = true;
    serverDetails(id).then(
      (answer) => live && setServer(readServer(answer)),
      (failure) => live && setError(failure),
    );
    serverRules(id).then(
      (answer) => live && setRules(readRules(answer)),
      () => live && setRules([]),
    );
    return () => {
      live = false;
    };
  }, [id]);

  const add = async (play: boolean) => {
    if (!server || !installation) return;
    setError(null);
    setNotice(null);
    try {
      await addServerToList(installation, server.address, server.name);
      if (play) await startGame(installation);
      setNotice(t(play ? "communities.starting" : "communities.added"));
    } catch (failure) {
      setError(failure);
    }
  };

  return (
    <section className="page stack">
      <a className="link back-link" href="#/communities">
        ← {t("communities.back")}
      </a>
      <h1 dir="auto">{server ? <bdi>{server.name}</bdi> : t("communities.title")}</h1>
      <ErrorNotice error={error} fallback="communities.failed" onClose={() => setError(null)} />
      {notice && (
        <Notice kind="info" onClose={() => setNotice(null)} closeLabel={t("common.close")}>
          {notice}
        </Notice>
      )}
      {server && (
        <div className="card stack">
          <p className="muted">
            {server.address}
            {server.version && ` · ${server.version}`}
            {server.online !== null && ` · ${t("communities.online", { online: server.online, max: server.maxPlayers ?? "?" })}`}
          </p>
          {server.description && <RemoteMarkdown source={server.description} headingsFrom={2} />}
          {installations.length === 0 ? (
            <p className="muted">{t("communities.noInstallation")}</p>
          ) : (
            <div className="row">
              <Field label={t("communities.installation")}>
                <select value={installation} onChange={(event) => setInstallation(event.target.value)}>
                  {installations.map((i) => (
                    <option key={i.id} value={i.id}>
                      {i.name}
                    </option>
                  ))}
                </select>
              </Field>
              <button type="button" disabled={!server.address} onClick={() => void add(false)}>
                {t("communities.add")}
              </button>
              <button type="button" className="primary" disabled={!server.address} onClick={() => void add(true)}>
                {t("communities.play")}
              </button>
            </div>
          )}
        </div>
      )}
      <div className="card">
        <h2>{t("communities.rules")}</h2>
        {rules === null ? (
          <p className="muted">{t("common.loading")}</p>
        ) : rules.length === 0 ? (
          <p className="muted">{t("communities.noRules")}</p>
        ) : (
          <ol className="rules">
            {rules.map((rule, index) => (
              <li key={index}>
                {rule.title && <strong dir="auto">{rule.title}</strong>}
                <RemoteMarkdown source={rule.text} headingsFrom={3} />
              </li>
            ))}
          </ol>
        )}
      </div>
    </section>
  );
}

function Catalogue() {
  const t = useT();
  const [servers, setServers] = useState<Server[] | null>(null);
  const [page, setPage] = useState(0);
  const [more, setMore] = useState(false);
  const [error, setError] = useState<unknown>(null);
  useEffect(() => {
    let live = true;
    setError(null);
    serversCatalog(page, CATALOG_PAGE_SIZE).then(
      (answer) => {
        if (!live) return;
        const read = entries(answer.content)
          .map(readServer)
          .filter((s): s is Server => s !== null);
        setServers((current) => (page === 0 ? read : [...(current ?? []), ...read]));
        const info = answer.page && typeof answer.page === "object" ? (answer.page as Record<string, unknown>) : {};
        const total = typeof info.totalPages === "number" ? info.totalPages : null;
        setMore(total !== null ? page + 1 < total : read.length === CATALOG_PAGE_SIZE);
      },
      (failure) => {
        if (!live) return;
        setError(failure);
        setServers((current) => current ?? []);
      },
    );
    return () => {
      live = false;
    };
  }, [page]);
  return (
    <section className="page">
      <h1>{t("communities.title")}</h1>
      <ErrorNotice error={error} fallback="communities.failed" />
      {servers === null ? (
        <p className="muted" role="status">
          {t("common.loading")}
        </p>
      ) : servers.length === 0 ? (
        error === null && <p className="empty muted">{t("communities.empty")}</p>
      ) : (
        <ul className="list" aria-label={t("communities.title")}>
          {servers.map((server) => (
            <li key={server.id} className="list-item">
              <a className="list-main" href={`#/communities/${encodeURIComponent(server.id)}`}>
                <span className="list-title" dir="auto">
                  <bdi>{server.name}</bdi>
                </span>
                <span className="list-description">
                  {server.address}
                  {server.online !== null && ` · ${t("communities.online", { online: server.online, max: server.maxPlayers ?? "?" })}`}
                </span>
              </a>
            </li>
          ))}
        </ul>
      )}
      {more && (
        <button type="button" onClick={() => setPage(page + 1)}>
          {t("communities.more")}
        </button>
      )}
    </section>
  );
}

export default function CommunitiesPage({ id }: { id: string | null }) {
  return id === null ? <Catalogue /> : <ServerDetails key={id} id={id} />;
}
