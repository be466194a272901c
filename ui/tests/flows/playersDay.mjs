// A player's day, walked in one go at 1280 x 800: a modpack installed from its versions, worlds
// made before its update (one of them a link to a folder outside the installation, FW_OUTSIDE),
// the update applied with the plan's copy of the worlds, worlds played on after it, the game
// crashing and the offer to go back accepted, worlds made after that, a game played, the
// update's snapshot restored from the Snapshots card, a Prism instance imported and the pack
// played again. The test checks every world by file afterwards; the flow checks that the page
// names the worlds that go back and that each step lands.
import { symlinkSync } from "node:fs";
import { join } from "node:path";
import { accessible, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT } from "../browser.mjs";
import { CRASH_SCRIPT, script } from "./play.mjs";
import { installTinyPack, SOURCE_TIMEOUT, world } from "./sources.mjs";

/** A game that loads, then ends well. */
const PLAYED_SCRIPT = ["out [Render thread/INFO]: Setting user: Steve_Test", "exit 0"];

/** The question and the offer about the update's snapshot: its two worlds, in either order. */
const SNAPSHOT_WORLDS = /Вернутся миры «(Мир|Старый)» и «(Мир|Старый)» — такими, какими они были в снимке\. Остальные миры останутся как есть\./;

/** Plays the installation shown until its game ends well. */
async function playToTheEnd(page) {
  await page.getByRole("button", { name: "Играть" }).click();
  await page.getByTestId("game-output").filter({ hasText: "Setting user: Steve_Test" }).waitFor({ timeout: 90_000 });
  await page.getByRole("button", { name: "Играть" }).waitFor({ timeout: 60_000 });
  check((await page.getByText("Игра аварийно завершилась").count()) === 0, "a game that ended well is shown as crashed");
}

export async function playersDay() {
  const outside = process.env.FW_OUTSIDE;
  check(process.env.FW_HOME && outside, "FW_HOME and FW_OUTSIDE must be set");
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);

    // Morning: the pack from its versions into a new installation.
    const packId = await installTinyPack(page);
    const card = page.getByTestId("modpack-card");
    const saves = join(process.env.FW_HOME, ".fernwick", "installations", packId, "saves");

    // Worlds before the update; one is a link to a world kept outside, which no snapshot copies.
    world(packId, "Мир", "до обновления");
    world(packId, "Старый", "старый до обновления");
    symlinkSync(outside, join(saves, "Ссылка"));

    // The update with the plan's copy of the worlds.
    await card.getByLabel("Версия сборки").locator('option[value="p3"]').waitFor({ state: "attached", timeout: SOURCE_TIMEOUT });
    await card.getByLabel("Версия сборки").selectOption("p3");
    await card.getByRole("button", { name: "Что изменится" }).click();
    const plan = page.getByTestId("modpack-plan");
    await plan.getByText("gamma", { exact: false }).first().waitFor({ timeout: SOURCE_TIMEOUT });
    check(await card.getByRole("switch", { name: "Сохранить копию миров" }).isChecked(), "the plan does not copy the worlds by default");
    await plan.getByRole("button", { name: "Обновить" }).click();
    await card.getByText("Сборка обновлена").waitFor({ timeout: SOURCE_TIMEOUT });
    await card.getByText(/версия 3\.0\.0/).waitFor();

    // Played on after the update, then the game crashes; the offer names the snapshot's worlds.
    world(packId, "Мир", "после обновления");
    world(packId, "После обновления", "сделан после обновления");
    script(packId, CRASH_SCRIPT);
    await page.getByRole("button", { name: "Играть" }).click();
    const offer = page.getByRole("alertdialog", { name: "Вернуть сборку как было?" });
    await offer.getByText("Игра в «Пак» завершилась с ошибкой после обновления Tiny Pack. Версия 1.0.0 → 3.0.0.").waitFor({ timeout: 90_000 });
    await offer.getByText(SNAPSHOT_WORLDS).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "day-crash-offer");
    await offer.getByRole("button", { name: "Вернуть как было" }).click();
    await offer.waitFor({ state: "detached", timeout: SOURCE_TIMEOUT });
    await card.getByText(/версия 1\.0\.0/).waitFor({ timeout: STEP_TIMEOUT });

    // Afternoon, back on 1.0.0: a new world, the old ones played on, and a game that ends well.
    world(packId, "Замок", "сделан после отката");
    world(packId, "Мир", "после отката");
    world(packId, "Старый", "старый после отката");
    script(packId, PLAYED_SCRIPT);
    await playToTheEnd(page);
    await shot(page, "day-played");

    // The update's snapshot restored from the Snapshots card: its question names its worlds.
    const snapshots = page.getByTestId("snapshots");
    const snapshot = snapshots.locator(".list-item", { hasText: "Перед обновлением сборки · 1.0.0" }).first();
    await snapshot.waitFor({ timeout: STEP_TIMEOUT });
    await snapshot.getByRole("button", { name: "Восстановить" }).click();
    const question = page.getByRole("alertdialog");
    await question.getByText(SNAPSHOT_WORLDS).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "day-restore-question");
    await question.getByRole("button", { name: "Восстановить" }).click();
    await snapshots.getByText("Снимок восстановлен").waitFor({ timeout: SOURCE_TIMEOUT });
    await card.getByText(/версия 1\.0\.0/).waitFor({ timeout: STEP_TIMEOUT });
    await settled(page);
    await shot(page, "day-restored");
    await accessible(page, "a linked pack with its snapshot restored");

    // Evening: the Prism instance imported from the installations screen.
    await go(page, "/installations");
    await page.getByRole("button", { name: "Импорт", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Импорт установок" });
    await dialog.getByRole("button", { name: "Выбрать установки из Prism Launcher" }).click();
    await dialog.getByRole("checkbox", { name: /Tiny Forge/ }).waitFor({ timeout: STEP_TIMEOUT });
    await dialog.getByRole("button", { name: "Импортировать (1)" }).scrollIntoViewIfNeeded();
    await dialog.getByRole("button", { name: "Импортировать (1)" }).click();
    await dialog.getByTestId("import-result").getByText("Импортировано установок: 1").waitFor({ timeout: 60_000 });
    await dialog.getByRole("button", { name: "Закрыть" }).click();
    await page.getByRole("link", { name: /Tiny Forge/ }).waitFor({ timeout: STEP_TIMEOUT });

    // Played again: the pack still starts after all of it.
    await go(page, `/installations/${encodeURIComponent(packId)}`);
    await page.getByRole("heading", { name: "Пак", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
    await playToTheEnd(page);
    await shot(page, "day-played-again");
  });
}
