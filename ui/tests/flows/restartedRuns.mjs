// A failure the player closed stands for that one run of that one launcher. The tab stays open
// while the launcher restarts, and a restarted launcher numbers its runs from 1 again: its first
// failed run, played from the overview and from the Installations row, is said all the same, in
// Russian and English at both sizes, with axe; one closed under the new launcher stays closed
// after a reload. FW_SIGNALS is a folder shared with the test: the flow writes "restart" there,
// the test restarts the launcher and writes its secret to "secret". FW_PANEL is the id of an
// installation whose game crashes, played from its overview; FW_ROW_NAME the name of another,
// played from its row.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";
import { waitForFile } from "./reconnect.mjs";

const FAILED = "Игра аварийно завершилась (код выхода 1).";
const FAILED_EN = "The game crashed (exit code 1).";
const LAUNCH_TIMEOUT = 60_000;

export async function restartedRuns() {
  const signals = process.env.FW_SIGNALS;
  const panelId = process.env.FW_PANEL;
  const rowName = process.env.FW_ROW_NAME;
  check(signals && panelId && rowName, "FW_SIGNALS, FW_PANEL and FW_ROW_NAME must be set");
  const overview = `/installations/${encodeURIComponent(panelId)}`;
  await phase(await openLauncher(), async ({ page, url }) => {
    const panelNotice = page.locator(".play-panel").getByRole("alert");
    const row = page.locator("li.list-item").filter({ has: page.getByRole("link", { name: rowName }) });
    const rowNotice = row.getByRole("alert");
    const playOnThePanel = async (play, sentence) => {
      await go(page, overview);
      await page.getByRole("button", { name: play, exact: true }).click();
      await panelNotice.getByText(sentence, { exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });
    };
    const playOnTheRow = async (play, sentence) => {
      await go(page, "/installations");
      await row.getByRole("button", { name: `${play}: ${rowName}` }).click();
      await rowNotice.getByText(sentence, { exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });
    };
    const close = async (notice, label) => {
      await notice.getByRole("button", { name: label }).click();
      await notice.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    };

    // Under the first launcher: each failure said, then closed by the player.
    await home(page);
    await playOnThePanel("Играть", FAILED);
    await close(panelNotice, "Закрыть");
    await playOnTheRow("Играть", FAILED);
    await close(rowNotice, "Закрыть");

    // The launcher restarts under the open tab, which is opened again in place.
    writeFileSync(join(signals, "restart"), "now");
    const secret = await waitForFile(join(signals, "secret"));
    await page.goto(`${url}/auth?token=${secret}`);
    await home(page);

    // The new launcher's first runs fail: said, though the old launcher's runs of the same
    // numbers were closed.
    await playOnThePanel("Играть", FAILED);
    await bothSizes(page, "restarted-panel-failure", "a failure after a restart, on the overview");
    await playOnTheRow("Играть", FAILED);
    await bothSizes(page, "restarted-row-failure", "a failure after a restart, on the Installations row");

    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    await go(page, overview);
    await panelNotice.getByText(FAILED_EN, { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "restarted-panel-failure-en", "a failure after a restart, on the overview, in English");
    await go(page, "/installations");
    await rowNotice.getByText(FAILED_EN, { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "restarted-row-failure-en", "a failure after a restart, on the Installations row, in English");

    // Closed under this launcher, a failure stays closed after a reload.
    await go(page, overview);
    await close(panelNotice, "Close");
    // The overview has read the run once its answer is in and drawn.
    const read = page.waitForResponse((response) => response.url().endsWith("/ipc/get_game_output"));
    await page.reload();
    await read;
    await page.getByRole("button", { name: "Play", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await page.evaluate(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
    check((await panelNotice.count()) === 0, "a failure closed under this launcher came back after a reload");
  });
}
