// The launcher closing after the game, as its setting asks: the choice reads as what it does
// (hide now, close when the game ends); the game is played from its installation (FW_ID) and
// goes on until the flow writes FW_RELEASE, when the fake game exits and the launcher ends; the
// tab left open says that the launcher closed as asked and how to open it again, instead of
// screens the launcher no longer answers. The test checks that the launcher ended with 0.
import { writeFileSync } from "node:fs";
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT, visibleText } from "../browser.mjs";

export async function closeAfterGame() {
  const id = process.env.FW_ID;
  const release = process.env.FW_RELEASE;
  check(id && release, "FW_ID and FW_RELEASE must be set");
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await go(page, "/settings");
    const choice = page.getByLabel("После запуска игры");
    await choice.waitFor({ timeout: STEP_TIMEOUT });
    const offered = (await choice.locator("option").allInnerTexts()).map((text) => text.trim());
    check(
      JSON.stringify(offered) === JSON.stringify(["Оставить лаунчер открытым", "Скрыть лаунчер на время игры", "Скрыть лаунчер, а после игры закрыть"]),
      `the choices after the launch read: ${offered.join(" | ")}`,
    );
    await choice.selectOption("close");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "settings-close-after-game", "the settings, closing after the game");

    await go(page, `/installations/${encodeURIComponent(id)}`);
    await page.getByRole("button", { name: "Играть" }).click();
    await page.getByTestId("game-output").filter({ hasText: "World loaded" }).waitFor({ timeout: 90_000 });
    await page.getByRole("button", { name: "Остановить" }).waitFor({ timeout: STEP_TIMEOUT });
    // The launcher may answer the page's last reads before it goes, and they then say that no
    // game runs: here they always do.
    await page.route(/\/ipc\/get_running_games$/, (route) => route.fulfill({ status: 200, contentType: "application/json", body: "[]" }));
    writeFileSync(release, "");

    const closed = page.getByTestId("closed-after-game");
    await closed.getByRole("heading", { name: "Лаунчер закрылся после игры", level: 1 }).waitFor({ timeout: 60_000 });
    await closed.getByText("закрыть его, когда игра завершится", { exact: false }).waitFor();
    await closed.getByText("Чтобы открыть его снова, запустите Fernwick ещё раз", { exact: false }).waitFor();
    const shown = await visibleText(page);
    check(!shown.includes("Установка не найдена"), `the tab says the installation is gone: ${shown}`);
    check(!shown.includes("Нет связи с лаунчером"), `the tab says the launcher was lost: ${shown}`);
    // Another screen says the same: the launcher is gone, none of its screens can be shown.
    await go(page, "/installations");
    await closed.waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "closed-after-game", "the tab after the launcher closed after the game");
  });
}
