// Streams a game log into the page: the fake game prints 10,000 lines at about 1,000 lines a
// second while the installation's overview and its console window are open, and the browser's
// long-task entries of both are collected. Target: no task over 50 ms, every line shown.
// Usage (from ui/): node ../bench/page/log_bench.mjs <fernwick> <fake-game.jar>
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { CHROMIUM, CHROMIUM_FLAGS } from "../../ui/tests/browser.mjs";
import { startLauncher, started } from "./launcher.mjs";

const { chromium } = createRequire(join(process.cwd(), "package.json"))("playwright-core");

const [binary, jarPath] = process.argv.slice(2);
if (!binary || !jarPath) {
  console.error("usage: node log_bench.mjs <path to fernwick> <path to fake-game.jar>");
  process.exit(2);
}
const LINES = 10_000;
const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

/** The game's fixed addresses played by one loopback server: the fake game as the only version. */
async function serveFakeGame() {
  const jar = readFileSync(jarPath);
  const index = JSON.stringify({ objects: {} });
  const version = JSON.stringify({
    id: "fake-1",
    type: "release",
    mainClass: "fake.FakeGame",
    assets: "fake",
    assetIndex: { id: "fake", sha1: sha1(index), size: index.length, totalSize: 0, url: "https://piston-meta.mojang.com/v1/packages/fake-index.json" },
    downloads: { client: { sha1: sha1(jar), size: jar.length, url: "https://piston-data.mojang.com/v1/objects/fake/client.jar" } },
    libraries: [],
    minecraftArguments: "--username ${auth_player_name} --version ${version_name} --uuid ${auth_uuid} --accessToken ${auth_access_token} --userType ${user_type}",
    releaseTime: "2024-08-08T11:00:00+00:00",
    time: "2024-08-08T12:00:00+00:00",
  });
  const list = JSON.stringify({
    latest: { release: "fake-1", snapshot: "fake-1" },
    versions: [{ id: "fake-1", type: "release", url: "https://piston-meta.mojang.com/v1/packages/fake/fake-1.json", time: "2024-08-08T12:00:00+00:00", releaseTime: "2024-08-08T11:00:00+00:00", sha1: sha1(version), complianceLevel: 1 }],
  });
  const files = {
    "/mc/game/version_manifest_v2.json": list,
    "/v1/packages/fake/fake-1.json": version,
    "/v1/packages/fake-index.json": index,
    "/v1/objects/fake/client.jar": jar,
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json": JSON.stringify({ linux: {} }),
  };
  const server = createServer((request, response) => {
    const body = files[new URL(request.url, "http://x").pathname];
    response.writeHead(body === undefined ? 404 : 200, { "Content-Length": body === undefined ? 0 : Buffer.byteLength(body) });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const origins = ["https://piston-meta.mojang.com", "https://piston-data.mojang.com", "https://launchermeta.mojang.com", "https://libraries.minecraft.net", "https://resources.download.minecraft.net", "https://api.fernwick.app", "https://meta.fabricmc.net"];
  return { server, hostMap: origins.map((origin) => `${origin}=${base}`).join(";") };
}

/** Starts collecting the page's long tasks. */
async function watchLongTasks(page) {
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => entry.duration))).observe({ type: "longtask", buffered: false });
  });
}

const { server, hostMap } = await serveFakeGame();
const launcher = await startLauncher(binary, { hostMap });
const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS });
try {
  await started(launcher);
  for (let i = 0; i < 1000; i++) {
    if ((await launcher.call("get_minecraft_latest_version").catch(() => null)) === "fake-1") break;
    await new Promise((r) => setTimeout(r, 20));
  }
  const added = await launcher.call("add_installation", {
    installation: { id: "", name: "Log", version: "fake-1", version_type: "Release", java_settings: {}, window_settings: {}, other_settings: {}, played_time: 0, create_time: 0, last_launch_time: 0 },
  });
  await launcher.call("add_free_account", { name: "Steve_Bench" });
  const folder = join(launcher.home, ".fernwick", "installations", added.id);
  mkdirSync(folder, { recursive: true });
  const script = ["out [Render thread/INFO]: Setting user: Steve_Bench"];
  for (let i = 1; i <= LINES; i++) {
    const level = i % 50 === 0 ? "WARN" : "INFO";
    script.push(`out [Render thread/${level}]: line ${i} of the game's output, long enough to look like a real one`);
    if (i % 10 === 0) script.push("sleep 10");
  }
  script.push("wait");
  writeFileSync(join(folder, "fake-game-script.txt"), script.join("\n") + "\n");

  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${launcher.url}/auth?token=${launcher.secret}`);
  await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: 20_000 });
  await page.evaluate((id) => (window.location.hash = `/installations/${encodeURIComponent(id)}`), added.id);
  await page.getByRole("button", { name: "Играть" }).waitFor();
  const consolePage = await context.newPage();
  await consolePage.goto(`${launcher.url}/console.html?name=Log&id=${encodeURIComponent(added.id)}`);
  await consolePage.getByTestId("console-log").waitFor();
  await watchLongTasks(page);
  await watchLongTasks(consolePage);

  await page.getByRole("button", { name: "Играть" }).click();
  await page.getByTestId("game-output").filter({ hasText: "Setting user" }).waitFor({ timeout: 120_000 });
  const start = Date.now();
  const last = `line ${LINES} of the game's output`;
  await consolePage.getByTestId("console-log").getByText(last).waitFor({ timeout: 120_000 });
  const seconds = (Date.now() - start) / 1000;
  await page.getByTestId("game-output").getByText(last).waitFor({ timeout: 10_000 });
  const shown = Number(await consolePage.getByTestId("console-log").getAttribute("data-lines"));
  const overview = await page.evaluate(() => window.__longTasks);
  const console_ = await consolePage.evaluate(() => window.__longTasks);
  await launcher.call("stop_minecraft", { installation: added.id });
  const longest = (tasks) => (tasks.length ? Math.max(...tasks) : 0).toFixed(0);
  console.log(`game log: ${LINES + 1} lines in ${seconds.toFixed(1)} s (${((LINES + 1) / seconds).toFixed(0)} lines/s); the console holds ${shown}`);
  console.log(`long tasks while streaming: overview ${overview.length} (longest ${longest(overview)} ms), console window ${console_.length} (longest ${longest(console_)} ms) (target: none over 50 ms)`);
  await context.close();
} finally {
  await browser.close();
  await launcher.stop();
  server.close();
}
