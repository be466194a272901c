// Home and icons through a player's first minutes: the installation the first start made is
// named once (its line says the loader, not the version again), and every line under a name
// follows that one rule (a version only where the name does not say it); play time under an hour reads in
// minutes, longer in hours (FW_PLAYED: the installations the test seeded with their minutes);
// the built-in icons are pictures with names in the page's language, a picture of the player's
// (FW_OWN_ICON, in the icons folder) is read through the bridge and named by its file, and the
// icon chosen in an installation's settings is saved. After the launcher restarted (the test
// reads the record on disk between the two phases) the icon is still shown and marked; with every
// installation removed, Home's «Создать установку» opens the dialog, and the installation it
// makes shows its icon. Home's call to make one is a button of its own size, not a bar across
// the card; an installation made from the list becomes the current one (Home offers it), and
// every row of the list has its own Play. At 1280 x 800 and 800 x 600, with axe.
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT } from "../browser.mjs";

function row(page, name) {
  return page.locator(".list-item", { has: page.getByText(name, { exact: true }) });
}

async function overview(page, name) {
  await go(page, "/installations");
  await page.getByRole("link", { name: new RegExp(name) }).click();
  await page.getByRole("heading", { name, exact: true, level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
}

export async function homeFlow() {
  const played = JSON.parse(process.env.FW_PLAYED ?? "[]");
  const ownIcon = process.env.FW_OWN_ICON;
  check(played.length && ownIcon, "FW_PLAYED and FW_OWN_ICON must be set");
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    // The first start's installation is named after its version: the version is not said twice.
    const hero = page.locator("main .hero");
    await hero.getByRole("heading", { name: "1.21.1", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await hero.getByText("Без загрузчика", { exact: true }).waitFor();
    check((await page.getByText("Версия 1.21.1").count()) === 0, "Home names the first installation's version twice");
    await bothSizes(page, "home-first-start", "Home after the first start");
    // One rule for every line under a name, however the installation was made: the version
    // unless the name says it, then the loader or that there is none.
    const lines = [
      ["1.21.1", "Без загрузчика"],
      ["Минутка", "Версия 1.21.1 · Без загрузчика"],
    ];
    await go(page, "/installations");
    for (const [name, line] of lines) {
      const shown = row(page, name).locator(".muted").first();
      await shown.waitFor({ timeout: STEP_TIMEOUT });
      check((await shown.innerText()).trim() === line, `the list's line under ${name} reads "${await shown.innerText()}", not "${line}"`);
    }
    for (const [name, line] of lines) {
      await go(page, "/installations");
      await row(page, name).getByRole("link").click();
      await page.getByRole("heading", { name, exact: true, level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
      const head = page.locator(".page-head p.muted");
      check((await head.innerText()).trim() === line, `the overview's line under ${name} reads "${await head.innerText()}", not "${line}"`);
    }
    await go(page, "/installations");

    // Play time: minutes under an hour, hours from then on.
    for (const { name, shown } of played) {
      await overview(page, name);
      const time = page.getByTestId("played-time");
      await time.waitFor({ timeout: STEP_TIMEOUT });
      check((await time.innerText()) === shown, `${name}'s play time reads ${await time.innerText()}, not ${shown}`);
    }

    // The icon is changed in the installation's settings: every built-in picture has a name.
    await overview(page, played[0].name);
    await page.getByRole("tab", { name: "Настройки" }).click();
    const picker = page.getByRole("group", { name: "Значок" });
    await picker.getByRole("radio", { name: "Сундук", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    const names = await picker.getByRole("radio").evaluateAll((choices) => choices.map((b) => b.getAttribute("aria-label")));
    check(names.length === 49, `${names.length} icon choices`);
    const byFile = names.filter((name) => !name || /\.(png|gif)$/.test(name));
    check(byFile.length === 1 && byFile[0] === ownIcon, `icon choices named by their files: ${byFile.join(", ")}`);
    const own = picker.locator(".icon-choice", { has: page.getByRole("radio", { name: ownIcon }) }).locator("img.installation-icon");
    await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await own.elementHandle(), { timeout: STEP_TIMEOUT });
    for (const name of ["Блок травы", "Железный меч", "Кирка", "Голова крипера", "Без значка"]) check(names.includes(name), `no icon named ${name}`);
    check((await picker.locator("svg[data-picture]").count()) === 47, "a built-in icon is not drawn as its picture");
    await picker.getByRole("radio", { name: "Сундук", exact: true }).click();
    check(await picker.getByRole("radio", { name: "Сундук", exact: true }).isChecked(), "the chosen icon is not marked");
    await picker.scrollIntoViewIfNeeded();
    await bothSizes(page, "installation-settings-icon", "the icon choice in an installation's settings");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await page.locator(".page-head svg[data-picture='icon.chest']").waitFor({ timeout: STEP_TIMEOUT });

    // An installation made from the list is the current one: marked there, and Home offers it.
    await go(page, "/installations");
    await page.getByRole("button", { name: "Новая установка" }).click();
    const dialog = page.getByRole("dialog", { name: "Новая установка" });
    await dialog.locator("select[name=version] option", { hasText: "1.21.1" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
    await dialog.locator("select[name=version]").selectOption("1.21.1");
    await dialog.locator("input[name=name]").fill("Новинка");
    await dialog.getByRole("button", { name: "Создать" }).click();
    await dialog.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    await page.locator(".list-item.selected", { has: page.getByText("Новинка", { exact: true }) }).waitFor({ timeout: STEP_TIMEOUT });
    // Each row plays its own installation, named for the reader of a list of them.
    for (const name of ["1.21.1", "Минутка", "Вечер", "Новинка"]) await row(page, name).getByRole("button", { name: `Играть: ${name}`, exact: true }).waitFor();
    await bothSizes(page, "installations-play-rows", "the installations, each with Play");
    await go(page, "/");
    await page.locator("main .hero").getByRole("heading", { name: "Новинка", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  });
}

/** After the launcher restarted: the icon chosen before is still the installation's, then Home without installations. */
export async function homeAfterRestartFlow() {
  const played = JSON.parse(process.env.FW_PLAYED ?? "[]");
  check(played.length, "FW_PLAYED must be set");
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await go(page, "/installations");
    await row(page, played[0].name).locator("svg[data-picture='icon.chest']").waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "installations-icons", "the installations with a built-in icon");
    await overview(page, played[0].name);
    await page.getByRole("tab", { name: "Настройки" }).click();
    const chest = page.getByRole("group", { name: "Значок" }).getByRole("radio", { name: "Сундук", exact: true });
    await chest.waitFor({ timeout: STEP_TIMEOUT });
    check(await chest.isChecked(), "the settings do not mark the icon kept over the restart");

    // Without installations, Home's button opens the new installation dialog itself.
    await go(page, "/installations");
    for (const name of ["1.21.1", "Новинка", ...played.map((p) => p.name)]) {
      await row(page, name).getByRole("button", { name: "Убрать" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Убрать" }).click();
      await row(page, name).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    }
    await go(page, "/");
    const create = page.getByRole("button", { name: "Создать установку" });
    await create.waitFor({ timeout: STEP_TIMEOUT });
    for (const size of [{ width: 1280, height: 800 }, { width: 800, height: 600 }]) {
      await page.setViewportSize(size);
      const [button, card] = await Promise.all([create.boundingBox(), page.locator("main .hero").boundingBox()]);
      check(button.width < card.width / 2, `Home's create button is ${button.width} px wide in a card of ${card.width} px at ${size.width} x ${size.height}`);
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    await bothSizes(page, "home-without-installations", "Home without installations");
    await create.click();
    const dialog = page.getByRole("dialog", { name: "Новая установка" });
    await dialog.waitFor({ timeout: STEP_TIMEOUT });
    check(new URL(page.url()).hash === "#/" || new URL(page.url()).hash === "", `the dialog left Home for ${page.url()}`);
    await dialog.locator("select[name=version] option", { hasText: "1.21.1" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
    await dialog.locator("select[name=version]").selectOption("1.21.1");
    await dialog.getByRole("radio", { name: "Блок травы", exact: true }).click();
    await bothSizes(page, "home-new-installation", "the new installation dialog opened from Home");
    await dialog.getByRole("button", { name: "Создать" }).click();
    await dialog.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    const hero = page.locator("main .hero");
    await hero.getByRole("heading", { name: "1.21.1", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await hero.locator("svg[data-picture='icon.grass_block']").waitFor();
    // The button that opened the dialog is gone: the focus lands on the new installation's link.
    await page.waitForFunction(() => document.activeElement?.closest("main .hero") !== null, null, { timeout: STEP_TIMEOUT }).catch(() => {});
    const landed = await page.evaluate(() => ({ text: document.activeElement?.textContent ?? "", inHero: Boolean(document.activeElement?.closest("main .hero")) }));
    check(landed.inHero && landed.text === "Открыть установку", `after «Создать» on Home the focus is on "${landed.text}"`);
    check((await page.getByText("Версия 1.21.1").count()) === 0, "Home names the new installation's version twice");
    await bothSizes(page, "home-made-from-home", "Home with the installation made from it");
  });
}
