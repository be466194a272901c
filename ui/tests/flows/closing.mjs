// Closing the launcher's window while a game runs, as a player would with the title bar's close
// button: the question comes (Cancel keeps both running); confirmed, the window closes. The
// shell's window operations are played by the flow, as the launcher's own window offers them:
// its close is SIGTERM to the launcher (FW_PID), the road a destroyed main window takes. The test
// then checks that the fake game saved on SIGTERM before it ended. FW_ID is the installation.
import { accessible, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

const WINDOW_OPERATIONS = ["window|minimize", "window|maximize", "window|unmaximize", "window|is_maximized", "window|close", "window|start_dragging"];

export async function closing() {
  const pid = Number(process.env.FW_PID);
  const id = process.env.FW_ID;
  check(pid > 0 && id, "FW_PID and FW_ID must be set");
  let closed = 0;
  const opened = await openLauncher({
    route: async (context) => {
      await context.addInitScript((operations) => (window.__FERNWICK_SHELL__ = { operations }), WINDOW_OPERATIONS);
      await context.route(/\/ipc\/plugin(%3A|:)window(%7C|\|)is_maximized$/, (request) => request.fulfill({ status: 200, contentType: "application/json", body: "false" }));
      await context.route(/\/ipc\/plugin(%3A|:)window(%7C|\|)close$/, async (request) => {
        closed += 1;
        await request.fulfill({ status: 200, contentType: "application/json", body: "null" });
        process.kill(pid, "SIGTERM");
      });
    },
  });
  await phase(opened, async ({ page }) => {
    await home(page);
    await go(page, `/installations/${encodeURIComponent(id)}`);
    await page.getByRole("button", { name: "Играть" }).click();
    await page.getByTestId("game-output").filter({ hasText: "World loaded" }).waitFor({ timeout: 90_000 });
    await page.getByRole("button", { name: "Остановить" }).waitFor({ timeout: STEP_TIMEOUT });

    const close = page.getByRole("button", { name: "Закрыть", exact: true });
    await close.click();
    const question = page.getByRole("alertdialog", { name: "Игра ещё запущена" });
    await question.waitFor({ timeout: STEP_TIMEOUT });
    await question.getByText("Игре скажут сохраниться и закрыться", { exact: false }).waitFor();
    for (const [width, height] of [
      [1280, 800],
      [800, 600],
    ]) {
      await page.setViewportSize({ width, height });
      await shot(page, `close-while-playing-${width}`);
      await accessible(page, `the question before closing at ${width} x ${height}`);
    }
    // Cancel keeps the launcher and the game.
    await question.getByRole("button", { name: "Отмена" }).click();
    await question.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    check(closed === 0, "the window closed without the player's word");
    await page.getByRole("button", { name: "Остановить" }).waitFor({ timeout: STEP_TIMEOUT });

    await close.click();
    await question.getByRole("button", { name: "Закрыть вместе с игрой" }).click();
    const until = Date.now() + STEP_TIMEOUT;
    while (closed === 0 && Date.now() < until) await page.waitForTimeout(50);
    check(closed === 1, "the confirmed question did not close the window");
  });
}
