// A lost tab, headless: the bare address and a used link answer a page that says how to get a new
// link (at 1280 x 800 and 800 x 600, axe); a second launch prints a fresh line from the running
// launcher, which opens the page again. FW_SIGNALS is a folder shared with the test: the flow
// writes "second" there, the test runs the second launch and writes its printed address to
// "entry".
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { accessible, check, home, openLauncher, phase, shot, STEP_TIMEOUT, visibleText } from "../browser.mjs";

async function waitForFile(path, limit = 60_000) {
  const until = Date.now() + limit;
  while (!existsSync(path)) {
    check(Date.now() < until, `${path} never came`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return readFileSync(path, "utf8").trim();
}

async function lostPage(page, name) {
  await page.getByRole("heading", { name: "Нужна новая ссылка" }).waitFor({ timeout: STEP_TIMEOUT });
  const text = await visibleText(page);
  check(text.includes("Open the launcher: …") && text.includes("A new link is needed"), `the lost page says: ${text}`);
  check(!text.includes("Unauthorized"), "the raw refusal shows");
  for (const [width, height] of [
    [1280, 800],
    [800, 600],
  ]) {
    await page.setViewportSize({ width, height });
    await shot(page, `${name}-${width}`);
    await accessible(page, `${name} at ${width} x ${height}`);
  }
}

export async function lost() {
  const signals = process.env.FW_SIGNALS;
  const entry = process.env.FW_ENTRY;
  check(signals && entry, "FW_SIGNALS and FW_ENTRY must be set");
  await phase(await openLauncher({ entry }), async ({ page, context, url }) => {
    await home(page);
    // The tab is lost (its cookie gone, as in another browser or after a restart).
    await context.clearCookies();
    await page.goto(`${url}/`);
    await lostPage(page, "lost-bare-address");
    await page.goto(entry);
    await lostPage(page, "lost-used-link");

    writeFileSync(join(signals, "second"), "");
    const fresh = await waitForFile(join(signals, "entry"));
    check(fresh !== entry, "the second launch printed the used address again");
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(fresh);
    await home(page);
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: STEP_TIMEOUT });
  });
}
