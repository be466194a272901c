// The launcher's shared state on the page: installations, accounts, settings, game states,
// running games and install progress, kept fresh by the backend's events and read again
// whenever the event socket comes back. The game output lives apart (gameOutput.ts).
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { listen, RECONNECTED } from "../bridge/client";
import { getAllAccounts, getCurrentProfile } from "../commands/accounts";
import { getGameStates, getRunningGames } from "../commands/game";
import { getAllInstallations, getCurrentInstallation } from "../commands/installations";
import { getCommonConfig, saveCommonConfig } from "../commands/settings";
import type { Account, CommonConfig, Installation, Progress } from "./types";
import { expectCloseAfterGame, noteGameStarted } from "./closedAfterGame";

interface LauncherState {
  installations: Installation[];
  currentInstallation: string | null;
  accounts: Account[];
  currentAccount: string | null;
  config: CommonConfig | null;
  /** The launch state of every installation being prepared or starting ("Downloading", ...). */
  gameStates: Record<string, string>;
  /** Installations whose game runs or is being prepared: after the game has loaded its state
   * is Idle again while it still runs, and only this says so. */
  running: ReadonlySet<string>;
  progress: Progress | null;
  /** Reads the installations again; answers the list it read. */
  reloadInstallations: () => Promise<Installation[]>;
  reloadAccounts: () => Promise<void>;
  saveConfig: (config: CommonConfig) => Promise<void>;
}

const Context = createContext<LauncherState | null>(null);

/** A command's answer, or `fallback` when the call fails: a list the backend cannot give reads as empty. */
async function answerOr<T>(answer: Promise<T>, fallback: T): Promise<T> {
  try {
    return await answer;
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

/** Whether the installation's game is being prepared or runs. */
export function isRunning(state: Pick<LauncherState, "gameStates" | "running">, id: string): boolean {
  return state.gameStates[id] !== undefined || state.running.has(id);
}

export function LauncherProvider({ initialConfig, children }: { initialConfig: CommonConfig | null; children: ReactNode }) {
  const [installations, setInstallations] = useState<Installation[]>([]);
  const [currentInstallation, setCurrentInstallation] = useState<string | null>(null);
  const [accounts, setAccounts] = useState<Account[]>([]);
  const [currentAccount, setCurrentAccount] = useState<string | null>(null);
  const [config, setConfig] = useState<CommonConfig | null>(initialConfig);
  const [gameStates, setGameStates] = useState<Record<string, string>>({});
  const [running, setRunning] = useState<ReadonlySet<string>>(new Set());
  const [progress, setProgress] = useState<Progress | null>(null);
  const runningRead = useRef(0);

  // Only the newest read counts, and an announced choice outdates every read still on its way,
  // so a slow answer never brings back an earlier current installation.
  const installationsRead = useRef(0);
  const currentRead = useRef(0);
  const reloadInstallations = useCallback(async () => {
    const asked = ++installationsRead.current;
    const askedCurrent = ++currentRead.current;
    const list = await answerOr(getAllInstallations(), []);
    if (asked === installationsRead.current) setInstallations(list);
    const current = (await answerOr(getCurrentInstallation(), null))?.id ?? null;
    if (askedCurrent === currentRead.current) setCurrentInstallation(current);
    return list;
  }, []);

  const reloadAccounts = useCallback(async () => {
    setAccounts(await answerOr(getAllAccounts(), []));
    setCurrentAccount((await answerOr(getCurrentProfile(), null))?.unique_id ?? null);
  }, []);

  // Only the newest answer counts, so a slow early answer never brings back an ended game.
  const reloadRunning = useCallback(async () => {
    const asked = ++runningRead.current;
    const ids = await answerOr(getRunningGames(), null);
    if (ids && asked === runningRead.current) setRunning(new Set(ids));
  }, []);

  const reloadStates = useCallback(async () => {
    const states = await answerOr(getGameStates(), null);
    setGameStates(states && typeof states === "object" ? states : {});
    await reloadRunning();
  }, [reloadRunning]);

  const saveConfig = useCallback(async (next: CommonConfig) => {
    await saveCommonConfig(next);
    setConfig(next);
  }, []);

  useEffect(() => {
    const reloadAll = () => {
      void reloadInstallations();
      void reloadAccounts();
      void reloadStates();
    };
    reloadAll();
    if (!initialConfig) void getCommonConfig().then(setConfig, () => {});
    const stops = [
      listen(RECONNECTED, () => {
        reloadAll();
        void getCommonConfig().then(setConfig, () => {});
      }),
      listen("installation:created", () => void reloadInstallations()),
      listen("installation:current", (payload: Installation | string) => {
        ++currentRead.current;
        setCurrentInstallation(typeof payload === "string" ? payload : (payload?.id ?? null));
      }),
      listen("installation:played_time", () => void reloadInstallations()),
      listen("profile:created", () => void reloadAccounts()),
      listen("profile:current", (payload: Account | string) =>
        setCurrentAccount(typeof payload === "string" ? payload : (payload?.unique_id ?? null)),
      ),
      listen("downloader:progress", (payload: Progress | null) => setProgress(payload ?? null)),
      listen("game_manager:state", (payload: unknown) => {
        const state = readGameState(payload);
        if (!state) return;
        const [id, name] = state;
        const idle = name.toLowerCase() === "idle";
        if (name.toLowerCase() === "running") noteGameStarted();
        setGameStates((states) => {
          const next = { ...states };
          if (idle) delete next[id];
          else next[id] = name;
          return next;
        });
        if (!idle) setRunning((ids) => (ids.has(id) ? ids : new Set([...ids, id])));
        // Idle comes once the game has loaded (it still runs) and again when the launch ends:
        // which of the two it is, the launcher says.
        void reloadRunning();
        if (idle) {
          setProgress(null);
          void reloadInstallations();
        }
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }, [initialConfig, reloadAccounts, reloadInstallations, reloadRunning, reloadStates]);

  // With the setting "close", the launcher ends when the game it ran exits.
  const gameOn = running.size > 0 || Object.keys(gameStates).length > 0;
  useEffect(() => expectCloseAfterGame(config?.after_launch_behavior === "close", gameOn), [config, gameOn]);

  return (
    <Context.Provider
      value={{
        installations,
        currentInstallation,
        accounts,
        currentAccount,
        config,
        gameStates,
        running,
        progress,
        reloadInstallations,
        reloadAccounts,
        saveConfig,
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
