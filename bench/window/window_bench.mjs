// Measures the launcher's native window against Chromium in app mode on a virtual display
// (Xvfb with openbox), each run in a fresh home:
// - first paint: from starting the process to the main page's first screen painted (the
//   launcher's "Main window ready" line; for Chromium, the launcher already running headless,
//   from starting the browser on the same bridge until the page's root holds its screen and two
//   animation frames have passed);
// - memory: the proportional set size (PSS) of the whole process tree with the page loaded.
// With a peer build of the launcher (the one before a change), its window is measured in the
// same interleaved runs.
// Usage (from ui/): node ../bench/window/window_bench.mjs <fernwick> [runs] [peer fernwick]
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { CHROMIUM, CHROMIUM_FLAGS } from "../../ui/tests/browser.mjs";

const { chromium } = createRequire(join(process.cwd(), "package.json"))("playwright-core");

const [binary, runsText = "5", peerBinary] = process.argv.slice(2);
if (!binary) {
  console.error("usage: node window_bench.mjs <path to fernwick> [runs]");
  process.exit(2);
}
const runs = Number(runsText);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function startDisplay() {
  let n = 200 + (process.pid % 500);
  while (existsSync(`/tmp/.X${n}-lock`)) n++;
  const display = `:${n}`;
  const server = spawn("Xvfb", [display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], { stdio: "ignore" });
  for (let i = 0; i < 500 && !existsSync(`/tmp/.X11-unix/X${n}`); i++) await sleep(10);
  const manager = spawn("openbox", ["--sm-disable"], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
  await sleep(500);
  return { display, stop: () => { manager.kill(); server.kill(); } };
}

function homeEnv(home, display) {
  const down = "http://127.0.0.1:9";
  const map = ["https://piston-meta.mojang.com", "https://api.fernwick.app", "https://meta.fabricmc.net"].map((o) => `${o}=${down}`).join(";");
  mkdirSync(join(home, "run"), { mode: 0o700 });
  return {
    ...process.env, HOME: home, XDG_STATE_HOME: join(home, "state"), XDG_RUNTIME_DIR: join(home, "run"),
    XDG_CONFIG_HOME: join(home, "config"), XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache"),
    DISPLAY: display, WAYLAND_DISPLAY: "", FERNWICK_HOST_MAP: map,
  };
}

function children() {
  const byParent = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(entry));
    } catch {}
  }
  return byParent;
}

// PSS in MiB of `root` and every process below it.
function treePss(root) {
  const byParent = children();
  let kib = 0;
  const walk = (pid) => {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      kib += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {}
    for (const child of byParent.get(pid) ?? []) walk(child);
  };
  walk(root);
  return kib / 1024;
}

function lineReader(stream) {
  let buffered = "";
  const waiting = [];
  stream.on("data", (chunk) => {
    buffered += chunk;
    for (let i; (i = buffered.indexOf("\n")) >= 0; ) {
      const line = buffered.slice(0, i);
      buffered = buffered.slice(i + 1);
      for (const w of [...waiting]) if (line.startsWith(w.prefix)) { waiting.splice(waiting.indexOf(w), 1); w.resolve(line); }
    }
  });
  return (prefix) => new Promise((resolve) => waiting.push({ prefix, resolve }));
}

async function ended(child) {
  if (child.exitCode !== null) return;
  await new Promise((r) => child.once("exit", r));
}

async function launcherWindow(display, program = binary) {
  const home = mkdtempSync(join(tmpdir(), "fw-window-bench-"));
  const started = performance.now();
  const child = spawn(program, [], { env: homeEnv(home, display), stdio: ["ignore", "pipe", "ignore"] });
  await lineReader(child.stdout)("Main window ready");
  const firstPaint = performance.now() - started;
  await sleep(1000);  // the page settles (its first commands answered)
  const pss = treePss(child.pid);
  child.kill("SIGTERM");
  await ended(child);
  rmSync(home, { recursive: true, force: true });
  return { firstPaint, pss };
}

async function chromiumApp(display) {
  const home = mkdtempSync(join(tmpdir(), "fw-window-bench-"));
  const launcher = spawn(binary, [], { env: { ...homeEnv(home, ""), DISPLAY: "" }, stdio: "ignore" });
  const file = join(home, ".fernwick", "runtime", "bridge.json");
  let bridge;
  while (!bridge) {
    try { bridge = JSON.parse(readFileSync(file, "utf8")); } catch { await sleep(5); }
  }
  const profile = mkdtempSync(join(tmpdir(), "fw-chromium-app-"));
  const flags = CHROMIUM_FLAGS.filter((flag) => flag !== "--headless");
  const started = performance.now();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: false, env: { ...process.env, DISPLAY: display },
    args: [...flags, `--app=${bridge.url}/auth?token=${bridge.secret}`], viewport: null,
  });
  let page;
  while (!page) {
    page = context.pages().find((p) => p.url().startsWith(bridge.url));
    if (!page) await sleep(5);
  }
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0, null, { polling: "raf" });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const firstPaint = performance.now() - started;
  await sleep(1000);
  const browserPid = [...(children().get(process.pid) ?? [])].find((pid) => {
    try { return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(profile); } catch { return false; }
  });
  const pss = browserPid ? treePss(browserPid) : NaN;
  await context.close();
  launcher.kill("SIGTERM");
  await ended(launcher);
  rmSync(profile, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
  return { firstPaint, pss };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))}`;

const { display, stop } = await startDisplay();
try {
  const results = { "launcher window (WebKitGTK)": [], "Chromium --app, same bridge": [] };
  const peerName = `launcher window, peer ${peerBinary}`;
  if (peerBinary) results[peerName] = [];
  for (let run = 0; run < runs; run++) {
    results["launcher window (WebKitGTK)"].push(await launcherWindow(display));
    results["Chromium --app, same bridge"].push(await chromiumApp(display));
    if (peerBinary) results[peerName].push(await launcherWindow(display, peerBinary));
  }
  console.log(`| shell | first paint, median (range) | PSS of the process tree, median (range) |`);
  console.log(`|---|---|---|`);
  for (const [name, values] of Object.entries(results)) {
    const paints = values.map((v) => v.firstPaint);
    const pss = values.map((v) => v.pss);
    console.log(`| ${name} | ${Math.round(median(paints))} ms (${range(paints)} ms) | ${Math.round(median(pss))} MiB (${range(pss)} MiB) |`);
  }
  // Ratios pair by pair: each launcher run against the Chromium run beside it.
  const chromiumRuns = results["Chromium --app, same bridge"];
  const fixed = (values) => values.map((v) => v.toFixed(2)).join(" ");
  for (const [name, values] of Object.entries(results)) {
    if (values === chromiumRuns) continue;
    const paint = values.map((v, i) => v.firstPaint / chromiumRuns[i].firstPaint);
    const pss = values.map((v, i) => v.pss / chromiumRuns[i].pss);
    console.log(`${name} / Chromium, median of ${runs} pairs: first paint ${median(paint).toFixed(2)}x (${fixed(paint)}), PSS ${median(pss).toFixed(2)}x (${fixed(pss)})`);
  }
  console.log(`${runs} runs each; goals: first paint under 1500 ms and at most Chromium's, PSS under 300 MiB and at most Chromium's.`);
} finally {
  stop();
}
