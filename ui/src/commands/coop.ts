// Co-op lobbies through the launcher: the service check, hosting, joining, the lobby's players
// and the preparation of an installation for a joined lobby.
import { call } from "../bridge/client";

export type TunnelState = { state: "disconnected" } | { state: "connecting" } | { state: "connected"; players: number } | { state: "failed"; reason: string };

export interface CompatibilityPolicy {
  mc_version?: string;
  loader?: string;
  modpack?: string;
  mods?: string;
}

export interface LobbyRuntime {
  kind: "vanilla" | "loader" | "modpack";
  mc_version: string;
  loader: { type: string; version?: string } | null;
  modpack: { name: string } | null;
  mods: { name: string; file_name: string }[];
}

export interface LobbyState {
  role: "host" | "player";
  session_id: string;
  invite_url?: string;
  server_address: string;
  host_name: string;
  status: "waiting" | "serving" | "closed";
  players: { name: string; uuid: string }[];
  player_count: number;
  connected_players?: number;
  runtime: LobbyRuntime;
  compatibility: CompatibilityPolicy;
  max_players?: number;
  installation_id?: string;
  game_running: boolean;
  tunnel: TunnelState;
}

export interface Mismatch {
  field: string;
  expected: string | null;
  actual: string | null;
  enforcement: string;
}

export interface Compatibility {
  compatible: boolean;
  mismatches: Mismatch[];
  checked: boolean;
}

export interface LobbyModsProgress {
  current: number;
  total: number;
  name: string;
  phase: "installing" | "done";
}

export interface LobbyInstallationOptions {
  options: { installation_id: string; missing: number }[];
  fallback_name: string;
  fallback_downloads: boolean;
}

/** What a host allows: guests with their own installations get warnings instead of refusals,
 * the game version always has to match. */
export const GUEST_INSTALLATIONS_POLICY: CompatibilityPolicy = { mc_version: "block", loader: "warn", modpack: "warn", mods: "warn" };

export const coopServiceOnline = () => call<boolean>("coop_service_online");
export const lobbyState = () => call<LobbyState | null>("get_lobby_state");
export const createLobby = (installationId: string, compatibility: CompatibilityPolicy | null) => call<LobbyState>("create_lobby", { installationId, compatibility });
export const joinLobby = (sessionId: string) => call<LobbyState>("join_lobby", { sessionId });
export const kickLobbyPlayer = (uuid: string) => call<null>("kick_lobby_player", { uuid });
export const leaveLobby = () => call<null>("leave_lobby");
export const closeLobby = () => call<null>("close_lobby");
export const lobbyInstallationOptions = () => call<LobbyInstallationOptions>("get_lobby_installation_options");
export const prepareLobbyInstallation = (installationId: string | null, createNew: boolean) => call<unknown>("prepare_lobby_installation", { installationId, createNew });
export const takePendingDeepLink = () => call<string | null>("take_pending_deep_link");

/** The one form of an invitation, on both sides: the launcher's own link, which a friend's
 * launcher opens as it is and the join field takes. */
export function invitationLink(sessionId: string): string {
  return `fernwick://join/${sessionId}`;
}

const SESSION_ID = /^[a-z0-9]{10,64}$/;

function sessionId(candidate: string | null): string | null {
  const id = (candidate ?? "").trim().toLowerCase();
  return SESSION_ID.test(id) ? id : null;
}

/** The session id of an invitation, read as the launcher reads its links: "fernwick://join/<id>"
 * (the first part of the path) or "fernwick://join?session=<id>"; the co-op service's own
 * address of a lobby ("https://…/join/<id>"); or the code alone. The id is 10 to 64 of a-z and
 * 0-9, lower-cased. Null when the text holds none. */
export function invitationSession(text: string): string | null {
  const trimmed = text.trim();
  if (!/^[a-z][a-z0-9+.-]*:/i.test(trimmed)) return sessionId(trimmed);
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  if (url.protocol === "fernwick:") {
    // The host is compared as written ("JOIN" is no invitation); the path is not decoded.
    if (url.hostname !== "join") return null;
    const segment = url.pathname.replace(/^\//, "").split("/")[0];
    return segment ? sessionId(segment) : sessionId(url.searchParams.get("session"));
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return null;
  const parts = url.pathname.split("/").filter(Boolean);
  return parts.length === 2 && parts[0] === "join" ? sessionId(parts[1]) : null;
}
