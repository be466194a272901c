// Adding content and modpacks from the fake sources, as a new user would: search, page and add
// a mod, then check for updates once the source has published a newer one (FW_SIGNALS: the flow
// writes "installed", the test answers "newer"), and pick each version from the project's list,
// the one installed marked, then install it again from its hit, which replaces the file held; a CurseForge file its author lets only the site
// hand out is a link to download it in the browser; hostile descriptions and links run nothing;
// a modpack installed from its versions, its update planned and applied with a file that fails,
// shown as rolled back with the failed file named in Russian as the detail (its download is not
// what the source publishes), the version picker
// back on the pack's version and the snapshot the attempt took listed at once; a reinstall asks
// first; updated again, the game crashes (FW_HOME: where the flow leaves the fake game's script
// and the worlds made around the update) and the offer to go back restores it, naming the world
// it brings back, and the overview then says, in view, which version the pack went back to; the
// snapshots of one version are told apart by their time. The crash's notice
// goes with the state it belonged to, on that restore and on one from the Snapshots card after
// the game crashed again.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { accessible, bothSizes, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT } from "../browser.mjs";
import { CRASH_SCRIPT, script } from "./play.mjs";

/** A world of the installation `id` as the game leaves it: its folder under saves with a level.dat. */
export function world(id, name, level) {
  const folder = join(process.env.FW_HOME, ".fernwick", "installations", id, "saves", name);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "level.dat"), level);
}

/** Steps that wait for the fake sources through the launcher, which a busy machine slows down. */
export const SOURCE_TIMEOUT = 60_000;

async function waitForFile(path, limit = 60_000) {
  const until = Date.now() + limit;
  while (!existsSync(path)) {
    check(Date.now() < until, `${path} never came`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** The search hit whose title is `name`. */
export function hit(page, name) {
  return page.getByTestId("hit").filter({ has: page.locator(".list-title", { hasText: name }) });
}

/** Installs Tiny Pack 1.0.0 from the modpacks screen into a new installation «Пак» and opens
 * it; answers the installation's id. */
export async function installTinyPack(page) {
  await go(page, "/modpacks");
  const pack = hit(page, "Tiny Pack");
  await pack.waitFor({ timeout: SOURCE_TIMEOUT });
  await pack.getByRole("button", { name: "Установить «Tiny Pack»" }).click();
  const versions = pack.getByRole("combobox", { name: /^Версия/ });
  await versions.locator('option[value="p1"]').waitFor({ state: "attached", timeout: SOURCE_TIMEOUT });
  await versions.selectOption("p1");
  await pack.getByLabel("Название установки").fill("Пак");
  await pack.getByRole("button", { name: "Установить", exact: true }).click();
  await pack.getByText("Установка «Пак» готова.").waitFor({ timeout: SOURCE_TIMEOUT });
  await pack.getByRole("link", { name: "Открыть" }).click();
  await page.getByTestId("modpack-card").waitFor({ timeout: STEP_TIMEOUT });
  return decodeURIComponent(page.url().split("/").pop());
}

async function nothingRan(page) {
  const ran = await page.evaluate(() => window.__pwned);
  check(ran === undefined, `hostile content ran: ${ran}`);
  check((await page.locator('img[src="x"]').count()) === 0, "a source's <img> became markup");
  check((await page.locator('a[href^="javascript:"]').count()) === 0, "a javascript: address became a link");
}

export async function sources() {
  const signals = process.env.FW_SIGNALS;
  check(signals && process.env.FW_HOME, "FW_SIGNALS and FW_HOME must be set");
  await phase(await openLauncher(), async ({ page, context }) => {
    await home(page);
    await go(page, "/installations");
    await page.getByRole("link", { name: /Песочница/ }).click();
    await page.getByRole("heading", { name: "Песочница", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("tab", { name: "Добавить" }).click();

    // Search, with a page of results and the pager.
    await page.getByLabel("Поиск", { exact: true }).fill("tiny");
    await page.getByRole("button", { name: "Найти" }).click();
    const tiny = hit(page, "Tiny Mod");
    await tiny.waitFor({ timeout: SOURCE_TIMEOUT });
    await page.getByText("Страница 1 из 3").waitFor();
    // A hostile description is shown as the text it is.
    await hit(page, "Hostile Mod").getByText(/<script>window.__pwned=1<\/script>/).waitFor();
    await nothingRan(page);
    await settled(page);
    await shot(page, "add-mods-search");
    await accessible(page, "the search for mods");
    await page.getByRole("button", { name: "Дальше" }).click();
    await page.getByText("Страница 2 из 3").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Назад" }).click();
    await page.getByText("Страница 1 из 3").waitFor({ timeout: STEP_TIMEOUT });

    // A project's versions, then the install.
    await tiny.getByRole("button", { name: "Версии" }).click();
    const tinyVersions = tiny.getByRole("region", { name: "Версии Tiny Mod" });
    await tinyVersions.getByText("1.0.0").waitFor({ timeout: SOURCE_TIMEOUT });
    // The source's slugs read as words of the page: the release kind and the loader's name.
    const versionLine = (await tinyVersions.getByTestId("project-version").first().locator(".muted").first().innerText()).trim();
    check(versionLine === "релиз · 1.21.1 · Fabric", `a version of the mod reads "${versionLine}"`);
    const categories = (await page.getByLabel("Категория").locator("option").allInnerTexts()).map((text) => text.trim());
    check(JSON.stringify(categories) === JSON.stringify(["Все категории", "Приключения", "Магия"]), `the categories read ${categories.join(" | ")}`);
    await tiny.getByRole("button", { name: "Установить «Tiny Mod»" }).click();
    await tiny.getByText("Установлено: tiny-mod-1.0.0.jar").waitFor({ timeout: SOURCE_TIMEOUT });
    await shot(page, "add-mods-installed");
    writeFileSync(join(signals, "installed"), "");

    // CurseForge: a file only its site hands out is a link to that page, opened in the browser.
    await page.getByLabel("Источник").selectOption("curseforge");
    const locked = hit(page, "Locked Mod");
    await locked.waitFor({ timeout: SOURCE_TIMEOUT });
    await locked.getByRole("button", { name: "Установить «Locked Mod»" }).click();
    const link = locked.getByRole("link", { name: "Скачать в браузере" });
    await link.or(locked.getByRole("alert")).first().waitFor({ timeout: SOURCE_TIMEOUT });
    check(await link.isVisible(), `the restricted file was not offered in the browser: ${await locked.getByRole("alert").evaluate((alert) => alert.textContent)}`);
    const address = await link.getAttribute("href");
    check(/^https:\/\/www\.curseforge\.com\//.test(address ?? ""), `the restricted file's page: ${address}`);
    const opened = context.waitForEvent("page", { timeout: STEP_TIMEOUT });
    await link.click();
    const tab = await opened;
    await tab.waitForURL(address, { timeout: STEP_TIMEOUT });
    await tab.close();
    // A javascript: address from a source stays plain text.
    await hit(page, "Trap Mod").getByText("<b>bold</b>").waitFor();
    await nothingRan(page);
    await settled(page);
    await shot(page, "add-mods-restricted");
    await accessible(page, "a restricted file");

    // Worlds: the saves folder.
    await page.getByRole("link", { name: "Миры" }).click();
    await page.getByText("Миров пока нет").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "add-worlds");
    await accessible(page, "the worlds");

    // The mod is in the list; once a newer version is out the update check marks it.
    await page.getByRole("tab", { name: "Моды", exact: true }).click();
    const entry = page.locator(".list-item", { has: page.getByText("Tiny Mod", { exact: true }) });
    await entry.waitFor({ timeout: STEP_TIMEOUT });
    await waitForFile(join(signals, "newer"));
    await page.getByRole("button", { name: "Проверить обновления" }).click();
    await entry.getByTestId("update-mark").getByText("Есть обновление: 2.0.0").waitFor({ timeout: SOURCE_TIMEOUT });
    await shot(page, "installation-mods-update");
    await accessible(page, "the mods with an update");

    // The hit the installation has is marked with its version; the newer version picked from the
    // project's list replaces the file, then the older one is picked back.
    await page.getByRole("tab", { name: "Добавить" }).click();
    await page.getByLabel("Поиск", { exact: true }).fill("tiny");
    await page.getByRole("button", { name: "Найти" }).click();
    await tiny.getByTestId("installed-mark").getByText("Уже установлено: 1.0.0").waitFor({ timeout: SOURCE_TIMEOUT });
    check((await hit(page, "Hostile Mod").getByTestId("installed-mark").count()) === 0, "a hit the installation lacks is marked installed");
    await tiny.getByRole("button", { name: "Версии" }).click();
    const pick = (number) => tinyVersions.getByRole("button", { name: `Установить версию ${number}` });
    const held = (number) => tinyVersions.getByTestId("project-version").filter({ hasText: number }).getByText("установлена", { exact: true });
    await pick("2.0.0").waitFor({ timeout: SOURCE_TIMEOUT });
    await held("1.0.0").waitFor();
    await tinyVersions.scrollIntoViewIfNeeded();
    await shot(page, "add-mods-versions");
    await accessible(page, "a project's versions to pick");
    await page.setViewportSize({ width: 800, height: 600 });
    await tinyVersions.scrollIntoViewIfNeeded();
    await shot(page, "add-mods-versions-800");
    await accessible(page, "a project's versions to pick at 800 x 600");
    await page.setViewportSize({ width: 1280, height: 800 });
    await pick("2.0.0").click();
    await tiny.getByText("Установлено: tiny-mod-2.0.0.jar").waitFor({ timeout: SOURCE_TIMEOUT });
    await tiny.getByTestId("installed-mark").getByText("Уже установлено: 2.0.0").waitFor({ timeout: STEP_TIMEOUT });
    await held("2.0.0").waitFor({ timeout: STEP_TIMEOUT });
    await pick("1.0.0").click();
    await tiny.getByText("Установлено: tiny-mod-1.0.0.jar").waitFor({ timeout: SOURCE_TIMEOUT });
    await held("1.0.0").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("tab", { name: "Моды", exact: true }).click();
    await entry.getByText(/^1\.0\.0 · tiny-mod-1\.0\.0\.jar/).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByText(/tiny-mod-2\.0\.0\.jar/).count()) === 0, "the version picked back left the newer file listed");
    // Installed again from the hit, the newest version replaces the one held: never two files of
    // one mod.
    await page.getByRole("tab", { name: "Добавить" }).click();
    await page.getByLabel("Поиск", { exact: true }).fill("tiny");
    await page.getByRole("button", { name: "Найти" }).click();
    await tiny.getByTestId("installed-mark").getByText("Уже установлено: 1.0.0").waitFor({ timeout: SOURCE_TIMEOUT });
    await tiny.getByRole("button", { name: "Установить «Tiny Mod»" }).getByText("Установить снова").click();
    await tiny.getByText("Установлено: tiny-mod-2.0.0.jar").waitFor({ timeout: SOURCE_TIMEOUT });
    await tiny.getByTestId("installed-mark").getByText("Уже установлено: 2.0.0").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("tab", { name: "Моды", exact: true }).click();
    await entry.getByText(/^2\.0\.0 · tiny-mod-2\.0\.0\.jar/).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByText(/tiny-mod-1\.0\.0\.jar/).count()) === 0, "installed again, the mod kept its older file beside the newer");

    // A modpack from its versions into a new installation.
    await go(page, "/modpacks");
    const pack = hit(page, "Tiny Pack");
    await pack.waitFor({ timeout: SOURCE_TIMEOUT });
    await settled(page);
    await shot(page, "modpacks");
    await accessible(page, "the modpacks");
    await pack.getByRole("button", { name: "Установить «Tiny Pack»" }).click();
    // The label's name also holds the chosen option's text.
    const versions = pack.getByRole("combobox", { name: /^Версия/ });
    await versions.locator('option[value="p1"]').waitFor({ state: "attached", timeout: SOURCE_TIMEOUT });
    const packVersion = (await versions.locator('option[value="p1"]').innerText()).trim();
    check(packVersion === "1.0.0 · 1.21.1 · Fabric", `a version of the pack reads "${packVersion}"`);
    await versions.selectOption("p1");
    await pack.getByLabel("Название установки").fill("Пак");
    await pack.getByRole("button", { name: "Установить", exact: true }).click();
    await pack.getByText("Установка «Пак» готова.").waitFor({ timeout: SOURCE_TIMEOUT });
    await shot(page, "modpacks-installed");
    await pack.getByRole("link", { name: "Открыть" }).click();

    // The update's plan, then the update: a file fails, the installation is put back.
    const card = page.getByTestId("modpack-card");
    await card.waitFor({ timeout: STEP_TIMEOUT });
    await card.getByLabel("Версия сборки").locator('option[value="p2"]').waitFor({ state: "attached", timeout: SOURCE_TIMEOUT });
    await card.getByLabel("Версия сборки").selectOption("p2");
    await card.getByRole("button", { name: "Что изменится" }).click();
    const plan = page.getByTestId("modpack-plan");
    await plan.getByText("Добавится: 1, обновится: 0, уберётся: 1").waitFor({ timeout: SOURCE_TIMEOUT });
    await plan.getByText("broken", { exact: false }).first().waitFor();
    await plan.scrollIntoViewIfNeeded();
    await shot(page, "modpack-plan");
    await accessible(page, "the modpack plan");
    await plan.getByRole("button", { name: "Обновить" }).click();
    await card.getByRole("alert").getByText("Обновление сборки не удалось, установка возвращена как была.").waitFor({ timeout: SOURCE_TIMEOUT });
    // The plan was for the update that failed: it is not offered again as if nothing happened.
    check((await plan.count()) === 0, "the failed update's plan is still shown with its Update button");
    // The failure's own words are kept behind the sentence; the installation is still on 1.0.0.
    const details = card.getByRole("alert").getByText("Подробности");
    await details.click();
    const detail = (await card.getByRole("alert").locator(".error-detail pre").innerText()).trim();
    check(detail === "Скачанный файл «broken.jar» повреждён.", `the rolled-back update's detail reads "${detail}"`);
    await card.getByText(/версия 1\.0\.0/).waitFor();
    // The picker is back on the version the pack is at, not on the one that failed.
    const picked = await card.getByLabel("Версия сборки").inputValue();
    check(picked === "p1", `after the failed update the picker is on "${picked}"`);
    // The snapshot the attempt took is listed without a reload.
    const snapshots = page.getByTestId("snapshots");
    await snapshots.locator(".list-item", { hasText: "Перед обновлением сборки · 1.0.0" }).first().waitFor({ timeout: STEP_TIMEOUT });
    check((await snapshots.getByText("Снимков нет").count()) === 0, "the snapshot list says it is empty");
    await bothSizes(page, "modpack-rolled-back", "the rolled-back update");
    await nothingRan(page);

    // A reinstall asks first; cancelled, nothing runs.
    await card.getByRole("button", { name: "Переустановить" }).click();
    const reinstall = page.getByRole("alertdialog", { name: "Переустановить сборку?" });
    await reinstall.getByText("Файлы сборки Tiny Pack в «Пак» будут скачаны и установлены заново", { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
    await reinstall.getByText("Перед этим будет сделан снимок установки", { exact: false }).waitFor();
    await bothSizes(page, "modpack-reinstall-question", "the question before a reinstall");
    await reinstall.getByRole("button", { name: "Отмена" }).click();
    await reinstall.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    check((await card.getByText("Обновляю сборку…").count()) === 0, "the cancelled reinstall runs");

    // Updated again to a version that installs, with a copy of the worlds (the plan's default); a
    // world is made after it, the game crashes, and the offer to go back restores the version
    // before it and the world it held, naming that world, and keeps the new one.
    const packId = decodeURIComponent(page.url().split("/").pop());
    world(packId, "Мир", "до обновления");
    await card.getByLabel("Версия сборки").selectOption("p3");
    await card.getByRole("button", { name: "Что изменится" }).click();
    await plan.getByText("gamma", { exact: false }).first().waitFor({ timeout: SOURCE_TIMEOUT });
    await plan.getByRole("button", { name: "Обновить" }).click();
    await card.getByText("Сборка обновлена").waitFor({ timeout: SOURCE_TIMEOUT });
    await card.getByText(/версия 3\.0\.0/).waitFor();
    world(packId, "Мир", "после обновления");
    world(packId, "Новый мир", "сделан после обновления");
    script(packId, CRASH_SCRIPT);
    await page.getByRole("button", { name: "Играть" }).click();
    const offer = page.getByRole("alertdialog", { name: "Вернуть сборку как было?" });
    await offer.getByText("Игра в «Пак» завершилась с ошибкой после обновления Tiny Pack. Версия 1.0.0 → 3.0.0.").waitFor({ timeout: 90_000 });
    await offer.getByText("Вернётся мир «Мир» — таким, каким он был в снимке. Остальные миры останутся как есть.").waitFor({ timeout: STEP_TIMEOUT });
    // The overview below the offer says how the run failed.
    const crashNotice = page.locator(".play-panel").getByText("Ошибка игры:", { exact: true });
    await crashNotice.waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "modpack-crashed-offer");
    await accessible(page, "the offer to go back after a crash");
    await offer.getByRole("button", { name: "Вернуть как было" }).click();
    await offer.waitFor({ state: "detached", timeout: SOURCE_TIMEOUT });
    await card.getByText(/версия 1\.0\.0/).waitFor({ timeout: STEP_TIMEOUT });
    // That failure was the update's, which is gone: the overview no longer shows it, and says in
    // its place, in view, which version the pack went back to.
    await crashNotice.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    const wentBack = page.locator(".play-panel").getByRole("status").getByText("Сборка Tiny Pack в «Пак» возвращена к версии 1.0.0.", { exact: true });
    await wentBack.waitFor({ timeout: STEP_TIMEOUT });
    for (const size of [{ width: 1280, height: 800 }, { width: 800, height: 600 }]) {
      await page.setViewportSize(size);
      await page.evaluate(() => document.getElementById("content")?.scrollTo(0, 0));
      const box = await wentBack.boundingBox();
      check(box && box.y >= 0 && box.y + box.height <= size.height, `the version gone back to is out of view at ${size.width} x ${size.height}: ${JSON.stringify(box)}`);
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    await bothSizes(page, "modpack-gone-back", "the pack gone back from the offer");
    check((await card.getByText("Сборка обновлена").count()) === 0, "the restored pack still says it was updated");
    // The snapshot the update took is listed once the update is in, and stays after the restore.
    await page.getByTestId("snapshots").getByText("Перед обновлением сборки · 1.0.0").first().waitFor({ timeout: STEP_TIMEOUT });
    // Both updates from 1.0.0 took one: their titles differ by the time each was taken.
    const titles = await page.getByTestId("snapshots").locator(".list-title").allInnerTexts();
    check(titles.length >= 2 && new Set(titles).size === titles.length && titles.every((title) => /\d:\d\d/.test(title)), `the snapshots' titles: ${titles.join(" | ")}`);
    await card.scrollIntoViewIfNeeded();
    await shot(page, "modpack-restored");

    // Crashed again on 1.0.0, then a snapshot restored from the card: that run's failure goes too.
    // Played again, the pack's going back is old news.
    script(packId, CRASH_SCRIPT);
    await page.getByRole("button", { name: "Играть" }).click();
    await wentBack.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    await crashNotice.waitFor({ timeout: 90_000 });
    const snapshot = page.getByTestId("snapshots").locator(".list-item", { hasText: "Перед обновлением сборки · 1.0.0" }).first();
    await snapshot.getByRole("button", { name: "Восстановить" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Восстановить" }).click();
    await page.getByTestId("snapshots").getByText("Снимок восстановлен").waitFor({ timeout: SOURCE_TIMEOUT });
    await crashNotice.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Играть" }).scrollIntoViewIfNeeded();
    await bothSizes(page, "modpack-restored-after-crash", "a pack restored after its game crashed");
  });
}
