// The page's one client of the backend bridge: named commands over POST /ipc/<name> and events
// over one WebSocket at /events. The session cookie set by /auth authenticates both.
import type { CommandName } from "./commands";

/** A failed call: the backend's error text (422), or the transport's (status 0). */
export class CallError extends Error {
  constructor(
    readonly command: string,
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

type Json = unknown;

/** How the page reaches the launcher: connected; disconnected (the launcher does not answer,
 * the page keeps trying); or the session is gone (the launcher answers but no longer knows this
 * page, as after a restart: it must be opened again from the address the launcher printed). */
export type Connection = "connected" | "disconnected" | "session-gone";

let connection: Connection = "connected";
const connectionListeners = new Set<(state: Connection) => void>();

function setConnection(next: Connection) {
  if (next === connection) return;
  connection = next;
  for (const listener of connectionListeners) listener(next);
}

export function connectionState(): Connection {
  return connection;
}

/** Follows the connection; answers the function that stops following. */
export function onConnection(listener: (state: Connection) => void): () => void {
  connectionListeners.add(listener);
  return () => void connectionListeners.delete(listener);
}

async function answer(name: string, response: Response): Promise<Json | Uint8Array> {
  const type = response.headers.get("Content-Type") ?? "";
  const body = type.startsWith("application/json")
    ? await response.json()
    : new Uint8Array(await response.arrayBuffer());
  if (response.status === 401) setConnection("session-gone");
  else if (connection !== "connected") void probe();
  if (!response.ok) {
    const text = typeof body === "string" ? body : `${name}: HTTP ${response.status}`;
    throw new CallError(name, response.status, text);
  }
  return body;
}

async function post(name: string, args: object) {
  let response: Response;
  try {
    response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
      credentials: "same-origin",
    });
  } catch (error) {
    setConnection("disconnected");
    throw new CallError(name, 0, String(error));
  }
  return answer(name, response);
}

/** Calls a command with JSON arguments; resolves to its JSON answer. */
export async function call<T = unknown>(name: CommandName, args: object = {}): Promise<T> {
  return (await post(name, args)) as T;
}

/** A shell operation's outcome: `present` is false when the shell has no such operation. */
export type ShellAnswer = { present: true; value: unknown } | { present: false };

declare global {
  interface Window {
    /** Set by a shell that hosts the page in its own window, before the page's scripts run:
     * the names of the operations it offers ("window|minimize", ...). A page in a browser tab
     * has none. */
    __FERNWICK_SHELL__?: { operations?: string[] };
  }
}

/** Whether the shell that shows the page offers `operation`. */
export function shellHas(operation: string): boolean {
  return window.__FERNWICK_SHELL__?.operations?.includes(operation) ?? false;
}

/** Calls a shell operation (`plugin:NAME|CMD`). One the shell does not offer is never asked
 * for; one that failed answers `present: false` too, so the page takes its own way instead. */
export async function shellAnswer(operation: string, args: object = {}): Promise<ShellAnswer> {
  if (!shellHas(operation)) return { present: false };
  try {
    return { present: true, value: await post(`plugin:${operation}`, args) };
  } catch {
    return { present: false };
  }
}

/** Calls a shell operation the shell offers (see shellHas); a failure throws, as a command's does. */
export async function shellCall(operation: string, args: object = {}): Promise<unknown> {
  return post(`plugin:${operation}`, args);
}

/** Calls a shell operation; undefined when the shell lacks it or it failed. */
export async function shell(operation: string, args: object = {}): Promise<unknown> {
  const answer = await shellAnswer(operation, args);
  return answer.present ? answer.value : undefined;
}

type Handler = (payload: any) => void;
const listeners = new Map<string, Set<Handler>>();
let socket: WebSocket | null = null;
let retryDelay = 250;
let opened = false;

/** Asks the launcher a cheap question to tell "not answering" from "session gone". */
async function probe() {
  try {
    const response = await fetch("/ipc/has_launcher_start", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: "{}",
      credentials: "same-origin",
    });
    if (response.status === 401) setConnection("session-gone");
    else if (response.ok && socket?.readyState === WebSocket.OPEN) setConnection("connected");
  } catch {
    setConnection("disconnected");
  }
}

function connect() {
  const url = new URL("/events", window.location.href);
  url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
  const current = new WebSocket(url);
  socket = current;
  current.onopen = () => {
    retryDelay = 250;
    const reconnected = opened;
    opened = true;
    setConnection("connected");
    // Events sent while the page was away are lost: whoever keeps state reads it again.
    if (reconnected) for (const handler of listeners.get(RECONNECTED) ?? []) handler(null);
  };
  current.onmessage = (message) => {
    let parsed: { event: string; payload: unknown };
    try {
      parsed = JSON.parse(String(message.data));
    } catch {
      return;
    }
    for (const handler of listeners.get(parsed.event) ?? []) handler(parsed.payload);
  };
  current.onclose = () => {
    if (socket !== current) return;
    socket = null;
    if (connection === "connected") setConnection("disconnected");
    void probe();
    // The backend may be restarting or busy: come back with a growing pause, at most 5 s.
    setTimeout(connect, retryDelay);
    retryDelay = Math.min(retryDelay * 2, 5000);
  };
}

/** A page-side event: the event socket is open again after it was lost. */
export const RECONNECTED = "page:reconnected";

/** Listens to a backend event; answers the function that stops listening. */
export function listen<T = any>(event: string, handler: (payload: T) => void): () => void {
  if (!socket) connect();
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  set.add(handler as Handler);
  return () => void set.delete(handler as Handler);
}
