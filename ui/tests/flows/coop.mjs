// The co-op screen against the launcher and a loopback co-op service: a host opens a lobby for
// an installation (its state, invitation and tunnel shown) and closes it; a player joins the
// lobby the service holds from an invitation (a text that is none refused first, then one from
// the clipboard), sees its players and leaves. Preparing an installation for a joined lobby is
// not part of this flow: its commands may not be answered by this build.
import { accessible, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

const PREPARATION_COMMANDS = /^\/ipc\/(get_lobby_installation_options|prepare_lobby_installation)$/;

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
    await shot(page, "coop-hosting");
    await accessible(page, "the co-op screen, hosting");
    await page.getByRole("button", { name: "Закрыть лобби" }).click();
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });

    // Joining: a text that is no invitation is refused before anything is asked; one from the
    // clipboard is taken as it is and joins the lobby the service holds.
    const field = page.getByLabel("Приглашение");
    await field.fill("not an invitation");
    await page.getByText("Это не приглашение в лобби.").first().waitFor();
    check(await page.getByRole("button", { name: "Присоединиться", exact: true }).isDisabled(), "a text that is no invitation can be sent");
    await page.evaluate(() => navigator.clipboard.writeText("fernwick://join/abcdefghij12"));
    await page.getByRole("button", { name: "Из буфера обмена" }).click();
    await page.waitForFunction(() => document.querySelector("input[placeholder^='fernwick://join']")?.value === "fernwick://join/abcdefghij12", null, { timeout: STEP_TIMEOUT });
    await shot(page, "coop");
    await accessible(page, "the co-op screen");
    await page.getByRole("button", { name: "Присоединиться", exact: true }).click();
    await page.getByRole("heading", { name: "Лобби игрока Hosty" }).waitFor({ timeout: STEP_TIMEOUT });
    const players = page.getByRole("list", { name: "Игроки лобби" });
    await players.getByText("Hosty").waitFor({ timeout: STEP_TIMEOUT });
    await players.getByText("Гость").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByTestId("tunnel").count()) === 0, "a player is shown the host's tunnel");
    await shot(page, "coop-joined");
    await accessible(page, "the co-op screen, joined");
    await page.getByRole("button", { name: "Покинуть лобби" }).click();
    await hostCard.waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "coop-left");

    const unexpected = missing.filter((path) => !PREPARATION_COMMANDS.test(path));
    check(unexpected.length === 0, `the page asked for what is not there: ${unexpected.join(", ")}`);
    missing.length = 0;
  });
}
