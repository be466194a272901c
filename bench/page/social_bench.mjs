// The feed and the skin viewer under load: a loopback social service holds 1,000 posts (50 a
// page); the feed is scrolled to its end one frame at a time while the browser's long tasks are
// collected (target: none over 50 ms). Then a skin is saved from a loopback address and the
// time from the click on the workshop's link to the viewer's first frame is taken (target:
// under 500 ms). Prints only.
// Usage (from ui/): node ../bench/page/social_bench.mjs <fernwick> [runs]
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { deflateSync } from "node:zlib";
import { join } from "node:path";
import { CHROMIUM, CHROMIUM_FLAGS } from "../../ui/tests/browser.mjs";
import { median, startLauncher, started } from "./launcher.mjs";

const { chromium } = createRequire(join(process.cwd(), "package.json"))("playwright-core");
const [binary, runsText = "3"] = process.argv.slice(2);
if (!binary) {
  console.error("usage: node social_bench.mjs <path to fernwick> [runs]");
  process.exit(2);
}
const POSTS = 1000;
const PAGE = 50;

/** A 64 x 64 RGBA PNG: a skin of two colours. */
function skinPng() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "ascii");
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(64, 0);
  header.writeUInt32BE(64, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(64 * (1 + 64 * 4));
  for (let y = 0; y < 64; y++) for (let x = 0; x < 64; x++) rows.set([x * 4, 120, y * 4, 255], y * 257 + 1 + x * 4);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

/** The social service's feed and a skin picture on one loopback server. */
async function serve() {
  const posts = Array.from({ length: POSTS }, (_, i) => ({
    id: `p${i}`,
    text: `Пост ${i}: ${"слово ".repeat(5 + (i % 40))}`,
    author: { nickname: `player${i % 50}`, displayName: `Игрок ${i % 50}` },
    createdAt: "2026-12-01T10:00:00Z",
    likes: i % 17,
    tags: i % 3 ? [] : ["bench"],
  }));
  const png = skinPng();
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    if (url.pathname === "/skin.png") return response.writeHead(200, { "Content-Type": "image/png" }).end(png);
    if (url.pathname === "/social/posts") {
      const from = Number(url.searchParams.get("cursor") ?? 0);
      const next = from + PAGE < POSTS ? String(from + PAGE) : null;
      return response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify({ items: posts.slice(from, from + PAGE), nextCursor: next }));
    }
    response.writeHead(404).end("{}");
  });
  await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
  return { server, base: `http://127.0.0.1:${server.address().port}` };
}

const { server, base } = await serve();
const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS });
const longest = [];
const over = [];
const firstFrames = [];
for (let run = 0; run < Number(runsText); run++) {
  const launcher = await startLauncher(binary);
  try {
    await started(launcher);
    const config = await launcher.call("get_common_config");
    config.network_settings = { ...config.network_settings, social_base_url: `${base}/social` };
    await launcher.call("save_common_config", { config });
    await launcher.call("save_skin_from_url", { name: "Замер", variant: "slim", url: `${base}/skin.png` });
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${launcher.url}/auth?token=${launcher.secret}`);
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: 20_000 });
    await page.evaluate(() => (window.location.hash = "/feed"));
    await page.locator("article.post").first().waitFor({ timeout: 20_000 });
    const tasks = await page.evaluate(
      (total) =>
        new Promise((done) => {
          const durations = [];
          new PerformanceObserver((list) => durations.push(...list.getEntries().map((entry) => entry.duration))).observe({ type: "longtask" });
          const scroller = document.querySelector("[data-testid=feed-scroll]");
          const step = () => {
            scroller.scrollBy(0, 120);
            const last = [...document.querySelectorAll("article.post")].some((a) => a.getAttribute("aria-posinset") === String(total));
            if (last && scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2) setTimeout(() => done(durations), 100);
            else requestAnimationFrame(step);
          };
          requestAnimationFrame(step);
        }),
      POSTS,
    );
    longest.push(Math.max(0, ...tasks));
    over.push(tasks.filter((d) => d > 50).length);

    await page.evaluate(() => document.addEventListener("click", () => (window.__clicked = performance.now()), { capture: true, once: true }));
    await page.getByRole("link", { name: "Скины" }).click();
    await page.waitForFunction(() => performance.getEntriesByName("fernwick:skin_viewer_first_frame").length > 0, null, { timeout: 20_000 });
    firstFrames.push(await page.evaluate(() => performance.getEntriesByName("fernwick:skin_viewer_first_frame")[0].startTime - window.__clicked));
    await context.close();
  } finally {
    await launcher.stop();
  }
}
await browser.close();
server.close();
console.log(`feed of ${POSTS} posts scrolled to its end: longest task median ${median(longest).toFixed(0)} ms (worst ${Math.max(...longest).toFixed(0)}), tasks over 50 ms per run: ${over.join(", ")} (target: none)`);
console.log(`skin viewer's first frame after the click: median ${median(firstFrames).toFixed(0)} ms (${Math.min(...firstFrames).toFixed(0)}–${Math.max(...firstFrames).toFixed(0)}; target < 500 ms)`);
