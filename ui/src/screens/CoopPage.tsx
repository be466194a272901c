// Co-op: playing one's LAN world with friends through the co-op service. Without a lobby: host
// one for an installation (optionally letting guests bring their own installations) or join one
// from an invitation (pasted, from the clipboard, or a deep link the launcher received). In a
// lobby: its players (the host can kick), the tunnel, the invitation, preparing an installation
// for a joined lobby with the progress of its mods, and leaving or closing it.
import { useCallback, useEffect, useState } from "react";
import { listen, shellAnswer } from "../bridge/client";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { useLauncher } from "../state/launcher";
import { LOADERS, type Installation } from "../state/types";
import { copyText } from "../clipboard";
import {
  closeLobby,
  coopServiceOnline,
  createLobby,
  GUEST_INSTALLATIONS_POLICY,
  invitationLink,
  invitationSession,
  joinLobby,
  kickLobbyPlayer,
  leaveLobby,
  lobbyInstallationOptions,
  lobbyState,
  prepareLobbyInstallation,
  takePendingDeepLink,
  type Compatibility,
  type LobbyInstallationOptions,
  type LobbyModsProgress,
  type LobbyState,
  type TunnelState,
} from "../commands/coop";
import { ErrorNotice, ErrorText, Field, Notice, Toggle } from "../components/Field";
import { PlayPanel } from "./PlayPanel";
import { useSignInDraft } from "../router";

// The game's run each lobby's card last started (the run held before it, per session id): a
// lobby's card shows the failure of a run it started, never one of an earlier game.
const lobbyRuns = new Map<string, number>();

/** Play for the lobby's installation, its failures limited to the runs this lobby started. */
function LobbyPlay({ lobby, installation }: { lobby: LobbyState; installation: Installation }) {
  const session = lobby.session_id;
  const showsRun = (run: number) => {
    const before = lobbyRuns.get(session);
    return before !== undefined && run > before;
  };
  return <PlayPanel installation={installation} showsRun={showsRun} onStart={(run) => lobbyRuns.set(session, run)} />;
}

// Why the launcher's tunnel stopped, as it names it.
const TUNNEL_FAILURES = ["session_closed", "reconnecting", "tunnel_url_refused"];

function tunnelText(tunnel: TunnelState, t: (key: MessageKey, values?: Record<string, string | number>) => string): string {
  switch (tunnel.state) {
    case "connected":
      return t("coop.tunnel.connected", { players: tunnel.players });
    case "failed":
      return t(TUNNEL_FAILURES.includes(tunnel.reason) ? (`coop.tunnel.failed.${tunnel.reason}` as MessageKey) : "coop.tunnel.failed.other");
    default:
      return t(`coop.tunnel.${tunnel.state}` as MessageKey);
  }
}

// The service names loaders in lower case ("fabric"); the page shows them as the launcher does.
function loaderName(type: string): string {
  return LOADERS.find((loader) => loader.toLowerCase() === type.toLowerCase()) ?? type;
}

const MISMATCH_FIELDS = ["mc_version", "loader", "loader_version", "modpack", "modpack_version", "mods"];

// The service names what differs by its own field names; the page names them in words.
function mismatchField(field: string): MessageKey {
  return MISMATCH_FIELDS.includes(field) ? (`coop.field.${field}` as MessageKey) : "coop.field.other";
}

async function clipboardText(): Promise<string | null> {
  const shell = await shellAnswer("clipboard-manager|read_text");
  if (shell.present) return typeof shell.value === "string" ? shell.value : null;
  try {
    return await navigator.clipboard.readText();
  } catch {
    return null;
  }
}

function HostCard({ act }: { act: (work: () => Promise<unknown>) => Promise<boolean> }) {
  const t = useT();
  const { installations, currentInstallation } = useLauncher();
  const [installation, setInstallation] = useState(currentInstallation ?? installations[0]?.id ?? "");
  const [guests, setGuests] = useState(false);
  return (
    <div className="card stack">
      <h2>{t("coop.host")}</h2>
      {installations.length === 0 ? (
        <p className="muted">{t("coop.noInstallation")}</p>
      ) : (
        <>
          <Field label={t("coop.installation")}>
            <select value={installation} onChange={(event) => setInstallation(event.target.value)}>
              {installations.map((i) => (
                <option key={i.id} value={i.id}>
                  {i.name}
                </option>
              ))}
            </select>
          </Field>
          <Toggle label={t("coop.guestInstallations")} hint={t("coop.guestInstallationsHint")} checked={guests} onChange={setGuests} />
          <div className="row">
            <button type="button" className="primary" disabled={!installation} onClick={() => void act(() => createLobby(installation, guests ? GUEST_INSTALLATIONS_POLICY : null))}>
              {t("coop.open")}
            </button>
          </div>
        </>
      )}
    </div>
  );
}

function JoinCard({ invitation, setInvitation, act }: { invitation: string; setInvitation: (text: string) => void; act: (work: () => Promise<unknown>) => Promise<boolean> }) {
  const t = useT();
  const [note, setNote] = useState<string | null>(null);
  const session = invitationSession(invitation);
  const paste = async () => {
    setNote(null);
    const text = await clipboardText();
    if (text === null) setNote(t("coop.clipboardUnavailable"));
    else if (!invitationSession(text)) setNote(t("coop.noInvitation"));
    else setInvitation(text.trim());
  };
  return (
    <form
      className="card stack"
      onSubmit={(event) => {
        event.preventDefault();
        if (session) void act(() => joinLobby(session));
      }}
    >
      <h2>{t("coop.join")}</h2>
      <Field label={t("coop.invitation")} hint={invitation && !session ? t("coop.noInvitation") : undefined}>
        <input value={invitation} onChange={(event) => setInvitation(event.target.value)} placeholder={t("coop.invitationPlaceholder")} />
      </Field>
      {note && <p className="muted">{note}</p>}
      <div className="row">
        <button type="button" onClick={() => void paste()}>
          {t("coop.paste")}
        </button>
        <button type="submit" className="primary" disabled={!session}>
          {t("coop.joinButton")}
        </button>
      </div>
    </form>
  );
}

function Preparation({ lobby, act }: { lobby: LobbyState; act: (work: () => Promise<unknown>) => Promise<boolean> }) {
  const t = useT();
  const { installations } = useLauncher();
  const [options, setOptions] = useState<LobbyInstallationOptions | null>(null);
  const [choice, setChoice] = useState<string>("");
  const [progress, setProgress] = useState<LobbyModsProgress | null>(null);
  const [failed, setFailed] = useState<string[]>([]);
  const [preparing, setPreparing] = useState(false);
  // Each preparation changes what the installations lack (and may add one): the options are
  // read again after it, with the installation the lobby now has chosen.
  const [prepared, setPrepared] = useState(0);
  useEffect(() => {
    let current = true;
    void lobbyInstallationOptions().then(
      (answer) => {
        if (!current) return;
        setOptions(answer);
        const chosen = answer.options.find((option) => option.installation_id === lobby.installation_id);
        setChoice(chosen?.installation_id ?? answer.options[0]?.installation_id ?? "new");
      },
      () => current && setChoice("new"),
    );
    return () => {
      current = false;
    };
  }, [lobby.session_id, lobby.installation_id, prepared]);
  useEffect(() => {
    const stops = [listen<LobbyModsProgress>("lobby:mods", setProgress), listen<string[]>("lobby:mods_failed", (names) => setFailed(Array.isArray(names) ? names : []))];
    return () => stops.forEach((stop) => stop());
  }, [lobby.session_id]);
  const prepare = async () => {
    setPreparing(true);
    setProgress(null);
    setFailed([]);
    await act(() => prepareLobbyInstallation(choice === "new" ? null : choice, choice === "new"));
    setPreparing(false);
    setPrepared((count) => count + 1);
  };
  const name = (id: string) => installations.find((i) => i.id === id)?.name ?? id;
  // The guest plays the lobby's world from the installation prepared for it.
  const chosen = installations.find((installation) => installation.id === lobby.installation_id);
  // An installation an earlier preparation made is offered as itself, not to be made again.
  const newName = options?.fallback_name || t("coop.newInstallation");
  const made = (options?.options ?? []).some((option) => name(option.installation_id) === newName);
  return (
    <div className="card stack">
      <h2>{t("coop.prepare")}</h2>
      {lobby.installation_id && <p>{t("coop.prepared", { name: name(lobby.installation_id) })}</p>}
      {chosen && !preparing && <LobbyPlay lobby={lobby} installation={chosen} />}
      <Field label={t("coop.installation")}>
        <select value={choice} disabled={preparing} onChange={(event) => setChoice(event.target.value)}>
          {(options?.options ?? []).map((option) => (
            <option key={option.installation_id} value={option.installation_id}>
              {option.missing > 0 ? t("coop.optionMissing", { name: name(option.installation_id), count: option.missing }) : name(option.installation_id)}
            </option>
          ))}
          {!made && <option value="new">{t("coop.createNew", { name: newName })}</option>}
        </select>
      </Field>
      <div className="row">
        <button type="button" className="primary" disabled={preparing || !choice} onClick={() => void prepare()}>
          {t("coop.prepareButton")}
        </button>
      </div>
      {progress && progress.phase !== "done" && (
        <label className="field">
          <span className="field-label">{t("coop.modsProgress", { current: progress.current, total: progress.total, name: progress.name })}</span>
          <progress max={Math.max(progress.total, 1)} value={progress.current} />
        </label>
      )}
      {progress?.phase === "done" && <Notice kind="info">{t("coop.modsDone")}</Notice>}
      {failed.length > 0 && <Notice kind="warning">{t("coop.modsFailed", { names: failed.join(", ") })}</Notice>}
    </div>
  );
}

function Lobby({ lobby, act }: { lobby: LobbyState; act: (work: () => Promise<unknown>) => Promise<boolean> }) {
  const t = useT();
  const host = lobby.role === "host";
  const { installations } = useLauncher();
  // The host plays the lobby's world from the installation the lobby was opened for.
  const hosted = installations.find((installation) => installation.id === lobby.installation_id);
  const [copied, setCopied] = useState<string | null>(null);
  const invitation = invitationLink(lobby.session_id);
  const mods = lobby.runtime.mods ?? [];
  return (
    <div className="stack">
      <div className="card stack">
        <h2>{t(host ? "coop.hosting" : "coop.joined", { host: lobby.host_name })}</h2>
        <dl className="facts">
          <dt>{t("coop.status")}</dt>
          <dd>{t(`coop.status.${lobby.status}` as MessageKey)}</dd>
          <dt>{t("coop.version")}</dt>
          <dd>
            {lobby.runtime.mc_version}
            {lobby.runtime.loader && lobby.runtime.loader.type !== "vanilla" && ` · ${loaderName(lobby.runtime.loader.type)}${lobby.runtime.loader.version ? ` ${lobby.runtime.loader.version}` : ""}`}
            {lobby.runtime.modpack && ` · ${lobby.runtime.modpack.name}`}
          </dd>
          {mods.length > 0 && (
            <>
              <dt>{t("coop.mods")}</dt>
              <dd>
                <p className="coop-mods">{t("coop.modsList", { count: mods.length, names: mods.map((mod) => mod.name || mod.file_name).join(", ") })}</p>
                <p className="field-hint coop-mods">{t(host ? "coop.modsHintHost" : "coop.modsHintPlayer")}</p>
              </dd>
            </>
          )}
          <dt>{t("coop.address")}</dt>
          <dd>{lobby.server_address}</dd>
          {host && (
            <>
              <dt>{t("coop.tunnel")}</dt>
              <dd data-testid="tunnel">{tunnelText(lobby.tunnel, t)}</dd>
            </>
          )}
          {host && !lobby.game_running && (
            <>
              <dt>{t("coop.world")}</dt>
              <dd>{t("coop.openToLan")}</dd>
            </>
          )}
        </dl>
        <div className="row">
          <code className="grow">{invitation}</code>
          <button type="button" onClick={() => void copyText(invitation).then((done) => setCopied(done ? t("coop.copied") : t("coop.copyFailed")))}>
            {t("coop.copyInvitation")}
          </button>
        </div>
        {copied && <p className="muted">{copied}</p>}
        {host && hosted && <LobbyPlay lobby={lobby} installation={hosted} />}
      </div>
      <div className="card stack">
        <h2>{t("coop.players", { count: lobby.player_count, max: lobby.max_players ?? "∞" })}</h2>
        <ul className="list compact" aria-label={t("coop.playersLabel")}>
          {lobby.players.map((player) => (
            <li key={player.uuid || player.name} className="row">
              <span className="grow">
                <bdi>{player.name}</bdi>
              </span>
              {host && player.uuid && (
                <button type="button" className="ghost" onClick={() => void act(() => kickLobbyPlayer(player.uuid))}>
                  {t("coop.kick")}
                </button>
              )}
            </li>
          ))}
        </ul>
      </div>
      {!host && <Preparation lobby={lobby} act={act} />}
      <div className="row">
        <button type="button" className="danger" onClick={() => void act(() => (host ? closeLobby() : leaveLobby()))}>
          {t(host ? "coop.close" : "coop.leave")}
        </button>
      </div>
    </div>
  );
}

export default function CoopPage() {
  const t = useT();
  const [online, setOnline] = useState<boolean | null>(null);
  const [checkError, setCheckError] = useState<unknown>(null);
  const [lobby, setLobby] = useState<LobbyState | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [notice, setNotice] = useState<{ kind: "info" | "warning"; text: string } | null>(null);
  // Typed before a detour to the sign-in, the invitation is there when the player comes back.
  const [invitation, setInvitation] = useSignInDraft("coop.invitation");

  const act = useCallback(async (work: () => Promise<unknown>) => {
    setError(null);
    try {
      await work();
      setLobby(await lobbyState().catch(() => null));
      return true;
    } catch (failure) {
      setError(failure);
      return false;
    }
  }, []);

  useEffect(() => {
    coopServiceOnline().then(setOnline, (failure) => {
      setOnline(false);
      setCheckError(failure);
    });
    lobbyState().then(setLobby, () => {});
    // A link handed to the launcher before this screen was open, then the ones that come.
    takePendingDeepLink().then((session) => session && setInvitation(invitationLink(session)), () => {});
    // Each difference says which side has what: "mods: the lobby has Tiny Mod, you have none".
    // The service writes loaders in lower case ("fabric"), as it does in a lobby's runtime.
    const value = (field: string, text: string | null) => (text === null ? t("coop.mismatchNone") : field === "loader" ? loaderName(text) : text);
    const mismatch = (record: Compatibility) =>
      record.mismatches.map((m) => t("coop.mismatch", { field: t(mismatchField(m.field)), expected: value(m.field, m.expected), actual: value(m.field, m.actual) })).join("; ");
    const stops = [
      listen<LobbyState | null>("lobby:state", setLobby),
      listen<TunnelState>("lobby:tunnel_state", (tunnel) => setLobby((current) => (current ? { ...current, tunnel } : current))),
      listen("lobby:kicked", () => setNotice({ kind: "warning", text: t("coop.kicked") })),
      listen<Compatibility>("lobby:join_warnings", (record) => setNotice({ kind: "warning", text: t("coop.joinWarnings", { list: mismatch(record) }) })),
      listen<Compatibility>("lobby:join_rejected", (record) => setNotice({ kind: "warning", text: t("coop.joinRejected", { list: mismatch(record) }) })),
      listen<string>("coop:deep_link", (session) => typeof session === "string" && setInvitation(invitationLink(session))),
    ];
    return () => stops.forEach((stop) => stop());
  }, [t]);

  return (
    <section className="page">
      <h1>{t("coop.title")}</h1>
      {online === false && (
        <Notice kind="warning">
          {checkError ? <ErrorText error={checkError} fallback="coop.serviceDown" /> : t("coop.serviceDown")}
        </Notice>
      )}
      {notice && (
        <Notice kind={notice.kind} onClose={() => setNotice(null)} closeLabel={t("common.close")}>
          {notice.text}
        </Notice>
      )}
      <ErrorNotice error={error} fallback="coop.failed" onClose={() => setError(null)} />
      {lobby ? (
        <Lobby lobby={lobby} act={act} />
      ) : (
        <div className="coop-grid">
          <HostCard act={act} />
          <JoinCard invitation={invitation} setInvitation={setInvitation} act={act} />
        </div>
      )}
    </section>
  );
}
