// Importing from another launcher as a new user: Prism is found with its one instance; in a
// browser tab no folder or archive is offered (there is no file dialog) and the dialog says
// where they can be picked, the launchers found come first and those not found are one line;
// the official launcher's profile, which shares that launcher's folder, says so in words; the
// Prism instance is chosen, imported with its progress, and its result stands above the
// launchers, in view, with nothing left to import a second time, before it is listed among the
// installations. In the launcher's window (its file dialog played by the flow, FW_ARCHIVE the
// archive it answers) every launcher offers a folder, found ones first, and an archive import is
// cancelled while the test holds its unpacking (the flow says in FW_SIGNALS when it has been), and one that holds no installation (FW_NOT_PACK) is refused in
// words; neither adds anything. Each state at 1280 x 800 and 800 x 600, with axe.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { accessible, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT } from "../browser.mjs";

/** Screenshots and axe at both sizes the launcher's window is used at; `inView` is checked to be
 * inside the dialog's shown part at each. */
async function bothSizes(page, name, what, inView) {
  await settled(page);
  for (const [size, suffix] of [[{ width: 1280, height: 800 }, ""], [{ width: 800, height: 600 }, "-800"]]) {
    await page.setViewportSize(size);
    if (inView) check(await shown(page.getByRole("dialog"), inView), `${what} at ${size.width} x ${size.height}: the outcome is scrolled out of view`);
    await shot(page, `${name}${suffix}`);
    await accessible(page, `${what} at ${size.width} x ${size.height}`);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** Whether `element` lies within the part of `box` that is shown. */
async function shown(box, element) {
  const [outer, inner] = [await box.boundingBox(), await element.boundingBox()];
  return outer !== null && inner !== null && inner.y >= outer.y - 1 && inner.y + inner.height <= outer.y + outer.height + 1;
}

/** The launchers' names, in the order the dialog lists them. */
async function launcherOrder(dialog) {
  return (await dialog.getByRole("list", { name: "Лаунчеры на этом компьютере" }).locator(".list-title").allInnerTexts()).map((text) => text.trim());
}

/** Whether the first element is above the second in the dialog. */
async function above(first, second) {
  const [a, b] = [await first.boundingBox(), await second.boundingBox()];
  return a !== null && b !== null && a.y + a.height <= b.y;
}

async function fromLaunchers() {
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await go(page, "/installations");
    await page.getByRole("button", { name: "Импорт", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Импорт установок" });
    const prism = dialog.locator(".list-item", { hasText: "Prism Launcher" });
    await prism.getByText("Найдено установок: 1").waitFor({ timeout: STEP_TIMEOUT });
    // The launchers found come first; without a file dialog those not found offer nothing and
    // are named in one line.
    const order = await launcherOrder(dialog);
    check(JSON.stringify(order) === JSON.stringify(["Prism Launcher", "Minecraft Launcher"]), `the launchers listed: ${order.join(", ")}`);
    await dialog.getByText("Не найдены на этом компьютере: MultiMC, PolyMC, CurseForge, Modrinth App, TLauncher, Legacy Launcher, ATLauncher, GDLauncher").waitFor();
    await bothSizes(page, "import-launchers", "the import dialog");

    // A browser tab has no file dialog: nothing offers to pick a folder or an archive.
    await dialog.getByText("Выбрать папку или файл можно только в окне лаунчера.").waitFor({ timeout: STEP_TIMEOUT });
    check((await dialog.getByRole("button", { name: "Указать папку…" }).count()) === 0, "a folder is offered without a file dialog");
    check((await dialog.getByRole("button", { name: "Из архива сборки…" }).count()) === 0, "an archive is offered without a file dialog");

    // The official launcher's profile plays in that launcher's folder: the warning is words.
    await dialog.getByRole("button", { name: "Выбрать установки из Minecraft Launcher" }).click();
    await dialog.getByRole("checkbox", { name: /Общая/ }).waitFor({ timeout: STEP_TIMEOUT });
    await dialog.getByText(/папка игры общая с другими установками этого лаунчера/).waitFor();

    await prism.getByRole("button", { name: "Выбрать установки из Prism Launcher" }).click();
    const instance = dialog.getByRole("checkbox", { name: /Tiny Forge/ });
    await instance.waitFor({ timeout: STEP_TIMEOUT });
    check(await instance.isChecked(), "the found instance is not chosen");
    await dialog.getByText(/1\.20\.1 · Forge · модов: 1, миров: 1/i).waitFor();
    // What was found stands above the list it was found in.
    check(await above(dialog.locator("fieldset.import-instances"), dialog.getByRole("list", { name: "Лаунчеры на этом компьютере" })), "the found instances are below the launchers");
    await bothSizes(page, "import-instances", "the instances to import");
    // The press comes from the dialog's foot, scrolled down to it.
    await dialog.getByRole("button", { name: "Импортировать (1)" }).scrollIntoViewIfNeeded();
    await dialog.getByRole("button", { name: "Импортировать (1)" }).click();
    const result = dialog.getByTestId("import-result");
    await result.getByText("Импортировано установок: 1").waitFor({ timeout: 60_000 });
    check(await above(result, dialog.getByRole("list", { name: "Лаунчеры на этом компьютере" })), "the result is below the launchers");
    check((await dialog.getByRole("button", { name: /^Импортировать/ }).count()) === 0, "what was imported can be imported again");
    check((await dialog.getByRole("checkbox", { name: /Tiny Forge/ }).count()) === 0, "the imported instance is still offered");
    await bothSizes(page, "import-done", "the import's result", result);
    await dialog.getByRole("button", { name: "Закрыть" }).click();
    await page.getByRole("link", { name: /Tiny Forge/ }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "import-listed");
  });
}

async function archiveCancelled() {
  const archive = process.env.FW_ARCHIVE;
  check(archive, "FW_ARCHIVE must be set");
  const asked = [];
  const opened = await openLauncher({
    route: async (context) => {
      await context.addInitScript(() => (window.__FERNWICK_SHELL__ = { operations: ["dialog|open"] }));
      // The first pick is the archive to cancel, the next one a ZIP that holds no installation.
      await context.route(/\/ipc\/plugin(%3A|:)dialog(%7C|\|)open$/, (route, request) => {
        asked.push(request.postDataJSON());
        const file = asked.length === 1 ? archive : process.env.FW_NOT_PACK;
        return route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify([file]) });
      });
    },
  });
  await phase(opened, async ({ page }) => {
    await home(page);
    await go(page, "/installations");
    await page.getByRole("link", { name: /Tiny Forge/ }).waitFor({ timeout: STEP_TIMEOUT });
    const before = await page.locator("main a[href^='#/installations/']").count();
    await page.getByRole("button", { name: "Импорт", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Импорт установок" });
    await dialog.getByRole("button", { name: "Указать папку…" }).first().waitFor({ timeout: STEP_TIMEOUT });
    // With a file dialog every launcher offers a folder of its own, the ones found first.
    check((await dialog.getByRole("button", { name: "Указать папку…" }).count()) === 10, "a launcher offers no folder");
    const order = await launcherOrder(dialog);
    check(order.length === 10 && order[0] === "Prism Launcher" && order[1] === "Minecraft Launcher", `the launchers listed: ${order.join(", ")}`);
    // The cancel is pressed the moment the progress shows. The test holds the unpacking at the
    // archive's first file until the launcher has answered the cancel (FW_SIGNALS/cancelled), so
    // the import cannot finish first and rightly fail on an archive that is no modpack.
    const cancelAnswered = page.waitForResponse(/\/ipc\/cancel_import$/, { timeout: STEP_TIMEOUT });
    const cancelPressed = page.evaluate(
      (label) =>
        new Promise((resolve) => {
          const press = () => {
            const dialog = document.querySelector("[role=dialog]");
            if (!dialog?.querySelector("[role=progressbar]")) return false;
            const cancel = [...dialog.querySelectorAll("button")].find((button) => button.textContent.trim() === label);
            if (!cancel) return false;
            cancel.click();
            return true;
          };
          const watcher = new MutationObserver(() => {
            if (press()) {
              watcher.disconnect();
              resolve();
            }
          });
          watcher.observe(document.body, { childList: true, subtree: true });
        }),
      "Отмена",
    );
    await dialog.getByRole("button", { name: "Из архива сборки…" }).click();
    const pressed = await Promise.race([cancelPressed.then(() => true), new Promise((resolve) => setTimeout(() => resolve(false), STEP_TIMEOUT))]);
    check(pressed, "the archive import showed no progress with a cancel");
    check((await cancelAnswered).ok(), "the launcher refused the cancel");
    writeFileSync(join(process.env.FW_SIGNALS, "cancelled"), "");
    // The import takes .zip archives; a Modrinth .mrpack is refused there, so it is not offered.
    const extensions = asked[0]?.filters?.[0]?.extensions ?? asked[0]?.options?.filters?.[0]?.extensions;
    check(JSON.stringify(extensions) === JSON.stringify(["zip"]), `the dialog offers ${JSON.stringify(asked[0])}`);
    const cancelled = dialog.getByText("Импорт отменён: ничего не добавлено.");
    await cancelled.or(dialog.getByRole("alert")).first().waitFor({ timeout: 60_000 });
    if (!(await cancelled.isVisible())) {
      await dialog.getByRole("alert").getByText("Подробности").click();
      check(false, `the cancelled import reads: ${await dialog.getByRole("alert").innerText()}`);
    }
    await bothSizes(page, "import-archive-cancelled", "a cancelled archive import", cancelled);
    check((await dialog.getByRole("alert").count()) === 0, "the cancel is shown as a failure");
    // A ZIP without another launcher's installation is refused in words that say what fits.
    await dialog.getByRole("button", { name: "Из архива сборки…" }).click();
    await dialog.getByRole("alert").getByText(/^В архиве нет установки другого лаунчера: подходит папка установки Prism Launcher/).waitFor({ timeout: 60_000 });
    await bothSizes(page, "import-archive-refused", "a refused archive", dialog.getByRole("alert"));
    await dialog.locator(".dialog-buttons").getByRole("button", { name: "Закрыть" }).click();
    check((await page.locator("main a[href^='#/installations/']").count()) === before, "the cancelled or refused archive left an installation");
  });
}

export async function importing() {
  await fromLaunchers();
  await archiveCancelled();
}
