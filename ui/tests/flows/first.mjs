// A new user's first visit: an installation with a mod loader made in the dialog (search and
// filters of the version list), copied and removed (the question names the worlds), its screens
// and tabs (arrow keys, unsaved edits kept until the user decides), offline accounts (a random
// name for an empty one, a warning for a name the game refuses, a question before removal, a
// rename left with Cancel or Escape), the Microsoft sign-in, every settings section and the
// language; every screen passes axe, and the page asks the launcher for nothing that is not there.
import { accessible, bothSizes, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";

/** The focused element stays inside `dialog` for `presses` presses of Tab and of Shift+Tab. */
async function focusStaysIn(page, dialog, presses = 25) {
  for (const key of ["Tab", "Shift+Tab"]) {
    for (let i = 0; i < presses; i++) {
      await page.keyboard.press(key);
      const inside = await dialog.evaluate((box) => box.contains(document.activeElement));
      check(inside, `${key} left the dialog after ${i + 1} presses`);
    }
  }
}

async function installations(page) {
  await page.getByRole("link", { name: "Установки" }).click();
  await page.getByRole("heading", { name: "Установки" }).waitFor();
  await page.getByRole("button", { name: "Новая установка" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.waitFor();
  check(await dialog.evaluate((box) => box.contains(document.activeElement)), "the new dialog does not hold the focus");
  await dialog.getByLabel("Название").fill("Выживание");
  const versions = dialog.locator("select[name=version]");
  await versions.locator("option", { hasText: "1.21.1" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  // Snapshots are off by default (the setting "show snapshots" is off); the filter brings them.
  check((await versions.locator("option").allTextContents()).every((text) => !text.startsWith("24w14a")), "a snapshot is listed with the snapshots filter off");
  await dialog.getByLabel("Снапшоты").check();
  await versions.locator("option", { hasText: /^24w14a/ }).waitFor({ state: "attached" });
  await dialog.getByLabel("Поиск версии").fill("1.20");
  const found = await versions.locator("option").allTextContents();
  check(found.length > 0 && found.every((text) => text.includes("1.20") || text.startsWith("1.21.1")), `the search 1.20 lists ${found.join(", ")}`);
  await dialog.getByLabel("Поиск версии").fill("");
  await versions.selectOption("1.21.1");
  // A loader and its version from the loader's own list for 1.21.1.
  await dialog.getByRole("radio", { name: "Fabric", exact: true }).check();
  const loaderVersion = dialog.locator("select[name=loader_version]");
  await loaderVersion.locator("option", { hasText: "0.16.9" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  check((await loaderVersion.inputValue()) === "0.16.9", `the Fabric version offered first: ${await loaderVersion.inputValue()}`);
  await dialog.getByRole("radio", { name: "Сундук", exact: true }).click();
  await focusStaysIn(page, dialog);
  await shot(page, "installations-add");
  await accessible(page, "the new installation dialog");
  await dialog.getByRole("button", { name: "Создать" }).click();
  const created = page.getByRole("link", { name: /Выживание/ });
  await created.waitFor({ timeout: STEP_TIMEOUT });
  await created.getByText("Версия 1.21.1 · Fabric").waitFor();
  // Its built-in icon is drawn as its picture.
  await page.locator(".list-item", { has: page.getByText("Выживание", { exact: true }) }).locator("svg[data-picture='icon.chest']").waitFor({ timeout: STEP_TIMEOUT });
  await shot(page, "installations");
  await accessible(page, "the installations");

  // Copy it, then remove the copy: the question says that its worlds go too.
  const row = page.locator(".list-item", { has: page.getByText("Выживание", { exact: true }) });
  await row.getByRole("button", { name: "Копировать" }).click();
  await page.getByText("Выживание (копия)", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  const copyRow = page.locator(".list-item", { has: page.getByText("Выживание (копия)", { exact: true }) });
  await copyRow.getByRole("button", { name: "Убрать" }).click();
  const question = page.getByRole("alertdialog");
  await question.getByText(/все её миры будут удалены/).waitFor();
  await shot(page, "installations-remove-question");
  await question.getByRole("button", { name: "Убрать" }).click();
  await page.getByText("Выживание (копия)", { exact: true }).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  return created;
}

async function installationScreens(page, created) {
  await created.click();
  await page.getByRole("heading", { name: "Выживание" }).waitFor();
  await page.getByRole("button", { name: "Играть" }).waitFor();
  await page.getByText("Fabric 0.16.9").first().waitFor();
  await shot(page, "installation-home");
  await accessible(page, "the installation overview");
  for (const [tab, name] of [["Настройки", "installation-settings"], ["Моды", "installation-mods"], ["Ресурспаки", "installation-resourcepacks"], ["Шейдеры", "installation-shaders"]]) {
    await page.getByRole("tab", { name: tab }).click();
    await settled(page);
    await shot(page, name);
    await accessible(page, name);
  }
  // The tabs move with the arrow keys: one tab stop, the next tab focused and shown.
  await page.getByRole("tab", { name: "Шейдеры" }).focus();
  await page.keyboard.press("ArrowLeft");
  await page.getByRole("tab", { name: "Ресурспаки", selected: true }).waitFor({ timeout: STEP_TIMEOUT });
  check((await page.evaluate(() => document.activeElement?.textContent)) === "Ресурспаки", "ArrowLeft did not move the focus to the tab before");
  await page.keyboard.press("End");
  await page.getByRole("tab", { name: "Добавить", selected: true }).waitFor();
  await page.keyboard.press("ArrowRight");
  await page.getByRole("tab", { name: "Обзор", selected: true }).waitFor();

  // The game version and the loader change in the installation's settings.
  await page.getByRole("tab", { name: "Настройки" }).click();
  const form = page.locator("main form");
  await form.locator("select[name=version] option", { hasText: "1.20.1" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  await form.locator("select[name=version]").selectOption("1.20.1");
  await form.getByRole("radio", { name: "Forge", exact: true }).check();
  await form.locator("select[name=loader_version] option").first().waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  const forge = await form.locator("select[name=loader_version]").inputValue();
  check(forge.length > 0, "no Forge version was offered for 1.20.1");
  // Unsaved edits are not dropped by another tab: the question keeps them until the user leaves.
  await page.getByRole("tab", { name: "Моды" }).click();
  const leave = page.getByRole("alertdialog", { name: "Уйти без сохранения?" });
  await leave.waitFor({ timeout: STEP_TIMEOUT });
  await shot(page, "installation-settings-unsaved");
  await leave.getByRole("button", { name: "Отмена" }).click();
  check((await form.locator("select[name=version]").inputValue()) === "1.20.1", "the unsaved game version was dropped");
  await form.getByRole("button", { name: "Сохранить" }).click();
  await form.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });
  await page.locator(".page-head").getByText(`Версия 1.20.1 · Forge ${forge}`).waitFor({ timeout: STEP_TIMEOUT });
  // A rename is left with Escape in the name, or with Cancel, which drops every unsaved edit:
  // another tab then asks nothing.
  const name = form.getByLabel("Название");
  await name.fill("Выживание на время");
  await name.press("Escape");
  check((await name.inputValue()) === "Выживание", `Escape left the name ${await name.inputValue()}`);
  await form.getByText("Есть несохранённые изменения").waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  await name.fill("Выживание на время");
  await form.getByLabel("Описание").fill("Не сохранять");
  await shot(page, "installation-settings-rename");
  await accessible(page, "an installation being renamed");
  await page.setViewportSize({ width: 800, height: 600 });
  await form.getByRole("button", { name: "Отмена" }).scrollIntoViewIfNeeded();
  await shot(page, "installation-settings-rename-800");
  await accessible(page, "an installation being renamed at 800 x 600");
  await page.setViewportSize({ width: 1280, height: 800 });
  await form.getByRole("button", { name: "Отмена" }).click();
  check((await name.inputValue()) === "Выживание", `Cancel left the name ${await name.inputValue()}`);
  check((await form.getByLabel("Описание").inputValue()) === "", "Cancel left the description typed");
  await form.getByRole("button", { name: "Отмена" }).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  await page.getByRole("tab", { name: "Ресурспаки" }).click();
  await page.getByRole("tab", { name: "Ресурспаки", selected: true }).waitFor({ timeout: STEP_TIMEOUT });
  check((await leave.count()) === 0, "leaving after Cancel asked about unsaved edits");
  await page.getByRole("tab", { name: "Настройки" }).click();
  await name.fill("Выживание на время");
  await page.getByRole("tab", { name: "Моды" }).click();
  await leave.getByRole("button", { name: "Уйти" }).click();
  await page.getByRole("tab", { name: "Моды", selected: true }).waitFor();
  await page.getByRole("heading", { name: "Выживание", exact: true }).waitFor();
}

async function accounts(page) {
  await page.getByRole("link", { name: "Аккаунты" }).click();
  await page.getByRole("heading", { name: "Аккаунты" }).waitFor();
  const nickname = page.getByLabel("Ник");
  await nickname.fill("Steve_Test");
  await page.getByRole("button", { name: "Добавить", exact: true }).click();
  await page.getByText("Steve_Test", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  // The field empties once the add is answered, which may come after the list shows the name.
  await page
    .waitForFunction(() => document.querySelector("input[name=nickname]")?.value === "", null, { timeout: STEP_TIMEOUT })
    .catch(() => check(false, "the added name stays in the field"));
  await shot(page, "accounts");
  await accessible(page, "the accounts");
  // A name that is taken is refused with the reason, and stays typed to be changed.
  await nickname.fill("Steve_Test");
  await page.getByRole("button", { name: "Добавить", exact: true }).click();
  await page.getByRole("alert").getByText("Аккаунт с таким именем уже существует").waitFor({ timeout: STEP_TIMEOUT });
  check((await nickname.inputValue()) === "Steve_Test", "the refused name was not kept");
  // A name the game cannot use is stored only after a warning.
  await nickname.fill("Стив!");
  await page.getByText("Игра примет только 3–16 латинских букв, цифр и «_»").waitFor();
  await page.getByRole("button", { name: "Добавить", exact: true }).click();
  const warning = page.getByRole("alertdialog", { name: "Игра не примет это имя" });
  await warning.waitFor({ timeout: STEP_TIMEOUT });
  await shot(page, "accounts-name-warning");
  await warning.getByRole("button", { name: "Отмена" }).click();
  check((await page.getByText("Стив!", { exact: true }).count()) === 0, "a refused name was stored without the user's word");
  // An empty name gets a generated one, as the hint promises (the launcher made one such
  // account at its first start already).
  const titles = () => page.locator(".list-title").allTextContents();
  const before = await titles();
  await nickname.fill("");
  await page.getByRole("button", { name: "Добавить", exact: true }).click();
  await page.waitForFunction((count) => document.querySelectorAll(".list-title").length > count, before.length, { timeout: STEP_TIMEOUT });
  const added = (await titles()).filter((title) => !before.includes(title));
  check(added.length === 1 && /^Fernling_[0-9A-F]{6}$/.test(added[0]), `the account added without a name: ${JSON.stringify(added)}`);
  const generated = page.locator(".list-title", { hasText: added[0] });
  // Removing asks first.
  const generatedRow = page.locator(".list-item", { has: generated });
  await generatedRow.getByRole("button", { name: "Убрать" }).click();
  const removal = page.getByRole("alertdialog", { name: "Убрать аккаунт?" });
  await removal.waitFor();
  await shot(page, "accounts-remove-question");
  await removal.getByRole("button", { name: "Отмена" }).click();
  await generated.waitFor();
  await generatedRow.getByRole("button", { name: "Убрать" }).click();
  await removal.getByRole("button", { name: "Убрать" }).click();
  await generated.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  // A rename is left with Cancel or with Escape: the name stays and the focus is back on Rename.
  const steveRow = page.locator(".list-item", { has: page.getByText("Steve_Test", { exact: true }) });
  const renameField = page.locator(".list-item input[aria-label='Ник']");
  for (const leave of ["Отмена", "Escape"]) {
    await steveRow.getByRole("button", { name: "Переименовать" }).click();
    await renameField.fill("Alex_Test");
    if (leave === "Escape") {
      await renameField.press("Escape");
    } else {
      await shot(page, "accounts-rename");
      await accessible(page, "an account being renamed");
      await page.setViewportSize({ width: 800, height: 600 });
      await shot(page, "accounts-rename-800");
      await accessible(page, "an account being renamed at 800 x 600");
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.locator(".list-item").getByRole("button", { name: "Отмена" }).click();
    }
    await renameField.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    await steveRow.getByRole("button", { name: "Переименовать" }).and(page.locator(":focus")).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByText("Alex_Test", { exact: true }).count()) === 0, `the rename left with ${leave} was saved`);
  }

  // Without the shell's opener the sign-in page opens in a new tab, and its address stays at hand.
  const [signInTab] = await Promise.all([page.context().waitForEvent("page"), page.getByRole("button", { name: "Войти через Microsoft" }).click()]);
  const signInLink = page.getByRole("link", { name: /Откройте страницу входа/ });
  await signInLink.waitFor({ timeout: STEP_TIMEOUT });
  const signInUrl = await signInLink.getAttribute("href");
  check(signInUrl?.startsWith("https://login.live.com/"), `the sign-in address: ${signInUrl}`);
  await signInTab.waitForLoadState();
  check(signInTab.url() === signInUrl, `the tab opened ${signInTab.url()}, not ${signInUrl}`);
  await shot(page, "accounts-microsoft");
  await signInTab.close();
}

async function settings(page) {
  await page.getByRole("link", { name: "Настройки" }).click();
  await page.getByRole("heading", { name: "Настройки", exact: true }).waitFor();
  await shot(page, "settings-general");
  await accessible(page, "settings-general");
  for (const [tab, name] of [["Оформление", "settings-appearance"], ["Java", "settings-java"], ["Игра", "settings-game"], ["Данные", "settings-data"], ["Сеть", "settings-network"]]) {
    await page.getByRole("tab", { name: tab }).click();
    await settled(page);
    await shot(page, name);
    await accessible(page, name);
  }
  // The record's switches a player expects: Discord status and analytics on by default, the
  // console's three switches off.
  await page.getByRole("tab", { name: "Основные" }).click();
  const general = (name) => page.getByRole("switch", { name, exact: true });
  check(await general("Показывать статус в Discord").isChecked(), "the Discord status is off by default");
  check(await general("Отправлять анонимную статистику использования").isChecked(), "usage analytics are off by default");
  for (const name of ["Открывать консоль при запуске игры", "Открывать консоль, если игра аварийно завершилась", "Закрывать консоль, когда игра закрыта"])
    check(!(await general(name).isChecked()), `"${name}" is on by default`);
  await general("Отправлять анонимную статистику использования").uncheck();
  await general("Открывать консоль при запуске игры").check();
  await page.getByRole("button", { name: "Сохранить" }).click();
  await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });
  await page.setViewportSize({ width: 800, height: 600 });
  await shot(page, "settings-general-800");
  await accessible(page, "settings-general at 800 x 600");
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.getByRole("tab", { name: "Сеть" }).click();
  const parallel = page.locator("input[name=parallel_downloads]");
  await parallel.fill("5");
  await page.getByRole("button", { name: "Сохранить" }).click();
  await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });

  // "Show snapshots" is the default of the dialog's snapshots filter.
  await page.getByRole("tab", { name: "Игра" }).click();
  await page.getByRole("switch", { name: "Показывать снапшоты" }).check();
  await page.getByRole("button", { name: "Сохранить" }).click();
  await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });
  await go(page, "/installations");
  await page.getByRole("button", { name: "Новая установка" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.locator("select[name=version] option", { hasText: /^24w14a/ }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  check(await dialog.getByLabel("Снапшоты").isChecked(), "the snapshots filter does not follow the setting");
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });

  // Another language is loaded and shown as soon as it is chosen, before it is saved; leaving
  // without saving, the page speaks the saved language again and nothing was saved.
  await go(page, "/settings");
  await page.locator("select[name=language]").selectOption("en-US");
  await page.getByRole("heading", { name: "Settings", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("button", { name: "Save" }).waitFor({ timeout: STEP_TIMEOUT });
  check((await page.getByText("Saved", { exact: true }).count()) === 0, "the language was saved before «Save»");
  await bothSizes(page, "settings-general-en-chosen", "the settings in a language chosen, not saved");
  await page.getByRole("navigation").first().getByRole("link", { name: "Home" }).click();
  const question = page.getByRole("alertdialog", { name: "Leave without saving?" });
  await question.waitFor({ timeout: STEP_TIMEOUT });
  await shot(page, "settings-general-en-leave");
  await question.getByRole("button", { name: "Leave" }).click();
  await page.getByRole("heading", { name: "Главная", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
  await go(page, "/settings");
  await page.getByRole("heading", { name: "Настройки", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  check((await page.locator("select[name=language]").inputValue()) === "ru-RU", "leaving without saving kept the chosen language");
  // Saved with the section's other settings, it stays on every screen.
  await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
  await shot(page, "settings-general-en");
  await go(page, "/");
  await page.getByRole("heading", { name: "Home", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
  await switchLanguage(page, "ru-RU", "Сохранить", "Настройки", "Сохранено");
}

export async function first() {
  await phase(await openLauncher(), async ({ page, missing }) => {
    // The start screen ends and the home screen shows, in Russian by default.
    await home(page);
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "home");
    await accessible(page, "home");
    // Shown in a browser tab, the shell has no window operations: the title bar offers none.
    await page.locator(".titlebar[data-window-controls=false]").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.locator(".titlebar button").count()) === 0, "the title bar shows window buttons that do nothing");
    check((await page.locator("link[rel=icon]").count()) === 1, "the page has no icon");

    const created = await installations(page);
    await installationScreens(page, created);
    await accounts(page);
    await settings(page);

    // Unknown routes show the 404 heading, also below the settings; the keyboard reaches the navigation.
    for (const route of ["/no/such/route", "/settings/no-such-section"]) {
      await go(page, route);
      await page.getByRole("heading", { name: "404" }).waitFor();
    }
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => document.activeElement?.tagName);
    check(focused === "BUTTON" || focused === "A", `Tab reaches a control (got ${focused})`);
    check(missing.length === 0, `the page asked for what the launcher does not have: ${[...new Set(missing)].join(", ")}`);
  });
  await consoleWindow();
}

async function consoleWindow() {
  await phase(await openLauncher({ path: "/console.html?name=%D0%92%D1%8B%D0%B6%D0%B8%D0%B2%D0%B0%D0%BD%D0%B8%D0%B5&id=survival" }), async ({ page, context, url }) => {
    await page.getByRole("button", { name: "Опубликовать лог…" }).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.title()) === "Консоль Выживание", `console title: ${await page.title()}`);
    check((await page.locator("[data-installation]").getAttribute("data-installation")) === "survival", "console reads its id");
    await shot(page, "console");
    await accessible(page, "the console window");
    // Without the shell's clipboard the browser's takes the text (the view is empty: so is the text).
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: url });
    await page.evaluate(() => navigator.clipboard.writeText("stale"));
    await page.getByRole("button", { name: "Копировать" }).click();
    await page.getByRole("status").getByText("Скопировано").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.evaluate(() => navigator.clipboard.readText())) === "", "the copy did not reach the clipboard");
  });
}

export async function restart() {
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await go(page, "/settings/network");
    const value = await page.locator("input[name=parallel_downloads]").inputValue({ timeout: STEP_TIMEOUT });
    check(value === "5", `parallel downloads after the restart: ${value}`);
    await go(page, "/settings");
    const analytics = page.getByRole("switch", { name: "Отправлять анонимную статистику использования" });
    await analytics.waitFor({ timeout: STEP_TIMEOUT });
    check(!(await analytics.isChecked()), "usage analytics are on again after the restart");
    check(await page.getByRole("switch", { name: "Открывать консоль при запуске игры" }).isChecked(), "the console switch was not kept");
    await go(page, "/accounts");
    await page.getByText("Steve_Test", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  });
}
