// Play twice before the first has shown: the installation is already starting, which is no
// failure to show; the game runs with no error beside it and none is left once it ends. On the
// overview and on the Installations row, in Russian and English at both sizes, with axe. A failed
// run's error goes once the next attempt starts. FW_INSTALLATION and FW_NAME are the
// installation's id and name; the flow writes its fake-game script (FW_HOME is the launcher's
// home) and FW_RELEASE, the file that lets the game end.
import { rmSync, writeFileSync } from "node:fs";
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";
import { CRASH_SCRIPT, script } from "./play.mjs";

const LAUNCH_TIMEOUT = 60_000;

const RUSSIAN = { play: "Играть", stop: "Остановить", running: "Игра запущена", failed: "Игра аварийно завершилась (код выхода 1)." };
const ENGLISH = { play: "Play", stop: "Stop", running: "Game running", failed: "The game crashed (exit code 1)." };

/** Clicks `button` twice within one task, as a quick double click lands before the page is
 * drawn again; answers once the launcher has answered both starts. */
async function clickTwice(page, button) {
  let answered = 0;
  const both = new Promise((resolve) => {
    const count = (response) => {
      if (!/\/ipc\/start_minecraft(_with_profiler)?$/.test(response.url())) return;
      if (++answered === 2) {
        page.off("response", count);
        resolve();
      }
    };
    page.on("response", count);
  });
  await button.evaluate((element) => {
    element.click();
    element.click();
  });
  await both;
}

/** What the launcher holds of the installation's latest run, asked the way the page asks. */
function latestOutput(page, id) {
  return page.evaluate(async (installation) => {
    const response = await fetch("/ipc/get_game_output", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ installation, run: 0, from: 0 }) });
    return response.json();
  }, id);
}

export async function doublePlay() {
  const id = process.env.FW_INSTALLATION;
  const name = process.env.FW_NAME;
  const release = process.env.FW_RELEASE;
  check(id && name && release && process.env.FW_HOME, "FW_INSTALLATION, FW_NAME, FW_RELEASE and FW_HOME must be set");
  const overview = `/installations/${encodeURIComponent(id)}`;
  const runs = ["out World loaded", `await ${release}`, "exit 0"];
  await phase(await openLauncher(), async ({ page }) => {
    const panel = page.locator(".play-panel");
    const row = page.locator("li.list-item").filter({ has: page.getByRole("link", { name }) });

    /** A double Play in `where` (the play panel or the row) while the game is not running: it
     * runs, with no failure beside it while it runs or after it has ended. */
    const playTwice = async (words, where, shots) => {
      rmSync(release, { force: true });
      script(id, runs);
      const play = where === panel ? panel.getByRole("button", { name: words.play, exact: true }) : row.getByRole("button", { name: `${words.play}: ${name}` });
      await play.waitFor({ timeout: STEP_TIMEOUT });
      await clickTwice(page, play);
      await where.getByRole("button", { name: words.stop, exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });
      if (where === panel) await panel.getByText(words.running, { exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });
      const held = await latestOutput(page, id);
      check(held.error === null, `the running game has an error: ${held.error}`);
      check((await where.getByRole("alert").count()) === 0, "a failure shows beside the running game");
      await bothSizes(page, shots, "a double Play, the game running");
      writeFileSync(release, "");
      await play.waitFor({ timeout: LAUNCH_TIMEOUT });
      const ended = await latestOutput(page, id);
      check(ended.error === null, `the ended game has an error: ${ended.error}`);
      check((await where.getByRole("alert").count()) === 0, "a failure shows after the game ended");
    };

    await home(page);
    await go(page, overview);
    await playTwice(RUSSIAN, panel, "double-play-panel");
    await go(page, "/installations");
    await playTwice(RUSSIAN, row, "double-play-row");

    // A failed run's error goes as soon as the next attempt starts.
    script(id, CRASH_SCRIPT);
    await go(page, overview);
    await panel.getByRole("button", { name: RUSSIAN.play, exact: true }).click();
    await panel.getByRole("alert").getByText(RUSSIAN.failed, { exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });
    rmSync(release, { force: true });
    script(id, runs);
    await panel.getByRole("button", { name: RUSSIAN.play, exact: true }).click();
    await panel.getByRole("button", { name: RUSSIAN.stop, exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });
    await panel.getByRole("alert").waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    writeFileSync(release, "");
    await panel.getByRole("button", { name: RUSSIAN.play, exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });

    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    await go(page, overview);
    await playTwice(ENGLISH, panel, "double-play-panel-en");
    await go(page, "/installations");
    await playTwice(ENGLISH, row, "double-play-row-en");
  });
}
