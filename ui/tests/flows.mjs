// The page's flows against the built launcher (see tests/ui/page_e2e_test.cpp, which starts the
// launcher with its fakes and runs one phase of this script):
//   first    create an installation, add an offline account, change a setting, visit every screen
//   restart  the setting changed in `first` survived the launcher's restart
//   play     press Play on the fake version: progress, states, console lines, stop
//   content  decline the offer to undo a crashed update; add a mod, a resource pack and a shader
//            pack from typed paths (FW_CONTENT), toggle
//            and delete each; restore and delete the installation's snapshot; find the machine's
//            Java (FW_JAVA), refuse a path without Java and save the found one
import { check, openLauncher, shot } from "./browser.mjs";

const STEP_TIMEOUT = 15_000;

/** Follows a route of the page (the part after "#"). */
async function go(page, route) {
  await page.evaluate((target) => (window.location.hash = target), route);
}

/** Waits until the shown screen has loaded its module and its first answers. */
async function settled(page) {
  await page.locator("main .card:visible, main .empty:visible").first().waitFor({ timeout: STEP_TIMEOUT });
  await page.getByText(/Загрузка…|Поиск…/).first().waitFor({ state: "detached", timeout: STEP_TIMEOUT }).catch(() => {});
  // Fonts loaded and the last change painted, so the screenshot shows the settled screen.
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)))));
}

async function home(page) {
  await page.getByRole("navigation").waitFor({ timeout: STEP_TIMEOUT });
}

async function first() {
  const { page, problems, close } = await openLauncher();
  try {
    // The start screen ends and the home screen shows, in Russian by default.
    await home(page);
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "home");
    // Shown in a browser tab, the shell has no window operations: the title bar offers none.
    await page.locator(".titlebar[data-window-controls=false]").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.locator(".titlebar button").count()) === 0, "the title bar shows window buttons that do nothing");

    // A new installation of the fake version, chosen in the dialog.
    await page.getByRole("link", { name: "Установки" }).click();
    await page.getByRole("heading", { name: "Установки" }).waitFor();
    await page.getByRole("button", { name: "Новая установка" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.waitFor();
    await dialog.getByLabel("Название").fill("Выживание");
    await dialog.locator("select[name=version]").selectOption("1.21.1");
    await dialog.locator(".icon-choice").first().click();
    await shot(page, "installations-add");
    await dialog.getByRole("button", { name: "Создать" }).click();
    const created = page.getByRole("link", { name: /Выживание/ });
    await created.waitFor({ timeout: STEP_TIMEOUT });
    // Its icon is read from the icons folder through the bridge.
    const icon = page.locator(".list-item", { has: page.getByText("Выживание", { exact: true }) }).locator("img.installation-icon");
    await icon.waitFor({ timeout: STEP_TIMEOUT });
    await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await icon.elementHandle(), { timeout: STEP_TIMEOUT });
    await shot(page, "installations");

    // Copy it, then move the copy up and remove it again.
    const row = page.locator(".list-item", { has: page.getByText("Выживание", { exact: true }) });
    await row.getByRole("button", { name: "Копировать" }).click();
    await page.getByText("Выживание (копия)", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    const copyRow = page.locator(".list-item", { has: page.getByText("Выживание (копия)", { exact: true }) });
    await copyRow.getByRole("button", { name: "Убрать" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Убрать" }).click();
    await page.getByText("Выживание (копия)", { exact: true }).waitFor({ state: "detached", timeout: STEP_TIMEOUT });

    // The installation's screens.
    await created.click();
    await page.getByRole("heading", { name: "Выживание" }).waitFor();
    await page.getByRole("button", { name: "Играть" }).waitFor();
    await shot(page, "installation-home");
    for (const [tab, name] of [["Настройки", "installation-settings"], ["Моды", "installation-mods"], ["Ресурспаки", "installation-resourcepacks"], ["Шейдеры", "installation-shaders"]]) {
      await page.getByRole("tab", { name: tab }).click();
      await settled(page);
      await shot(page, name);
    }

    // An offline account becomes the current one.
    await page.getByRole("link", { name: "Аккаунты" }).click();
    await page.getByRole("heading", { name: "Аккаунты" }).waitFor();
    await page.getByLabel("Ник").fill("Steve_Test");
    await page.getByRole("button", { name: "Добавить", exact: true }).click();
    await page.getByText("Steve_Test", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    // The field empties once the add is answered, which may come after the list shows the name.
    await page
      .waitForFunction(() => document.querySelector("input[name=nickname]")?.value === "", null, { timeout: STEP_TIMEOUT })
      .catch(() => check(false, "the added name stays in the field"));
    await shot(page, "accounts");
    // A name that is taken is refused with the reason, and stays typed to be changed.
    await page.getByLabel("Ник").fill("Steve_Test");
    await page.getByRole("button", { name: "Добавить", exact: true }).click();
    await page.getByRole("alert").getByText("Аккаунт с таким именем уже существует").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByLabel("Ник").inputValue()) === "Steve_Test", "the refused name was not kept");
    await page.getByLabel("Ник").fill("");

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

    // Every settings section; the number of parallel downloads changes and is saved.
    await page.getByRole("link", { name: "Настройки" }).click();
    await page.getByRole("heading", { name: "Настройки", exact: true }).waitFor();
    await shot(page, "settings-general");
    for (const [tab, name] of [["Оформление", "settings-appearance"], ["Java", "settings-java"], ["Игра", "settings-game"], ["Данные", "settings-data"], ["Сеть", "settings-network"]]) {
      await page.getByRole("tab", { name: tab }).click();
      await settled(page);
      await shot(page, name);
    }
    const parallel = page.locator("input[name=parallel_downloads]");
    await parallel.fill("5");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });

    // Another language is loaded when chosen, and Russian comes back.
    await page.getByRole("tab", { name: "Основные" }).click();
    await page.locator("select[name=language]").selectOption("en-US");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByRole("heading", { name: "Settings", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "settings-general-en");
    await page.locator("select[name=language]").selectOption("ru-RU");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByRole("heading", { name: "Настройки", exact: true }).waitFor({ timeout: STEP_TIMEOUT });

    // An unknown route shows the 404 heading; the keyboard reaches the navigation.
    await go(page, "/no/such/route");
    await page.getByRole("heading", { name: "404" }).waitFor();
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => document.activeElement?.tagName);
    check(focused === "BUTTON" || focused === "A", `Tab reaches a control (got ${focused})`);

    check(problems.length === 0, `page errors: ${problems.join("; ")}`);
  } catch (error) {
    await close(true);
    throw error;
  }
  await close();
  await consoleWindow();
}

async function consoleWindow() {
  const { page, context, url, problems, close } = await openLauncher({ path: "/console.html?name=%D0%92%D1%8B%D0%B6%D0%B8%D0%B2%D0%B0%D0%BD%D0%B8%D0%B5&id=survival" });
  try {
    await page.getByRole("button", { name: "Загрузить лог" }).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.title()) === "Fernwick - Console - Выживание", `console title: ${await page.title()}`);
    check((await page.locator("[data-installation]").getAttribute("data-installation")) === "survival", "console reads its id");
    await shot(page, "console");
    // Without the shell's clipboard the browser's takes the text (the view is empty: so is the text).
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: url });
    await page.evaluate(() => navigator.clipboard.writeText("stale"));
    await page.getByRole("button", { name: "Копировать" }).click();
    await page.getByRole("status").getByText("Скопировано").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.evaluate(() => navigator.clipboard.readText())) === "", "the copy did not reach the clipboard");
    check(problems.length === 0, `page errors: ${problems.join("; ")}`);
  } catch (error) {
    await close(true);
    throw error;
  }
  await close();
}

async function restart() {
  const { page, close } = await openLauncher();
  try {
    await home(page);
    await go(page, "/settings/network");
    const value = await page.locator("input[name=parallel_downloads]").inputValue({ timeout: STEP_TIMEOUT });
    check(value === "5", `parallel downloads after the restart: ${value}`);
    await go(page, "/accounts");
    await page.getByText("Steve_Test", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  } catch (error) {
    await close(true);
    throw error;
  }
  await close();
}

async function play() {
  const { page, problems, close } = await openLauncher();
  try {
    await home(page);
    await go(page, "/installations");
    await page.getByRole("link", { name: /Выживание/ }).click();
    await page.getByRole("heading", { name: "Выживание" }).waitFor({ timeout: STEP_TIMEOUT });
    // Every state badge and progress bar the page shows, however briefly.
    await page.evaluate(() => {
      const seen = (window.__seen = { states: [], progress: [] });
      const note = () => {
        const state = document.querySelector("[data-testid=game-state]")?.textContent;
        if (state && seen.states.at(-1) !== state) seen.states.push(state);
        const progress = document.querySelector("[data-testid=install-progress] .progress-label")?.textContent;
        if (progress && seen.progress.at(-1) !== progress) seen.progress.push(progress);
      };
      new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.getByRole("button", { name: "Играть" }).click();
    await page.getByTestId("game-state").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByTestId("game-output").filter({ hasText: "Hello from the fake game" }).waitFor({ timeout: 60_000 });
    await page.getByTestId("game-state").filter({ hasText: "Игра запущена" }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "installation-playing");
    await page.getByRole("button", { name: "Остановить" }).click();
    await page.getByRole("button", { name: "Играть" }).waitFor({ timeout: 60_000 });
    await page.getByTestId("game-state").waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    const seen = await page.evaluate(() => window.__seen);
    check(seen.states[0] === "Загрузка файлов", `the first state shown: ${seen.states.join(", ")}`);
    check(seen.states.at(-1) === "Игра запущена", `the last state shown: ${seen.states.join(", ")}`);
    check(seen.progress.length > 0, "no install progress was shown");
    const phases = /^(Проверка файлов|Скачивание|Распаковка|Установка)/;
    check(seen.progress.every((label) => phases.test(label)), `progress labels: ${seen.progress.join(", ")}`);
    check(problems.length === 0, `page errors: ${problems.join("; ")}`);
  } catch (error) {
    await close(true);
    throw error;
  }
  await close();
}

/** The list entry of a content or snapshot list that names `text`. */
function entry(page, text) {
  return page.locator(".list-item", { has: page.getByText(text, { exact: true }) });
}

async function content() {
  const files = JSON.parse(process.env.FW_CONTENT ?? "[]");
  const java = process.env.FW_JAVA;
  check(files.length && java, "FW_CONTENT and FW_JAVA must be set");
  const { page, problems, close } = await openLauncher();
  try {
    // The update that crashed the game is offered back at start; kept, it is not offered again.
    await home(page);
    const offer = page.getByRole("alertdialog", { name: "Вернуть сборку как было?" });
    await offer.getByText("Игра в «Сборка» завершилась с ошибкой после обновления Tiny Pack. Версия 1.0 → 1.1.").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "rollback-offer");
    await offer.getByRole("button", { name: "Оставить обновление" }).click();
    await offer.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    const pending = await page.evaluate(() => fetch("/ipc/pending_modpack_rollbacks", { method: "POST", body: "{}", headers: { "Content-Type": "application/json" } }).then((r) => r.json()));
    check(Array.isArray(pending) && pending.length === 0, `still pending after keeping the update: ${JSON.stringify(pending)}`);

    await go(page, "/installations");
    await page.getByRole("link", { name: /Сборка/ }).click();
    await page.getByRole("heading", { name: "Сборка" }).waitFor({ timeout: STEP_TIMEOUT });

    // A path with no file behind it is refused with the backend's reason, and nothing is listed.
    await page.getByRole("tab", { name: "Моды" }).click();
    await page.getByText("Здесь пока пусто").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Добавить файлы" }).click();
    await page.getByLabel("Пути к файлам").fill(`${files[0].path}.missing`);
    await page.getByRole("button", { name: "Добавить", exact: true }).click();
    await page.getByRole("alert").getByText(/^Failed to copy .*\.missing/).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByText("Здесь пока пусто").waitFor();
    const typed = await page.getByLabel("Пути к файлам").inputValue();
    check(typed === `${files[0].path}.missing`, `the refused path was not kept: ${typed}`);
    await page.getByRole("button", { name: "Отмена" }).click();

    // Each kind: no file dialog in a browser tab, so the path is typed; the file is listed under
    // its own title, switched off (renamed) and deleted.
    for (const { tab, path, file, title, detail, icon } of files) {
      await page.getByRole("tab", { name: tab }).click();
      await page.getByText("Здесь пока пусто").waitFor({ timeout: STEP_TIMEOUT });
      await page.getByRole("button", { name: "Добавить файлы" }).click();
      await page.getByLabel("Пути к файлам").fill(path);
      if (file === files[0].file) await shot(page, "installation-content-path");
      await page.getByRole("button", { name: "Добавить", exact: true }).click();
      const item = entry(page, title);
      await item.getByText(new RegExp(`(^|· )${file.replaceAll(".", "\\.")} ·`)).waitFor({ timeout: STEP_TIMEOUT });
      if (detail) await item.getByText(detail).waitFor();
      if (icon) {
        const picture = item.locator("img.installation-icon");
        await picture.waitFor({ timeout: STEP_TIMEOUT });
        await page.waitForFunction((img) => img.complete && img.naturalWidth === 1, await picture.elementHandle(), { timeout: STEP_TIMEOUT });
      } else {
        check((await item.locator(".installation-icon.placeholder").count()) === 1, `${file} shows no initial in place of a picture`);
      }
      // Shader packs without OptiFine or Iris would not show in the game: the list says so.
      if (tab === "Шейдеры") await page.getByText(/^Шейдеры заработают с OptiFine или модом Iris/).waitFor();
      await shot(page, `installation-${file.replace(/\.\w+$/, "")}-added`);
      await item.getByRole("switch").click();
      await item.getByText(`${file}.disabled`, { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
      check(!(await item.getByRole("switch").isChecked()), `${file} switched off shows as on`);
      check(await item.evaluate((element) => element.classList.contains("disabled")), `${file} switched off is not dimmed`);
      await item.getByRole("button", { name: "Удалить" }).click();
      await page.getByText("Здесь пока пусто").waitFor({ timeout: STEP_TIMEOUT });
    }

    // The snapshot taken before brings back its mod after the question is answered.
    await page.getByRole("tab", { name: "Обзор" }).click();
    const snapshots = page.getByTestId("snapshots");
    const snapshot = snapshots.locator(".list-item", { hasText: "Перед обновлением сборки" });
    await snapshot.waitFor({ timeout: STEP_TIMEOUT });
    await snapshot.getByText(/· 1\.21\.1 ·/).waitFor();
    await shot(page, "installation-snapshots");
    await snapshot.getByRole("button", { name: "Восстановить" }).click();
    const question = page.getByRole("alertdialog");
    await question.getByText(/Моды и настройки «Сборка» вернутся/).waitFor();
    await shot(page, "installation-snapshot-restore");
    await question.getByRole("button", { name: "Восстановить" }).click();
    await snapshots.getByText("Снимок восстановлен").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("tab", { name: "Моды" }).click();
    await entry(page, "Old Mod").waitFor({ timeout: STEP_TIMEOUT });
    // The mods list never shows under another tab, not even until that tab's list has come.
    await page.evaluate(() => {
      window.__modUnderPacks = false;
      new MutationObserver(() => {
        const tab = document.querySelector("[role=tab][aria-selected=true]")?.textContent;
        const titles = [...document.querySelectorAll(".list-title")].map((title) => title.textContent);
        if (tab === "Ресурспаки" && titles.includes("Old Mod")) window.__modUnderPacks = true;
      }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    });
    await page.getByRole("tab", { name: "Ресурспаки" }).click();
    await page.getByText("Здесь пока пусто").waitFor({ timeout: STEP_TIMEOUT });
    check(!(await page.evaluate(() => window.__modUnderPacks)), "the mods list showed under the resource packs tab");
    await page.getByRole("tab", { name: "Обзор" }).click();
    await snapshot.getByRole("button", { name: "Удалить" }).click();
    await snapshots.getByText("Снимков нет").waitFor({ timeout: STEP_TIMEOUT });

    // The machine's Java is among the discovered runtimes and can be chosen.
    await go(page, "/settings/java");
    const runtime = page.locator(".list-item", { hasText: java });
    await runtime.waitFor({ timeout: 60_000 });
    await shot(page, "settings-java-found");
    // A typed path where no Java answers is refused before it is saved; the found one is saved.
    await page.getByLabel("Путь к Java").fill(`${java}-missing`);
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByRole("alert").getByText(/^По пути «.*-missing» нет Java/).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "settings-java-not-java");
    await runtime.getByRole("button", { name: "Использовать" }).click();
    const chosen = await page.getByLabel("Путь к Java").inputValue();
    check(chosen === java, `the chosen Java: ${chosen}`);
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });
    check(problems.length === 0, `page errors: ${problems.join("; ")}`);
  } catch (error) {
    await close(true);
    throw error;
  }
  await close();
}

const phases = { first, restart, play, content };
const phase = phases[process.argv[2]];
if (!phase) {
  console.error(`usage: node flows.mjs ${Object.keys(phases).join("|")}`);
  process.exit(2);
}
const deadline = setTimeout(() => {
  console.error("the flow took longer than 150 s");
  process.exit(1);
}, 150_000);
phase().then(
  () => {
    clearTimeout(deadline);
    console.log(`${process.argv[2]}: ok`);
  },
  (error) => {
    clearTimeout(deadline);
    console.error(error);
    process.exit(1);
  },
);
