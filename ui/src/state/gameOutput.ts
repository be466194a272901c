// The game output and the last error of each installation's latest run, kept apart per
// installation. The `game:log` and `game:error` events name no installation and carry no line
// number, so they only say "something new": each installation that a screen shows is read
// again from the launcher (`get_game_output`, from the first line not yet held, a page at a
// time), at most every READ_PAUSE ms. Lines stay in the order they came and none is shown twice. A
// subscription of its own, so a log line re-renders only what shows that installation's output;
// what shows only the run's error (useGameError) is drawn again only when the error changes.
import { useCallback, useEffect, useSyncExternalStore } from "react";
import { listen, RECONNECTED } from "../bridge/client";
import { getGameOutput, type CrashCause, type ExceptionLine, type GameOutputAnswer as Answer } from "../commands/game";
import { LOG_LIMIT } from "../gameLog";
import { levelOf, type LogLevel } from "../logLevels";

export interface LogLine {
  text: string;
  level: LogLevel;
  /** The game wrote it to its standard error. */
  stderr: boolean;
}

export interface GameOutput {
  /** The launcher that numbered the run: another at each start. */
  launcher: string;
  /** The latest launch's number; 0 before any launch since the launcher started. */
  run: number;
  /** The number of lines of the run up to the last one held (the oldest beyond LOG_LIMIT are
   * no longer held); the next read starts there. */
  total: number;
  lines: LogLine[];
  error: string | null;
  exception: ExceptionLine | null;
  cause: CrashCause | null;
}

/** An installation's latest run and how it failed, without its lines: the error, the first
 * exception line and the cause its log names. */
export interface GameError {
  launcher: string;
  run: number;
  error: string | null;
  exception: ExceptionLine | null;
  cause: CrashCause | null;
}

const EMPTY: GameOutput = { launcher: "", run: 0, total: 0, lines: [], error: null, exception: null, cause: null };
const NO_ERROR: GameError = { launcher: "", run: 0, error: null, exception: null, cause: null };
const READ_PAUSE = 100;

const outputs = new Map<string, GameOutput>();
/** The run and error of each output, replaced only when one of the two changes. */
const errors = new Map<string, GameError>();
const watchers = new Map<string, number>();
const subscribers = new Map<string, Set<() => void>>();
const reading = new Set<string>();
const again = new Set<string>();
const timers = new Map<string, ReturnType<typeof setTimeout>>();

function notify(id: string) {
  for (const subscriber of subscribers.get(id) ?? []) subscriber();
}

const sameException = (a: ExceptionLine | null, b: ExceptionLine | null) => a?.line === b?.line && a?.text === b?.text;
const sameCause = (a: CrashCause | null, b: CrashCause | null) => a?.kind === b?.kind && a?.subject === b?.subject;

function publish(id: string, output: GameOutput) {
  outputs.set(id, output);
  const held = errors.get(id);
  if (!held || held.launcher !== output.launcher || held.run !== output.run || held.error !== output.error || !sameException(held.exception, output.exception) || !sameCause(held.cause, output.cause)) {
    errors.set(id, { launcher: output.launcher, run: output.run, error: output.error, exception: output.exception, cause: output.cause });
  }
  notify(id);
}

/** The number of lines of the run up to the answer's last. */
const end = (answer: Answer) => answer.first + answer.lines.length;

/** `held` followed by the lines of `answer` it does not hold yet, levels carried across. */
function merged(held: GameOutput, answer: Answer): GameOutput {
  const sameRun = held.launcher === answer.launcher && held.run === answer.run && answer.first <= held.total;
  const lines = sameRun ? held.lines.slice(0, Math.max(0, held.lines.length - (held.total - answer.first))) : [];
  let previous: LogLevel = lines.length ? lines[lines.length - 1].level : "info";
  const stderr = new Set(answer.stderr ?? []);
  answer.lines.forEach((text, index) => {
    previous = levelOf(text, previous);
    lines.push({ text, level: previous, stderr: stderr.has(answer.first + index) });
  });
  const kept = lines.length > LOG_LIMIT ? lines.slice(lines.length - LOG_LIMIT) : lines;
  return { launcher: answer.launcher, run: answer.run, total: end(answer), lines: kept, error: answer.error, exception: answer.exception ?? null, cause: answer.cause ?? null };
}

async function read(id: string) {
  if (reading.has(id)) {
    again.add(id);
    return;
  }
  reading.add(id);
  const held = outputs.get(id) ?? EMPTY;
  try {
    const answer = await getGameOutput({ installation: id, run: held.run, from: held.total });
    const current = outputs.get(id) ?? EMPTY;
    const changed = answer.launcher !== current.launcher || answer.run !== current.run || end(answer) !== current.total || answer.error !== current.error;
    if (changed || !sameException(answer.exception ?? null, current.exception) || !sameCause(answer.cause ?? null, current.cause)) publish(id, merged(current, answer));
    // A page that ended before the run's last line: the next one soon.
    if (end(answer) < answer.total) again.add(id);
  } catch {
    // The launcher is away or too old; the next event or reconnection reads again.
  } finally {
    reading.delete(id);
    if (again.delete(id)) schedule(id);
  }
}

/** Reads the installation again soon; several requests within READ_PAUSE make one read. */
function schedule(id: string) {
  if (!watchers.has(id) || timers.has(id)) return;
  timers.set(
    id,
    setTimeout(() => {
      timers.delete(id);
      void read(id);
    }, READ_PAUSE),
  );
}

let listening = false;
function listenOnce() {
  if (listening) return;
  listening = true;
  const all = () => watchers.forEach((_, id) => schedule(id));
  listen("game:log", all);
  listen("game:error", all);
  listen(RECONNECTED, all);
  listen("game_manager:state", (payload: unknown) => {
    if (Array.isArray(payload)) schedule(String(payload[0]));
  });
}

/** Keeps the installation's output fresh while something shows it. */
export function watchOutput(id: string): () => void {
  listenOnce();
  watchers.set(id, (watchers.get(id) ?? 0) + 1);
  void read(id);
  return () => {
    const count = (watchers.get(id) ?? 1) - 1;
    if (count > 0) watchers.set(id, count);
    else watchers.delete(id);
  };
}

/** `snapshot` of the installation's output, kept fresh while the calling component is shown;
 * the component is drawn again only when the snapshot is another object. */
function useOutputStore<T>(id: string, snapshot: () => T): T {
  useEffect(() => watchOutput(id), [id]);
  const subscribe = useCallback(
    (notify: () => void) => {
      let set = subscribers.get(id);
      if (!set) subscribers.set(id, (set = new Set()));
      set.add(notify);
      return () => void set.delete(notify);
    },
    [id],
  );
  return useSyncExternalStore(subscribe, snapshot);
}

/** The installation's output, kept fresh while the calling component is shown. */
export function useGameOutput(id: string): GameOutput {
  return useOutputStore(id, () => outputs.get(id) ?? EMPTY);
}

/** The installation's latest run and its error, kept fresh while the calling component is shown;
 * new lines of output do not draw it again. */
export function useGameError(id: string): GameError {
  return useOutputStore(id, () => errors.get(id) ?? NO_ERROR);
}

/** A run as one launcher numbered it: a restarted launcher numbers its runs from 1 again. */
type RunOf = Pick<GameError, "launcher" | "run">;
const runKey = (run: RunOf) => `${run.launcher}:${run.run}`;

/** Whether the user closed the error of this run of this launcher, in this browser session. */
export function isDismissed(id: string, run: RunOf): boolean {
  return sessionStorage.getItem(`fernwick:dismissed-error:${id}`) === runKey(run);
}

export function dismissError(id: string, run: RunOf) {
  sessionStorage.setItem(`fernwick:dismissed-error:${id}`, runKey(run));
  const error = errors.get(id);
  if (error) errors.set(id, { ...error });
  const output = outputs.get(id);
  if (output) outputs.set(id, { ...output });
  notify(id);
}

/** The installation left the state its latest run failed in (a snapshot restored): that run's
 * failure is no longer the installation's, and it is put away as if closed. The launcher keeps
 * the run's output and error, which the console still shows; the run is asked of it, since the
 * screen that restored need not have read the installation's output. */
export async function leaveLatestRun(id: string) {
  const latest = await latestOf(id);
  if (latest.run > 0) dismissError(id, latest);
}

/** The installation's latest run and the launcher that numbered it; the run held when the
 * launcher is away. */
async function latestOf(id: string): Promise<RunOf> {
  const held = outputs.get(id) ?? EMPTY;
  try {
    const answer = await getGameOutput({ installation: id, run: held.run, from: held.total });
    return { launcher: answer.launcher, run: answer.run };
  } catch {
    // The launcher is away: the run held is the latest the page knows.
    return held;
  }
}

/** The installation's latest run as the launcher numbers it (0 before any). */
export async function latestRun(id: string): Promise<number> {
  return (await latestOf(id)).run;
}
