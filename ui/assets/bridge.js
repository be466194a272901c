// The page's client of the backend bridge: named commands over POST /ipc/<name> and events
// over one WebSocket at /events. The session cookie set by /auth authenticates both.

export async function invoke(name, args = {}) {
  const response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
    credentials: "same-origin",
  });
  const type = response.headers.get("Content-Type") || "";
  const body = type.startsWith("application/json")
    ? await response.json()
    : new Uint8Array(await response.arrayBuffer());
  if (!response.ok) throw body;
  return body;
}

const listeners = new Map();
let socket = null;

function connect() {
  const url = new URL("/events", window.location.href);
  url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
  socket = new WebSocket(url);
  socket.onmessage = (message) => {
    const { event, payload } = JSON.parse(message.data);
    for (const handler of listeners.get(event) || []) handler(payload);
  };
}

export function listen(event, handler) {
  if (!socket) connect();
  if (!listeners.has(event)) listeners.set(event, new Set());
  listeners.get(event).add(handler);
  return () => listeners.get(event).delete(handler);
}
