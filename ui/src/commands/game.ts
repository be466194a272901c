// The game's commands: start and stop, the states, the running games, the output and the log
// upload. Screens call these, never `call` with a name.
import { call } from "../bridge/client";

/** A page of an installation's latest run: lines from `first` of `total` written in all; a
 * page ends before `total` when more lines would pass its size. */
export interface GameOutputAnswer {
  /** The launcher that numbered the run: another at each start. */
  launcher: string;
  run: number;
  total: number;
  first: number;
  lines: string[];
  /** The numbers (counted as `first`) of the lines the game wrote to its standard error. */
  stderr?: number[];
  error: string | null;
  /** The run's first line that reads as a Java exception, numbered from 1. */
  exception?: ExceptionLine | null;
  /** The most telling cause the run's lines name. */
  cause?: CrashCause | null;
}

export interface ExceptionLine {
  line: number;
  text: string;
}

/** `kind`: "invalidPath", "javaTooOld", "outOfMemory", "heapTooLarge" or "missingClass". */
export interface CrashCause {
  kind: string;
  subject: string;
}

export const startGame = (installation: string, profiler: string | null = null) =>
  profiler ? call<void>("start_minecraft_with_profiler", { installation, profiler }) : call<void>("start_minecraft", { installation });
export const stopGame = (installation: string) => call<void>("stop_minecraft", { installation });
/** The launch state of every installation being prepared or starting. */
export const getGameStates = () => call<Record<string, string> | null>("get_game_state");
export const getRunningGames = () => call<string[] | null>("get_running_games");
export const getGameOutput = (args: { installation: string; run: number; from: number }) => call<GameOutputAnswer>("get_game_output", args);
/** The address of the uploaded text. */
export const uploadLogs = (content: string) => call<string>("upload_logs_to_pastebin", { content });
