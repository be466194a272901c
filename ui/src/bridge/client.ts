// The page's one client of the backend bridge: named commands over POST /ipc/<name> and events
// over one WebSocket at /events. The session cookie set by /auth authenticates both.
import type { CommandName } from "./commands";

/** A failed call: the backend's error text (422), or the transport's. */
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

async function answer(name: string, response: Response): Promise<Json | Uint8Array> {
  const type = response.headers.get("Content-Type") ?? "";
  const body = type.startsWith("application/json")
    ? await response.json()
    : new Uint8Array(await response.arrayBuffer());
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

/** Calls a shell operation (`plugin:NAME|CMD`). A shell without it (404), or whose operation
 * failed, answers `present: false`, so the page takes its own way instead. */
export async function shellAnswer(operation: string, args: object = {}): Promise<ShellAnswer> {
  try {
    return { present: true, value: await post(`plugin:${operation}`, args) };
  } catch {
    return { present: false };
  }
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

function connect() {
  const url = new URL("/events", window.location.href);
  url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
  const current = new WebSocket(url);
  socket = current;
  current.onopen = () => {
    retryDelay = 250;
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
    // The backend may be restarting or busy: come back with a growing pause, at most 5 s.
    setTimeout(connect, retryDelay);
    retryDelay = Math.min(retryDelay * 2, 5000);
  };
}

/** Listens to a backend event; answers the function that stops listening. */
export function listen<T = any>(event: string, handler: (payload: T) => void): () => void {
  if (!socket) connect();
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  set.add(handler as Handler);
  return () => void set.delete(handler as Handler);
}
