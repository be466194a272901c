// The way in and back: the page is opened from the line the launcher printed for a person (its
// token works once); the launcher restarts under the open tab, which says it lost the launcher,
// keeps trying, and asks to be opened again from the terminal; opened from the new line, the old
// tab is back too. FW_SIGNALS is a folder shared with the test: the flow writes "restart" there,
// the test restarts the launcher and writes the new printed address to "entry".
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { accessible, check, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

/** The text of the file at `path` once the test has written it. */
export async function waitForFile(path, limit = 60_000) {
  const until = Date.now() + limit;
  while (!existsSync(path)) {
    check(Date.now() < until, `${path} never came`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return readFileSync(path, "utf8").trim();
}

export async function reconnect() {
  const signals = process.env.FW_SIGNALS;
  const entry = process.env.FW_ENTRY;
  check(signals && entry, "FW_SIGNALS and FW_ENTRY must be set");
  await phase(await openLauncher({ entry }), async ({ page, context }) => {
    await home(page);
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: STEP_TIMEOUT });
    check(!page.url().includes("token="), `the address bar keeps the token: ${page.url()}`);
    // The printed token opened one session; it opens no second one.
    const again = await context.request.get(entry, { maxRedirects: 0 });
    check(again.status() === 401, `the printed address opened a second session (${again.status()})`);

    await page.evaluate(() => {
      window.__connection = [];
      new MutationObserver(() => {
        const state = document.querySelector("[data-testid=connection]")?.getAttribute("data-state") ?? "connected";
        if (window.__connection.at(-1) !== state) window.__connection.push(state);
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    writeFileSync(join(signals, "restart"), "now");
    const banner = page.getByTestId("connection");
    await banner.and(page.locator("[data-state=session-gone]")).waitFor({ timeout: 60_000 });
    await banner.getByText("Откройте лаунчер снова по адресу из строки «Open the launcher: …» в терминале.").waitFor();
    await shot(page, "reconnect-session-gone");
    await accessible(page, "the page that lost its session");
    const states = await page.evaluate(() => window.__connection);
    check(states.includes("disconnected"), `while the launcher was away the page did not say so: ${states.join(", ")}`);

    // Opened again from the new line; the old tab is back with it.
    const next = await waitForFile(join(signals, "entry"));
    const fresh = await context.newPage();
    await fresh.goto(next);
    await fresh.getByRole("heading", { name: "Главная" }).waitFor({ timeout: STEP_TIMEOUT });
    await banner.waitFor({ state: "detached", timeout: 30_000 });
    await page.getByRole("link", { name: "Установки" }).click();
    await page.getByRole("heading", { name: "Установки" }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "reconnect-back");
    await fresh.close();
  });
}
