// Measures how long each screen's first visit takes to paint: from the click on its link or tab
// until the frame after the screen's content is in place, in a fresh page (every screen visited
// once) once the home screen is shown and the page has gone idle. Target: under 150 ms each.
// Usage (from ui/): node ../bench/page/route_bench.mjs <fernwick> [runs]
import { createRequire } from "node:module";
import { join } from "node:path";
import { CHROMIUM, CHROMIUM_FLAGS } from "../../ui/tests/browser.mjs";
import { median, startLauncher, started } from "./launcher.mjs";

const { chromium } = createRequire(join(process.cwd(), "package.json"))("playwright-core");

const [binary, runsText = "5"] = process.argv.slice(2);
if (!binary) {
  console.error("usage: node route_bench.mjs <path to fernwick> [runs]");
  process.exit(2);
}
const runs = Number(runsText);

// Each step: what is clicked (a link or a tab, by its name) and what shows that the screen is
// there (a heading, or the selected tab's panel with content).
const STEPS = [
  { link: "Установки", heading: "Установки" },
  { link: "Аккаунты", heading: "Аккаунты" },
  { link: "Настройки", heading: "Настройки" },
  ...["Оформление", "Java", "Игра", "Сеть", "Данные", "Что нового"].map((tab) => ({ tab, panel: tab })),
  { link: "Сборки модов", heading: "Сборки модов" },
  { link: "Главная", heading: "Главная" },
  { link: "Установки", heading: "Установки", again: true },
  { link: "Замер", heading: "Замер" },
  ...["Настройки", "Моды", "Ресурспаки", "Шейдеры", "Добавить"].map((tab) => ({ tab, panel: tab })),
];

/** Milliseconds from the click to the frame after the screen's content came. */
async function timeStep(page, step) {
  await page.evaluate((wanted) => {
    window.__painted = null;
    const ready = () => {
      if (wanted.heading) return [...document.querySelectorAll("main h1")].some((h) => h.textContent === wanted.heading);
      const tab = [...document.querySelectorAll("[role=tab][aria-selected=true]")].find((t) => t.textContent === wanted.panel);
      const panel = document.querySelector("main [role=tabpanel]");
      return Boolean(tab && panel && panel.children.length && !panel.querySelector("[data-testid=screen-loading]"));
    };
    document.addEventListener("click", () => (window.__clicked = performance.now()), { capture: true, once: true });
    const observer = new MutationObserver(() => {
      if (!ready()) return;
      observer.disconnect();
      requestAnimationFrame(() => (window.__painted = performance.now()));
    });
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  }, step);
  const target = step.link ? page.getByRole("link", { name: step.link, exact: false }).first() : page.getByRole("tab", { name: step.tab });
  await target.click();
  await page.waitForFunction(() => window.__painted !== null, null, { timeout: 10_000 });
  return page.evaluate(() => window.__painted - window.__clicked);
}

const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS });
const times = new Map();
for (let run = 0; run <= runs; run++) {
  const launcher = await startLauncher(binary);
  try {
    await started(launcher);
    await launcher.call("add_installation", {
      installation: { id: "", name: "Замер", version: "1.21.1", version_type: "Release", java_settings: {}, window_settings: {}, other_settings: {}, played_time: 0, create_time: 0, last_launch_time: 0 },
    });
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${launcher.url}/auth?token=${launcher.secret}`);
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: 20_000 });
    await page.waitForLoadState("networkidle");
    for (const step of STEPS) {
      const ms = await timeStep(page, step);
      // The first round warms the disk cache and the browser.
      if (run > 0 && !step.again) {
        const name = step.link ?? `${step.tab} (tab)`;
        times.set(name, [...(times.get(name) ?? []), ms]);
      }
    }
    await context.close();
  } finally {
    await launcher.stop();
  }
}
await browser.close();
let worst = 0;
for (const [name, values] of times) {
  worst = Math.max(worst, median(values));
  console.log(`first visit of ${name}: median ${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`);
}
console.log(`slowest screen's median first visit: ${worst.toFixed(0)} ms over ${runs} runs (target < 150 ms)`);
