// Measures the page against the built launcher, each run with a fresh launcher in a fresh home:
// - first-screen bundle: every page file the browser fetched until the home screen showed,
//   compressed as the launcher stores it (brotli, one stream per file, 22-bit window);
// - start screen to home: from the page's navigation start, with the launcher started at the
//   same moment, until the home screen's heading is shown; and the page alone against a launcher
//   that has already started.
// Usage (from ui/): node ../bench/page/page_bench.mjs <fernwick> [runs]
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { createRequire } from "node:module";
import { CHROMIUM, CHROMIUM_FLAGS } from "../../ui/tests/browser.mjs";
import { median, startLauncher } from "./launcher.mjs";

// playwright-core lives in ui/node_modules.
const { chromium } = createRequire(join(process.cwd(), "package.json"))("playwright-core");

const [binary, runsText = "5"] = process.argv.slice(2);
if (!binary) {
  console.error("usage: node page_bench.mjs <path to fernwick> [runs]");
  process.exit(2);
}
const runs = Number(runsText);

function brotliSize(bytes) {
  return brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 22 },
  }).length;
}

async function measure(browser, launcher) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 760 } });
  const page = await context.newPage();
  const fetched = new Map();
  page.on("response", async (response) => {
    const path = new URL(response.url()).pathname;
    if (path === "/" || path.endsWith(".html") || path.startsWith("/assets/")) {
      try {
        fetched.set(path, await response.body());
      } catch {
        // a redirect has no body
      }
    }
  });
  await page.goto(`${launcher.url}/auth?token=${launcher.secret}`);
  await page.getByRole("navigation").waitFor({ timeout: 20_000 });
  const { ms, shown, marks } = await page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(`fernwick:${name}`)[0]?.startTime;
    const painted = at("content_painted") ?? performance.now();
    const marks = Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name.slice(9), Math.round(m.startTime)]));
    return { ms: painted, shown: painted - (at("first_render") ?? 0), marks };
  });
  if (process.env.FW_BENCH_MARKS) console.log(marks);
  let bytes = 0;
  let stored = 0;
  for (const body of fetched.values()) {
    bytes += body.length;
    stored += brotliSize(body);
  }
  await context.close();
  return { ms, shown, bytes, stored, files: fetched.size };
}

const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS });
const cold = [];
const coldShown = [];
const warm = [];
let bundle;
for (let i = 0; i <= runs; i++) {
  const launcher = await startLauncher(binary);
  try {
    const first = await measure(browser, launcher);
    const again = await measure(browser, launcher);
    if (i > 0) {
      // the first round warms the disk cache and the browser
      cold.push(first.ms);
      coldShown.push(first.shown);
      warm.push(again.ms);
    }
    bundle = first;
  } finally {
    await launcher.stop();
  }
}
await browser.close();
console.log(`first-screen bundle: ${bundle.files} files, ${(bundle.bytes / 1024).toFixed(1)} KiB, ${(bundle.stored / 1024).toFixed(1)} KiB compressed (target < 300 KB)`);
console.log(`start screen to home, launcher starting alongside: median ${median(cold).toFixed(0)} ms (${Math.min(...cold).toFixed(0)}–${Math.max(...cold).toFixed(0)}) over ${runs} runs (target < 1 s)`);
console.log(`start screen shown to home shown, launcher starting alongside: median ${median(coldShown).toFixed(0)} ms (${Math.min(...coldShown).toFixed(0)}–${Math.max(...coldShown).toFixed(0)})`);
console.log(`start screen to home, launcher already started: median ${median(warm).toFixed(0)} ms (${Math.min(...warm).toFixed(0)}–${Math.max(...warm).toFixed(0)})`);
