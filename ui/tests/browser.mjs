// Opens the launcher's page in Debian's chromium through playwright-core, signed in with the
// bridge secret. FW_URL and FW_SECRET name the launcher; a fresh profile folder per run.
import { chromium } from "playwright-core";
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

export async function openLauncher({ path = "/", viewport = { width: 1200, height: 760 } } = {}) {
  const url = process.env.FW_URL;
  const secret = process.env.FW_SECRET;
  if (!url || !secret) throw new Error("FW_URL and FW_SECRET must name the launcher");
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
  await context.route((address) => address.origin !== origin, (route) => route.fulfill({ status: 200, contentType: "text/plain", body: "" }));
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(`${url}/auth?token=${secret}`);
  if (path !== "/") await page.goto(`${url}${path}`);
  const close = async (failed = false) => {
    if (failed) await shot(page, `failed-${process.argv[2] ?? "flow"}`).catch(() => {});
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { page, context, url, problems, close };
}

/** Keeps a screenshot of the page as a test artefact in FW_SHOTS. */
export async function shot(page, name) {
  const folder = process.env.FW_SHOTS;
  if (!folder) return;
  await page.screenshot({ path: join(folder, `${name}.png`) });
}

export function check(condition, message) {
  if (!condition) throw new Error(message);
}
