// The launcher's shared state on the page: installations, accounts, settings, game states and
// install progress, kept fresh by the backend's events.
import { createContext, useCallback, useContext, useEffect, useState, type ReactNode } from "react";
import { call, listen } from "../bridge/client";
import type { CommandName } from "../bridge/commands";
import { appendLogLine } from "../gameLog";
import type { Account, CommonConfig, Installation, Progress } from "./types";

interface LauncherState {
  installations: Installation[];
  currentInstallation: string | null;
  accounts: Account[];
  currentAccount: string | null;
  config: CommonConfig | null;
  gameStates: Record<string, string>;
  progress: Progress | null;
  gameError: string | null;
  gameLog: string[];
  reloadInstallations: () => Promise<void>;
  reloadAccounts: () => Promise<void>;
  saveConfig: (config: CommonConfig) => Promise<void>;
  dismissError: () => void;
}

const Context = createContext<LauncherState | null>(null);

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && "message" in error) return String((error as Error).message);
  return JSON.stringify(error);
}

/** A command's answer, or `fallback` when the call fails: a list the backend cannot give reads as empty. */
async function callOr<T>(name: CommandName, fallback: T): Promise<T> {
  try {
    return await call<T>(name);
  } catch {
    return fallback;
  }
}

/** The installation id and state name of a `game_manager:state` payload. */
export function readGameState(payload: unknown): [string, string] | null {
  if (Array.isArray(payload) && payload.length >= 2) return [String(payload[0]), String(payload[1])];
  if (payload && typeof payload === "object") {
    const record = payload as Record<string, unknown>;
    const id = record.id ?? record.installation ?? record.installation_id;
    if (id !== undefined && record.state !== undefined) return [String(id), String(record.state)];
  }
  return null;
}

export function LauncherProvider({ initialConfig, children }: { initialConfig: CommonConfig | null; children: ReactNode }) {
  const [installations, setInstallations] = useState<Installation[]>([]);
  const [currentInstallation, setCurrentInstallation] = useState<string | null>(null);
  const [accounts, setAccounts] = useState<Account[]>([]);
  const [currentAccount, setCurrentAccount] = useState<string | null>(null);
  const [config, setConfig] = useState<CommonConfig | null>(initialConfig);
  const [gameStates, setGameStates] = useState<Record<string, string>>({});
  const [progress, setProgress] = useState<Progress | null>(null);
  const [gameError, setGameError] = useState<string | null>(null);
  const [gameLog, setGameLog] = useState<string[]>([]);

  const reloadInstallations = useCallback(async () => {
    setInstallations(await callOr<Installation[]>("get_all_installations", []));
    setCurrentInstallation((await callOr<Installation | null>("get_current_installation", null))?.id ?? null);
  }, []);

  const reloadAccounts = useCallback(async () => {
    setAccounts(await callOr<Account[]>("get_all_accounts", []));
    setCurrentAccount((await callOr<Account | null>("get_current_profile", null))?.unique_id ?? null);
  }, []);

  const saveConfig = useCallback(async (next: CommonConfig) => {
    await call("save_common_config", { config: next });
    setConfig(next);
  }, []);

  useEffect(() => {
    void reloadInstallations();
    void reloadAccounts();
    if (!initialConfig) void call<CommonConfig>("get_common_config").then(setConfig, () => {});
    call<Record<string, string>>("get_game_state").then(
      (states) => setGameStates(states && typeof states === "object" ? states : {}),
      () => {},
    );
    const stops = [
      listen("installation:created", () => void reloadInstallations()),
      listen("installation:current", (payload: Installation | string) =>
        setCurrentInstallation(typeof payload === "string" ? payload : (payload?.id ?? null)),
      ),
      listen("profile:created", () => void reloadAccounts()),
      listen("profile:current", (id: string) => setCurrentAccount(id)),
      listen("downloader:progress", (payload: Progress | null) => setProgress(payload ?? null)),
      listen("game_manager:state", (payload: unknown) => {
        const state = readGameState(payload);
        if (!state) return;
        const [id, name] = state;
        const idle = name.toLowerCase() === "idle";
        setGameStates((states) => {
          const next = { ...states };
          if (idle) delete next[id];
          else next[id] = name;
          return next;
        });
        if (idle) {
          setProgress(null);
          void reloadInstallations();
        }
      }),
      listen("game:error", (payload: unknown) => setGameError(errorText(payload))),
      listen("game:log", (line: unknown) => setGameLog((lines) => appendLogLine(lines, line))),
    ];
    return () => stops.forEach((stop) => stop());
  }, [initialConfig, reloadAccounts, reloadInstallations]);

  return (
    <Context.Provider
      value={{
        installations,
        currentInstallation,
        accounts,
        currentAccount,
        config,
        gameStates,
        progress,
        gameError,
        gameLog,
        reloadInstallations,
        reloadAccounts,
        saveConfig,
        dismissError: () => setGameError(null),
      }}
    >
      {children}
    </Context.Provider>
  );
}

export function useLauncher(): LauncherState {
  const state = useContext(Context);
  if (!state) throw new Error("useLauncher outside LauncherProvider");
  return state;
}

export { errorText };
