// The co-op screen against what the built launcher answers: the service check, hosting with an
// installation and the guests' policy, an invitation from the clipboard or typed, every failure
// as a sentence. Where the launcher does not answer the co-op commands yet, the screen says
// "not available in this version" and nothing else breaks.
import { accessible, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

const COOP_COMMANDS = /^\/ipc\/(coop_service_online|get_lobby_state|create_lobby|join_lobby|take_pending_deep_link|get_lobby_installation_options)$/;

export async function coop() {
  await phase(await openLauncher(), async ({ page, context, url, missing }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: url });
    await home(page);
    await go(page, "/coop");
    await page.getByRole("heading", { name: "Совместная игра", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
    const answered = !missing.some((path) => COOP_COMMANDS.test(path));
    const unavailable = page.getByRole("alert").getByText("Пока недоступно в этой версии лаунчера").first();
    if (!answered) await unavailable.waitFor({ timeout: STEP_TIMEOUT });

    // Hosting: the installation and the guests' policy.
    await page.getByRole("combobox").first().selectOption({ label: "Сервер" });
    await page.getByRole("switch", { name: "Гости могут играть со своими установками" }).check();

    // An invitation: a text that is none is refused before anything is asked; one from the
    // clipboard is taken as it is.
    const field = page.getByLabel("Приглашение");
    await field.fill("not an invitation");
    await page.getByText("Это не приглашение в лобби.").first().waitFor();
    check(await page.getByRole("button", { name: "Присоединиться", exact: true }).isDisabled(), "a text that is no invitation can be sent");
    await page.evaluate(() => navigator.clipboard.writeText("fernwick://join/AbCdEf123456"));
    await page.getByRole("button", { name: "Из буфера обмена" }).click();
    await page.waitForFunction(() => document.querySelector("input[placeholder^='fernwick://join']")?.value === "fernwick://join/AbCdEf123456", null, { timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Присоединиться", exact: true }).click();
    if (!answered) await page.getByRole("alert").filter({ hasText: "Пока недоступно" }).nth(1).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "coop");
    await accessible(page, "the co-op screen");
    const unexpected = missing.filter((path) => !COOP_COMMANDS.test(path));
    check(unexpected.length === 0, `the page asked for what is not there: ${unexpected.join(", ")}`);
    // The page's own 404s for commands not built yet are not failures of this flow.
    missing.length = 0;
  });
}
