// The content, snapshot and Java screens against the real backend: decline the offer to undo an
// update that crashed the game (it names the worlds that would go back); add a mod, a resource pack and a shader pack from typed paths
// (FW_CONTENT), toggle and delete each (after a question that Escape answers no); a file that is no content of the folder is refused with
// the reason; a mod for another loader says so; a pack's description keeps its colours; restore
// a snapshot (its question names its worlds) and delete it (after a question, cancelled once); find the machine's Java (FW_JAVA), refuse a path without Java (also a
// program that exits 0 but is no Java) and save the found one.
import { accessible, bothSizes, check, go, home, openLauncher, shot, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";

/** What the restore question and the offer say of the snapshot's worlds (the test seeds them). */
const WORLDS_BACK = "Вернутся миры «World» и «Мир» — такими, какими они были в снимке. Остальные миры останутся как есть.";

/** The list entry of a content or snapshot list that names `text`. */
function entry(page, text) {
  return page.locator(".list-item", { has: page.getByText(text, { exact: true }) });
}

export async function content() {
  const files = JSON.parse(process.env.FW_CONTENT ?? "[]");
  const java = process.env.FW_JAVA;
  const notContent = process.env.FW_NOT_CONTENT;
  check(files.length && java && notContent, "FW_CONTENT, FW_JAVA and FW_NOT_CONTENT must be set");
  const { page, problems, close } = await openLauncher();
  try {
    // The update that crashed the game is offered back at start; kept, it is not offered again.
    await home(page);
    const offer = page.getByRole("alertdialog", { name: "Вернуть сборку как было?" });
    await offer.getByText("Игра в «Сборка» завершилась с ошибкой после обновления Tiny Pack. Версия 1.0 → 1.1.").waitFor({ timeout: STEP_TIMEOUT });
    // It names the worlds that would go back, and says the others stay.
    await offer.getByText(WORLDS_BACK).waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "rollback-offer", "the offer to go back");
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
    const missingPath = files[0].path.replace(/\.jar$/, "-missing.jar");
    await page.getByLabel("Пути к файлам").fill(missingPath);
    await page.getByRole("button", { name: "Добавить", exact: true }).click();
    await page.getByRole("alert").getByText(`Не удалось добавить «${missingPath.split("/").pop()}».`).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByText("Здесь пока пусто").waitFor();
    const typed = await page.getByLabel("Пути к файлам").inputValue();
    check(typed === missingPath, `the refused path was not kept: ${typed}`);
    // A file that the list would never show is refused with the reason, not copied in.
    await page.getByLabel("Пути к файлам").fill(notContent);
    await page.getByRole("button", { name: "Добавить", exact: true }).click();
    await page.getByRole("alert").getByText("«notes.txt» нельзя добавить сюда: здесь только файлы .jar.").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "installation-mods-not-content");
    await accessible(page, "the mods with a refused file");
    await page.getByText("Здесь пока пусто").waitFor();
    await page.getByRole("button", { name: "Отмена" }).click();

    // Each kind: no file dialog in a browser tab, so the path is typed; the file is listed under
    // its own title, switched off (renamed) and deleted.
    for (const { tab, path, file, title, detail, icon, coloured } of files) {
      await page.getByRole("tab", { name: tab }).click();
      await page.getByText("Здесь пока пусто").waitFor({ timeout: STEP_TIMEOUT });
      await page.getByRole("button", { name: "Добавить файлы" }).click();
      await page.getByLabel("Пути к файлам").fill(path);
      if (file === files[0].file) await shot(page, "installation-content-path");
      await page.getByRole("button", { name: "Добавить", exact: true }).click();
      const item = entry(page, title);
      await item.getByText(new RegExp(`(^|· )${file.replaceAll(".", "\\.")} ·`)).waitFor({ timeout: STEP_TIMEOUT });
      if (detail) await item.getByText(detail).waitFor();
      // Its size in words of the page's language: bytes written out, in English too ("517 bytes").
      if (file === files[0].file) {
        await item.getByText(/ · \d+ байт(а|ов)?$/).waitFor();
        const here = new URL(page.url()).hash.slice(1);
        await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
        await go(page, here);
        const size = (await entry(page, title).locator(".muted").first().innerText()).split(" · ").pop();
        check(/^\d+ bytes?$/.test(size) && !/^([02-9]|\d\d+) byte$/.test(size), `the English page writes the mod's size as "${size}"`);
        await switchLanguage(page, "ru-RU", "Сохранить", "Настройки", "Сохранено");
        await go(page, here);
        await item.waitFor({ timeout: STEP_TIMEOUT });
      }
      // The installation runs no loader: a Fabric mod would not load, and says so.
      if (tab === "Моды") await item.getByTestId("loader-note").getByText("Мод для Fabric: без загрузчика модов он не загрузится").waitFor();
      // The pack's "§" codes are drawn as the game draws them.
      if (coloured) await item.locator(`.mc-${coloured.code}`, { hasText: coloured.text }).waitFor();
      await accessible(page, `the ${tab} list`);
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
      // Deleting asks first and names the file; Escape keeps it.
      await item.getByRole("button", { name: "Удалить" }).click();
      const question = page.getByRole("alertdialog", { name: `Удалить «${title}»?` });
      await question.getByText(`Файл ${file} будет удалён из установки «Сборка» навсегда.`).waitFor({ timeout: STEP_TIMEOUT });
      if (file === files[0].file) {
        await accessible(page, "the question before deleting content");
        await shot(page, "installation-content-delete");
        await page.setViewportSize({ width: 800, height: 600 });
        await shot(page, "installation-content-delete-800");
        await accessible(page, "the question before deleting content at 800 x 600");
        await page.setViewportSize({ width: 1280, height: 800 });
      }
      await page.keyboard.press("Escape");
      await question.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
      await item.getByRole("switch").waitFor();
      await item.getByRole("switch").click();
      await item.getByText(`${file}.disabled`, { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
      check(!(await item.getByRole("switch").isChecked()), `${file} switched off shows as on`);
      check(await item.evaluate((element) => element.classList.contains("disabled")), `${file} switched off is not dimmed`);
      // Answered, the question deletes the file (switched off by now).
      await item.getByRole("button", { name: "Удалить" }).click();
      await question.getByText(`Файл ${file}.disabled будет удалён из установки «Сборка» навсегда.`).waitFor({ timeout: STEP_TIMEOUT });
      await question.getByRole("button", { name: "Удалить" }).click();
      await page.getByText("Здесь пока пусто").waitFor({ timeout: STEP_TIMEOUT });
    }

    // The snapshot taken before brings back its mod after the question is answered.
    await page.getByRole("tab", { name: "Обзор" }).click();
    const snapshots = page.getByTestId("snapshots");
    const snapshot = snapshots.locator(".list-item", { hasText: "Перед обновлением сборки" });
    await snapshot.waitFor({ timeout: STEP_TIMEOUT });
    await snapshot.getByText(/^1\.21\.1 · /).waitFor();
    await snapshots.scrollIntoViewIfNeeded();
    await shot(page, "installation-snapshots");
    await accessible(page, "the snapshots");
    await snapshot.getByRole("button", { name: "Восстановить" }).click();
    const question = page.getByRole("alertdialog");
    await question.getByText(/Моды и настройки «Сборка» вернутся/).waitFor();
    await question.getByText(WORLDS_BACK).waitFor();
    await bothSizes(page, "installation-snapshot-restore", "the snapshot question");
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
    // Deleting it asks first, naming it and the worlds it holds: Cancel keeps it, the answer
    // deletes it.
    await snapshot.getByRole("button", { name: "Удалить" }).click();
    await question.getByText(/^Снимок «Перед обновлением сборки[^»]*» от .+ будет удалён вместе с копией миров/).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "installation-snapshot-delete");
    await accessible(page, "the snapshot deletion question");
    await page.setViewportSize({ width: 800, height: 600 });
    await shot(page, "installation-snapshot-delete-800");
    await accessible(page, "the snapshot deletion question at 800 x 600");
    await page.setViewportSize({ width: 1280, height: 800 });
    await question.getByRole("button", { name: "Отмена" }).click();
    await question.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    check((await snapshot.count()) === 1, "the snapshot went with the question cancelled");
    await snapshot.getByRole("button", { name: "Удалить" }).click();
    await question.getByRole("button", { name: "Удалить" }).click();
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
    // A program that exits 0 but answers no Java version is no Java either.
    await page.getByLabel("Путь к Java").fill("/usr/bin/true");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByRole("alert").getByText(/^По пути «\/usr\/bin\/true» нет Java/).waitFor({ timeout: STEP_TIMEOUT });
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

