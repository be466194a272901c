// The co-op screen against the launcher and a loopback co-op service: a host opens a lobby for
// an installation (its state, invitation and tunnel shown), starts the lobby's game with Play on
// the lobby's card (the fake game opens its world to the network and the tunnel connects), stops
// it and closes the lobby; the invitation copied is the launcher's link, the one form the join
// field takes. The join field takes and refuses texts as the launcher reads its links; a link
// handed to the running launcher by a second start (FW_SIGNALS: the flow writes "link", the test
// starts it) fills the field. The player joins the lobby the service holds, is told what their
// game lacks and which side has what, sees its players and the lobby's mods explained, prepares a
// new installation for the lobby's Fabric and mods (their progress followed to the end; the
// installation made is not offered to be made again), then the Fabric installation they have,
// and leaves; on an English page the lobby reads in English. The Fabric installation, hosted,
// lists its mods for the guests. The host's installation crashed once before the lobby
// (FW_HOST_SCRIPT: the fake game's script, which the flow then makes open the world): the new
// lobby's card shows no failure of that earlier run. The lobby's mods are listed with what their
// count means, and a prepared installation has Play on the guest's card. Each state at
// 1280 x 800 and 800 x 600, with axe.
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { bothSizes, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";

// What the join field makes of a text, as the launcher reads the same text as a link: the
// session id it joins, or null where the button stays off.
const INVITATIONS = [
  ["fernwick://join/ABCDEFGHIJ12", "abcdefghij12"],
  ["fernwick://join?session=abcdefghij12", "abcdefghij12"],
  ["fernwick://join/abcdefghij12/extra", "abcdefghij12"],
  ["  abcdefghij12 ", "abcdefghij12"],
  ["https://fernwick.app/join/abcdefghij12", "abcdefghij12"],
  ["fernwick://JOIN/abcdefghij12", null],
  ["fernwick://lobby/abcdefghij12", null],
  ["fernwick://join/short?session=abcdefghij12", null],
  ["fernwick://join/%61bcdefghij12", null],
  ["https://example.com/abcdefghij12", null],
  ["abc-def-ghij", null],
  ["not an invitation", null],
];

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
  const hostScript = process.env.FW_HOST_SCRIPT;
  const hostId = process.env.FW_HOST_ID;
  check(hostScript && hostId, "FW_HOST_SCRIPT and FW_HOST_ID must be set");
  await phase(await openLauncher(), async ({ page, context, url, missing }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: url });
    await home(page);
    // The host's installation crashes once before any lobby: its own overview shows the failure.
    await go(page, `/installations/${encodeURIComponent(hostId)}`);
    await page.getByRole("button", { name: "Играть" }).click();
    await page.getByRole("alert").filter({ hasText: "Ошибка игры:" }).waitFor({ timeout: 90_000 });
    writeFileSync(hostScript, "out Starting\nlan-world Остров\nwait\n");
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
    // The lobby is new: the crash of the run before it is not the lobby's news.
    const lobbyCard = page.locator(".card").filter({ has: page.getByRole("heading", { name: "Ваше лобби" }) });
    await lobbyCard.getByRole("button", { name: "Играть" }).waitFor({ timeout: STEP_TIMEOUT });
    check((await lobbyCard.getByText("Ошибка игры:").count()) === 0, "the new lobby's card shows the crash of an earlier run");
    // The invitation the host copies is the launcher's own link, as shown.
    await page.getByRole("button", { name: "Скопировать приглашение" }).click();
    await page.getByText("Приглашение скопировано").waitFor({ timeout: STEP_TIMEOUT });
    const invitation = await page.evaluate(() => navigator.clipboard.readText());
    check(invitation === "fernwick://join/lobby000001", `the host copied "${invitation}"`);
    check((await page.locator("code").innerText()).trim() === invitation, "the invitation shown is not the one copied");
    await bothSizes(page, "coop-hosting", "the co-op screen, hosting");

    // Play on the lobby's card starts the installation the lobby is for; its world, opened to
    // the network, gets the tunnel.
    await lobbyCard.getByRole("button", { name: "Играть" }).click();
    await lobbyCard.getByRole("button", { name: "Остановить" }).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByTestId("tunnel").getByText(/^подключён, игроков: 0$/).waitFor({ timeout: 60_000 });
    check((await page.getByText("Запустите игру и откройте мир для сети (LAN).").count()) === 0, "the host is asked to open a world that is open");
    await bothSizes(page, "coop-hosting-playing", "the co-op screen, the host playing");
    await lobbyCard.getByRole("button", { name: "Остановить" }).click();
    await lobbyCard.getByRole("button", { name: "Играть" }).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Закрыть лобби" }).click();
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Из буфера обмена" }).click();
    await page.waitForFunction((text) => document.querySelector("input[placeholder='Ссылка или код лобби']")?.value === text, invitation, { timeout: STEP_TIMEOUT });
    check(await page.getByRole("button", { name: "Присоединиться", exact: true }).isEnabled(), `the host's invitation "${invitation}" is not taken by the join field`);

    // Joining: the field takes what the launcher takes as a link, and refuses the rest before
    // anything is asked.
    const field = page.getByLabel("Приглашение");
    const joinButton = page.getByRole("button", { name: "Присоединиться", exact: true });
    for (const [text, session] of INVITATIONS) {
      await field.fill(text);
      check((await joinButton.isEnabled()) === (session !== null), `the join field ${session ? "refuses" : "takes"} "${text}"`);
      if (!session) await page.getByText("Это не приглашение в лобби.").first().waitFor();
    }
    // A link handed to the running launcher by a second start fills the field in the same form.
    await field.fill("");
    const signals = process.env.FW_SIGNALS;
    check(signals && existsSync(signals), "FW_SIGNALS must name a folder");
    writeFileSync(join(signals, "link"), "");
    await page.waitForFunction(() => document.querySelector("input[placeholder='Ссылка или код лобби']")?.value === "fernwick://join/abcdefghij12", null, { timeout: STEP_TIMEOUT });
    check(await joinButton.isEnabled(), "the link the launcher was handed is not taken");
    await bothSizes(page, "coop", "the co-op screen");
    await page.getByRole("button", { name: "Присоединиться", exact: true }).click();
    await page.getByRole("heading", { name: "Лобби игрока Hosty" }).waitFor({ timeout: STEP_TIMEOUT });
    const players = page.getByRole("list", { name: "Игроки лобби" });
    await players.getByText("Hosty").waitFor({ timeout: STEP_TIMEOUT });
    await players.getByText("Гость").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByTestId("tunnel").count()) === 0, "a player is shown the host's tunnel");
    await page.getByText("Ваша игра отличается от лобби: моды: в лобби — Tiny Mod, Lamp Mod, у вас — нет; загрузчик: в лобби — Fabric, у вас — Quilt").waitFor({ timeout: STEP_TIMEOUT });
    const game = (await page.locator("dl.facts dd").nth(1).innerText()).trim();
    check(game === "1.21.1 · Fabric 0.16.9", `the lobby's game reads "${game}"`);
    // The lobby's mods, and what the player does about them.
    const mods = page.locator("dl.facts dd").nth(2);
    await mods.getByText("Tiny Mod, Lamp Mod — всего модов: 2").waitFor({ timeout: STEP_TIMEOUT });
    await mods.getByText("«Подготовить» ниже скачает в выбранную установку те из них, которых в ней нет.").waitFor();
    const shown = (await page.locator("main code").innerText()).trim();
    check(shown === "fernwick://join/abcdefghij12", `a player's invitation reads "${shown}"`);
    await bothSizes(page, "coop-joined", "the co-op screen, joined");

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
    // The guest plays the lobby's world from the installation prepared for it.
    await preparation.getByRole("button", { name: "Играть" }).waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "coop-prepared", "the co-op screen, an installation prepared");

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

    // On an English page the lobby's facts are English words throughout.
    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    await go(page, "/coop");
    await page.getByRole("heading", { name: "Hosty's lobby" }).waitFor({ timeout: STEP_TIMEOUT });
    const facts = await page.locator("dl.facts").innerText();
    check(!/[а-яё]/i.test(facts), `the English lobby reads: ${facts}`);
    check(facts.includes("Tiny Mod, Lamp Mod — mods in all: 2") && facts.includes("“Prepare” below downloads the ones the chosen installation lacks."), `the English lobby's mods read: ${facts}`);
    await bothSizes(page, "coop-joined-en", "the co-op screen in English");
    await switchLanguage(page, "ru-RU", "Сохранить", "Настройки", "Сохранено");
    await go(page, "/coop");
    await page.getByRole("button", { name: "Покинуть лобби" }).click();
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "coop-left");

    // Hosting the Fabric installation, whose mods now have their source, lists them for the
    // guests with what they do about them.
    await page.getByRole("combobox").first().selectOption({ label: "Фабрика" });
    await page.getByRole("button", { name: "Открыть лобби" }).click();
    await page.getByRole("heading", { name: "Ваше лобби" }).waitFor({ timeout: STEP_TIMEOUT });
    const hostMods = page.locator("dl.facts dd").nth(2);
    // Their jars name no mod, so the share names them by their files.
    await hostMods.getByText(/^(tiny-mod-1\.0\.0, lamp-mod-2\.1|lamp-mod-2\.1, tiny-mod-1\.0\.0) — всего модов: 2$/).waitFor({ timeout: STEP_TIMEOUT });
    await hostMods.getByText(/^Гости скачают их сами, подготовив установку для лобби\./).waitFor();
    await bothSizes(page, "coop-hosting-mods", "the co-op screen, hosting with mods");
    await page.getByRole("button", { name: "Закрыть лобби" }).click();
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });

    check(missing.length === 0, `the page asked for what is not there: ${missing.join(", ")}`);
    missing.length = 0;
  });
}
