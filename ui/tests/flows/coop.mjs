// The co-op screen against the launcher and a loopback co-op service: a host opens a lobby for
// an installation (its state, invitation and tunnel shown, Play at hand; the invitation copied
// is one the join field takes) and closes it; a player joins the lobby the service holds from an
// invitation (a text that is none refused first, then one from the clipboard), is told what
// their game lacks and which side has what, sees its players, prepares a new installation for
// the lobby's Fabric and mods (their progress followed to the end; the installation made is not
// offered to be made again), then the Fabric installation they have, and leaves.
import { accessible, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

// The texts the mods' progress line showed, from now on.
async function watchModsProgress(page) {
  await page.evaluate(() => {
    window.__modsProgress = [];
    const seen = () => {
      for (const label of document.querySelectorAll("label.field .field-label")) {
        const text = label.textContent ?? "";
        if (text.startsWith("Моды лобби:") && !window.__modsProgress.includes(text)) window.__modsProgress.push(text);
      }
    };
    new MutationObserver(seen).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

async function optionTexts(select) {
  return (await select.locator("option").allInnerTexts()).map((text) => text.trim());
}

export async function coop() {
  await phase(await openLauncher(), async ({ page, context, url, missing }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: url });
    await home(page);
    await go(page, "/coop");
    await page.getByRole("heading", { name: "Совместная игра", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
    const hostCard = page.getByRole("heading", { name: "Позвать друзей в свой мир" });
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByText("Сервис совместной игры сейчас недоступен.").count()) === 0, "the service is online but the screen says it is down");

    // Hosting: the installation and the guests' policy, then the lobby with its invitation and tunnel.
    await page.getByRole("combobox").first().selectOption({ label: "Сервер" });
    await page.getByRole("switch", { name: "Гости могут играть со своими установками" }).check();
    await page.getByRole("button", { name: "Открыть лобби" }).click();
    await page.getByRole("heading", { name: "Ваше лобби" }).waitFor({ timeout: STEP_TIMEOUT });
    await page.locator("code").filter({ hasText: "lobby000001" }).waitFor({ timeout: STEP_TIMEOUT });
    const tunnel = (await page.getByTestId("tunnel").innerText()).trim();
    check(tunnel.length > 0 && !tunnel.includes("coop."), `the tunnel state reads "${tunnel}"`);
    const status = (await page.locator("dl.facts dd").first().innerText()).trim();
    check(!status.includes("coop."), `the lobby's state reads "${status}"`);
    await page.getByRole("heading", { name: /^Игроки: / }).waitFor({ timeout: STEP_TIMEOUT });
    // The host starts the lobby's game from here: Play for the installation the lobby is for.
    await page.getByRole("button", { name: "Играть" }).waitFor({ timeout: STEP_TIMEOUT });
    // The invitation the host copies is what the join field takes.
    await page.getByRole("button", { name: "Скопировать приглашение" }).click();
    await page.getByText("Приглашение скопировано").waitFor({ timeout: STEP_TIMEOUT });
    const invitation = await page.evaluate(() => navigator.clipboard.readText());
    await shot(page, "coop-hosting");
    await accessible(page, "the co-op screen, hosting");
    await page.getByRole("button", { name: "Закрыть лобби" }).click();
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Из буфера обмена" }).click();
    await page.waitForFunction((text) => document.querySelector("input[placeholder='Ссылка-приглашение или код лобби']")?.value === text, invitation, { timeout: STEP_TIMEOUT });
    check(await page.getByRole("button", { name: "Присоединиться", exact: true }).isEnabled(), `the host's invitation "${invitation}" is not taken by the join field`);

    // Joining: a text that is no invitation is refused before anything is asked; one from the
    // clipboard is taken as it is and joins the lobby the service holds.
    const field = page.getByLabel("Приглашение");
    await field.fill("not an invitation");
    await page.getByText("Это не приглашение в лобби.").first().waitFor();
    check(await page.getByRole("button", { name: "Присоединиться", exact: true }).isDisabled(), "a text that is no invitation can be sent");
    await page.evaluate(() => navigator.clipboard.writeText("fernwick://join/abcdefghij12"));
    await page.getByRole("button", { name: "Из буфера обмена" }).click();
    await page.waitForFunction(() => document.querySelector("input[placeholder='Ссылка-приглашение или код лобби']")?.value === "fernwick://join/abcdefghij12", null, { timeout: STEP_TIMEOUT });
    await shot(page, "coop");
    await accessible(page, "the co-op screen");
    await page.getByRole("button", { name: "Присоединиться", exact: true }).click();
    await page.getByRole("heading", { name: "Лобби игрока Hosty" }).waitFor({ timeout: STEP_TIMEOUT });
    const players = page.getByRole("list", { name: "Игроки лобби" });
    await players.getByText("Hosty").waitFor({ timeout: STEP_TIMEOUT });
    await players.getByText("Гость").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByTestId("tunnel").count()) === 0, "a player is shown the host's tunnel");
    await page.getByText("Ваша игра отличается от лобби: моды: в лобби — Tiny Mod, Lamp Mod, у вас — нет").waitFor({ timeout: STEP_TIMEOUT });
    const game = (await page.locator("dl.facts dd").nth(1).innerText()).trim();
    check(game === "1.21.1 · Fabric 0.16.9", `the lobby's game reads "${game}"`);
    await shot(page, "coop-joined");
    await accessible(page, "the co-op screen, joined");

    // Preparing: the player has no installation with the lobby's mods; their Fabric one lacks
    // both, the vanilla one does not fit. A new installation is made and the mods come in.
    const preparation = page.locator(".card").filter({ has: page.getByRole("heading", { name: "Установка для лобби" }) });
    const choice = preparation.getByRole("combobox", { name: "Установка" });
    await choice.locator("option", { hasText: "Фабрика" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
    let options = await optionTexts(choice);
    check(
      JSON.stringify(options) === JSON.stringify(["Фабрика (не хватает модов: 2)", "Новая установка «Co-op 1.21.1 Fabric»"]),
      `the installations offered for the lobby: ${options.join(" | ")}`,
    );
    await choice.selectOption({ label: "Новая установка «Co-op 1.21.1 Fabric»" });
    await watchModsProgress(page);
    // A double click prepares once: one new installation (the test counts them).
    await preparation.getByRole("button", { name: "Подготовить" }).dblclick();
    await preparation.getByText("Моды лобби установлены").waitFor({ timeout: STEP_TIMEOUT });
    await preparation.getByText("Выбрана «Co-op 1.21.1 Fabric»: сервер лобби в её списке серверов.").waitFor({ timeout: STEP_TIMEOUT });
    // The installation just made is offered as itself, not to be made a second time.
    // (The offer to make it names it too: the wait is for the option of the installation itself.)
    await choice.locator("option", { hasText: /^Co-op 1\.21\.1 Fabric/ }).first().waitFor({ state: "attached", timeout: STEP_TIMEOUT });
    options = await optionTexts(choice);
    check(!options.some((text) => text.startsWith("Новая установка")), `a second new installation is offered: ${options.join(" | ")}`);
    const progress = await page.evaluate(() => window.__modsProgress);
    check(
      progress.some((text) => /^Моды лобби: [01] из 2 — (Tiny Mod|Lamp Mod)$/.test(text)),
      `the mods' progress read: ${progress.join(" | ") || "nothing"}`,
    );
    check((await preparation.getByText("Не установились").count()) === 0, "a mod is said to have failed");
    const prepared = await page.locator("body").innerText();
    check(!/\b(coop|lobby)\.[a-zA-Z]/.test(prepared), `the screen shows a raw key: ${prepared}`);
    await shot(page, "coop-prepared");
    await accessible(page, "the co-op screen, an installation prepared");

    // The Fabric installation they had takes the lobby's mods too; the list then offers both
    // as complete.
    await choice.selectOption({ label: "Фабрика (не хватает модов: 2)" });
    await preparation.getByRole("button", { name: "Подготовить" }).click();
    await preparation.getByText("Выбрана «Фабрика»: сервер лобби в её списке серверов.").waitFor({ timeout: STEP_TIMEOUT });
    await page.waitForFunction(
      () => [...document.querySelectorAll("option")].some((option) => option.textContent?.trim() === "Фабрика"),
      null,
      { timeout: STEP_TIMEOUT },
    );
    options = await optionTexts(choice);
    check(
      options.includes("Co-op 1.21.1 Fabric") && options.includes("Фабрика") && !options.some((text) => text.includes("не хватает")),
      `the installations offered once both have the mods: ${options.join(" | ")}`,
    );
    const failure = await page.locator(".error-sentence").allInnerTexts();
    check(failure.length === 0, `the preparation failed: ${failure.join(" | ")}`);
    await page.getByRole("button", { name: "Покинуть лобби" }).click();
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "coop-left");

    check(missing.length === 0, `the page asked for what is not there: ${missing.join(", ")}`);
    missing.length = 0;
  });
}
