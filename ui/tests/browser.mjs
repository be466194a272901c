// Opens the launcher's page in Debian's chromium through playwright-core. FW_URL and FW_SECRET
// name the launcher; FW_ENTRY, when set, is the address the launcher printed for a person
// ("Open the launcher: …"), opened instead of a sign-in with the secret. A fresh profile folder
// per run.
import { chromium } from "playwright-core";
import AxeBuilder from "@axe-core/playwright";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const CHROMIUM = process.env.FW_CHROMIUM ?? "/usr/bin/chromium";
/** Headless, and nothing started that would reach the network by itself. */
export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
export const STEP_TIMEOUT = 15_000;

/** Opens the page; `route` is called with the browser context before the first page loads, to
 * add routes of the test's own. */
export async function openLauncher({ path = "/", viewport = { width: 1280, height: 800 }, entry = process.env.FW_ENTRY, route } = {}) {
  const url = process.env.FW_URL;
  const secret = process.env.FW_SECRET;
  if (!url || (!secret && !entry)) throw new Error("FW_URL and FW_SECRET (or FW_ENTRY) must name the launcher");
  const profile = mkdtempSync(join(tmpdir(), "fw-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport,
  });
  // Nothing the page opens may leave the machine: every address but the launcher's is answered here.
  const origin = new URL(url).origin;
  // Pages opened elsewhere get an empty answer, so a new tab keeps the address it was given.
  await context.route((address) => address.origin !== origin, (answer) => answer.fulfill({ status: 200, contentType: "text/plain", body: "" }));
  if (route) await route(context);
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  // Requests the launcher answered "not found": the page must not ask for what is not there.
  const missing = [];
  const watch = (tab) => {
    tab.on("pageerror", (error) => problems.push(String(error)));
    tab.on("response", (response) => {
      if (response.status() === 404 && new URL(response.url()).origin === origin) missing.push(new URL(response.url()).pathname);
    });
  };
  watch(page);
  context.on("page", watch);
  await page.goto(entry ?? `${url}/auth?token=${secret}`);
  if (path !== "/") await page.goto(`${url}${path}`);
  const close = async (failed = false) => {
    if (failed) await shot(page, `failed-${process.argv[2] ?? "flow"}`).catch(() => {});
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { page, context, url, problems, missing, close };
}

/** Keeps a screenshot of the page as a test artefact in FW_SHOTS. */
export async function shot(page, name) {
  const folder = process.env.FW_SHOTS;
  if (!folder) return;
  await page.screenshot({ path: join(folder, `${name}.png`) });
}

/** axe over the page as shown, asked for its violations only. It runs in the page itself: the
 * launcher's page has no frames of other origins, and the default way finishes every run in a
 * blank page of its own, which took half of each check's time. */
export function axe(page) {
  return new AxeBuilder({ page }).setLegacyMode(true).options({ resultTypes: ["violations"] });
}

/** Fails on any serious or critical accessibility violation axe finds on the page as shown. */
export async function accessible(page, name) {
  const results = await axe(page).analyze();
  const bad = results.violations.filter((violation) => violation.impact === "serious" || violation.impact === "critical");
  if (bad.length) {
    const text = bad.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).slice(0, 5).join(", ")}`).join("\n");
    throw new Error(`accessibility of ${name}:\n${text}`);
  }
}

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

/** Follows a route of the page (the part after "#"). */
export async function go(page, route) {
  await page.evaluate((target) => (window.location.hash = target), route);
}

/** Waits until the shown screen has loaded its module and its first answers. */
export async function settled(page) {
  await page.locator("main .card:visible, main .empty:visible, main .list:visible").first().waitFor({ timeout: STEP_TIMEOUT });
  await page.getByText(/Загрузка…|Поиск…|Loading…/).first().waitFor({ state: "detached", timeout: STEP_TIMEOUT }).catch(() => {});
  // Fonts loaded and the last change painted, so the screenshot shows the settled screen.
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)))));
}

/** The settled screen's screenshots and axe at both sizes the launcher's window is used at. */
export async function bothSizes(page, name, what) {
  await settled(page);
  await shot(page, name);
  await accessible(page, what);
  await page.setViewportSize({ width: 800, height: 600 });
  await shot(page, `${name}-800`);
  await accessible(page, `${what} at 800 x 600`);
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** Switches the page's language in the settings and saves it: the page speaks it as soon as it is
 * chosen, so `save`, `heading` and `saved` are the button's, the heading's and the outcome's texts
 * in the chosen language. */
export async function switchLanguage(page, code, save, heading, saved) {
  await go(page, "/settings");
  await page.locator("select[name=language]").selectOption(code);
  await page.getByRole("heading", { name: heading, exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("button", { name: save }).click();
  await page.getByText(saved, { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
}

export async function home(page) {
  await page.getByRole("navigation").first().waitFor({ timeout: STEP_TIMEOUT });
}

/** The visible text of the page: what a reader sees (folded details are not shown). */
export function visibleText(page) {
  return page.evaluate(() => document.body.innerText);
}

/** Runs `work` as one phase: screenshots on failure, page errors fail the phase. */
export async function phase(opened, work) {
  try {
    await work(opened);
    check(opened.problems.length === 0, `page errors: ${opened.problems.join("; ")}`);
  } catch (error) {
    await opened.close(true);
    throw error;
  }
  await opened.close();
}
