// A long game log: the fake game prints 10,000 lines while the main window shows Home and the
// console window shows the log. The console gets every line, and one opened afterwards reads the
// whole backlog; Home, which shows the game's state and its error but not its output, is not
// drawn again for the lines (React's commits are
// counted through the developer-tools hook React calls on every commit).
// FW_HOME is the launcher's home, where the flow leaves the installation's fake-game script.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { check, go, home, openLauncher, phase, STEP_TIMEOUT } from "../browser.mjs";
import { create, script } from "./play.mjs";

const LINES = 10_000;
/** At most this many commits while the lines stream: a state change or two, never one per read. */
const QUIET_COMMITS = 3;

/** Counts React's commits in every page of the context, from before the page's scripts run. */
function countCommits() {
  window.__commits = 0;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => {},
    onScheduleFiberRoot: () => {},
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    onCommitFiberRoot: () => void (window.__commits += 1),
  };
}

/** Filling that makes the log larger than one read of the launcher answers (1 MiB). */
const PADDING = ` ${".".repeat(110)}`;

/** Waits for the file `proceed`, then prints the lines at about 500 a second. */
function streamScript(proceed) {
  const lines = ["out [Render thread/INFO]: Setting user: Steve_Test", `await ${proceed}`];
  for (let i = 1; i <= LINES; i++) {
    lines.push(`out [Render thread/INFO]: line ${i} of a long game log${PADDING}`);
    if (i % 10 === 0) lines.push("sleep 20");
  }
  lines.push("out [Render thread/INFO]: stream done", "wait");
  return lines;
}

export async function stream() {
  check(process.env.FW_HOME, "FW_HOME must name the launcher's home");
  await phase(await openLauncher({ route: (context) => context.addInitScript(countCommits) }), async ({ page, context, url }) => {
    await home(page);
    const id = await create(page, "Long log");
    const proceed = join(process.env.FW_HOME, `stream-go-${id}`);
    script(id, streamScript(proceed));
    // Home shows the current installation.
    const choose = page.locator(".list-item", { has: page.getByText("Long log", { exact: true }) }).getByRole("button", { name: "Выбрать" });
    // The new installation may become the current one while the list settles: its «Выбрать»
    // then goes, which is as good as the click.
    if (await choose.count()) {
      await choose.click({ timeout: 10_000 }).catch(async (error) => {
        if (await choose.count()) throw error;
      });
    }
    await go(page, "/");
    const hero = page.locator("main .hero");
    await hero.getByRole("heading", { name: "Long log" }).waitFor({ timeout: STEP_TIMEOUT });
    await hero.getByRole("button", { name: "Играть" }).click();
    await hero.locator("[data-testid=game-state][data-state=running]").waitFor({ timeout: 90_000 });
    const consolePage = await context.newPage();
    await consolePage.goto(`${url}/console.html?name=${encodeURIComponent("Long log")}&id=${encodeURIComponent(id)}`);
    const log = consolePage.getByTestId("console-log");
    await log.getByText("Setting user: Steve_Test").waitFor({ timeout: STEP_TIMEOUT });

    let reads = 0;
    page.on("request", (request) => request.url().endsWith("/ipc/get_game_output") && reads++);
    await page.evaluate(() => (window.__commits = 0));
    await consolePage.evaluate(() => (window.__commits = 0));
    writeFileSync(proceed, "");
    await log.getByText("stream done").waitFor({ timeout: 120_000 });
    const commits = await page.evaluate(() => window.__commits);
    const consoleCommits = await consolePage.evaluate(() => window.__commits);
    check(reads >= 5, `Home read the output only ${reads} times while the log streamed`);
    check(commits <= QUIET_COMMITS, `Home was drawn again ${commits} times while ${reads} reads of the game log came in`);
    check(consoleCommits > QUIET_COMMITS, `the console was not drawn while the log streamed (${consoleCommits} commits)`);
    await consolePage.close();
    // A console opened after the stream reads the backlog, a page at a time, to its end: the
    // newest 10,000 lines.
    const lateConsole = await context.newPage();
    await lateConsole.goto(`${url}/console.html?name=${encodeURIComponent("Long log")}&id=${encodeURIComponent(id)}`);
    const lateLog = lateConsole.getByTestId("console-log");
    await lateLog.getByText("stream done").waitFor({ timeout: STEP_TIMEOUT });
    check((await lateLog.getAttribute("data-lines")) === String(LINES), `the late console holds ${await lateLog.getAttribute("data-lines")} lines`);
    await lateConsole.close();
    await hero.getByRole("button", { name: "Остановить" }).click();
    await hero.getByRole("button", { name: "Играть" }).waitFor({ timeout: 60_000 });
  });
}
