// Starts the built launcher headless in a fresh home for a measurement and answers its bridge
// address; `hostMap` leads its fixed outside addresses where the measurement wants them.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const DOWN = "http://127.0.0.1:9";
const OFFLINE = ["https://piston-meta.mojang.com", "https://api.fernwick.app", "https://meta.fabricmc.net"].map((o) => `${o}=${DOWN}`).join(";");

export async function startLauncher(binary, { hostMap = OFFLINE } = {}) {
  const home = mkdtempSync(join(tmpdir(), "fw-page-bench-"));
  const child = spawn(binary, [], {
    env: { ...process.env, HOME: home, XDG_STATE_HOME: join(home, "state"), XDG_RUNTIME_DIR: home, DISPLAY: "", WAYLAND_DISPLAY: "", FERNWICK_HOST_MAP: hostMap },
    stdio: "ignore",
  });
  const file = join(home, ".fernwick", "runtime", "bridge.json");
  for (let i = 0; i < 2000 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 5));
  for (let i = 0; i < 100; i++) {
    try {
      const address = JSON.parse(readFileSync(file, "utf8"));
      return {
        ...address,
        home,
        child,
        /** Calls a command through the bridge with the secret. */
        call: async (name, args = {}) => {
          const response = await fetch(`${address.url}/ipc/${name}`, {
            method: "POST",
            headers: { "Content-Type": "application/json", Authorization: `Bearer ${address.secret}` },
            body: JSON.stringify(args),
          });
          const body = await response.json();
          if (!response.ok) throw new Error(`${name}: ${JSON.stringify(body)}`);
          return body;
        },
        stop: async () => {
          child.kill("SIGTERM");
          await new Promise((r) => child.once("exit", r));
          rmSync(home, { recursive: true, force: true });
        },
      };
    } catch {
      await new Promise((r) => setTimeout(r, 5));
    }
  }
  throw new Error("the launcher wrote no bridge file");
}

/** Waits until the launcher has announced its start. */
export async function started(launcher) {
  for (let i = 0; i < 2000; i++) {
    if ((await launcher.call("has_launcher_start").catch(() => false)) === true) return;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error("the launcher did not start");
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
