// The question before leaving unsaved edits comes only for the player's own edits. A launcher's
// answer is held back here where a slow machine is slow, so the order it then gives comes every
// time: a save still on its way when the player follows a link (the page says the changes are
// being saved, and once the save lands the link is followed), in an installation's settings and
// in the launcher's; and the loader version list of an installation with Fabric but no loader version
// (the version the picker fills in by itself is no edit, and a name typed before the list came
// stays as typed).
// FW_INSTALLATION is a plain installation's id, FW_FABRIC the one with Fabric.
import { check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

const SAVED_DESCRIPTION = "Сохранено, пока я уходил";
const SAVED_JAVA_ARGS = "-Dfernwick.saved=late";

/** Holds back the launcher's next answer to `command` until `release()`; `asked` settles when
 * the page has asked for it. With `answer`, that is what the page then gets instead. */
export async function holdAnswer(page, command, answer) {
  let release;
  let arrived;
  const released = new Promise((resolve) => (release = resolve));
  const asked = new Promise((resolve) => (arrived = resolve));
  await page.route(
    new RegExp(`/ipc/${command}$`),
    async (route) => {
      arrived();
      await released;
      await (answer ? route.fulfill(answer) : route.continue());
    },
    { times: 1 },
  );
  return { asked, release };
}

const marker = (page) => page.getByText("Есть несохранённые изменения", { exact: true });
const question = (page) => page.getByRole("alertdialog", { name: "Уйти без сохранения?" });
const saving = (page) => page.getByRole("alertdialog", { name: "Изменения сохраняются" });

/** Waits for the screen of `route` to be the one shown, with no question over it. */
async function shown(page, route, ready) {
  await ready.waitFor({ timeout: STEP_TIMEOUT });
  const hash = await page.evaluate(() => window.location.hash);
  check(hash === `#${route}`, `the page shows ${hash} instead of ${route}`);
  check((await question(page).count()) === 0, `the question is over ${route}`);
}

export async function unsaved() {
  const id = process.env.FW_INSTALLATION;
  const fabric = process.env.FW_FABRIC;
  check(id && fabric, "FW_INSTALLATION and FW_FABRIC must be set");
  const settings = `/installations/${encodeURIComponent(id)}/settings`;
  const overview = `/installations/${encodeURIComponent(id)}`;
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    const saves = [
      {
        form: "the installation's settings",
        route: settings,
        command: "update_installation",
        field: () => page.getByRole("textbox", { name: /^Описание/ }),
        text: SAVED_DESCRIPTION,
        away: overview,
        awayReady: () => page.getByRole("button", { name: "Играть" }),
      },
      {
        form: "the Java settings",
        route: "/settings/java",
        command: "save_common_config",
        field: () => page.getByLabel("Аргументы JVM"),
        text: SAVED_JAVA_ARGS,
        away: "/installations",
        awayReady: () => page.getByRole("heading", { name: "Установки", level: 1 }),
      },
    ];
    for (const { form, route, command, field, text, away, awayReady } of saves) {
      await go(page, route);
      await field().waitFor({ timeout: STEP_TIMEOUT });
      const held = await holdAnswer(page, command);
      await field().fill(text);
      if (route === settings) await marker(page).waitFor({ timeout: STEP_TIMEOUT });
      await page.getByRole("button", { name: "Сохранить" }).click();
      await held.asked;
      // Left while the save is on its way: the page waits for it, saying so.
      await go(page, away);
      await saving(page).waitFor({ timeout: STEP_TIMEOUT });
      check((await question(page).count()) === 0, `${form}: a save on its way is called lost`);
      await shot(page, `unsaved-while-saving-${command}`);
      // The save lands: the link is followed.
      held.release();
      await saving(page).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
      await shown(page, away, awayReady());
      await go(page, route);
      await field().waitFor({ timeout: STEP_TIMEOUT });
      check((await field().inputValue()) === text, `${form} read again: ${await field().inputValue()}`);
      check((await marker(page).count()) === 0, `${form} read again say they are not saved`);
    }

    // Fabric without a loader version: the picker fills in the preferred one once the list comes.
    const fabricSettings = `/installations/${encodeURIComponent(fabric)}/settings`;
    const fabricOverview = `/installations/${encodeURIComponent(fabric)}`;
    const version = page.locator("select[name=loader_version]");
    const name = page.locator("input[name=name]");
    let held = await holdAnswer(page, "get_fabric_versions");
    await go(page, fabricSettings);
    await held.asked;
    await name.waitFor({ timeout: STEP_TIMEOUT });
    held.release();
    await version.waitFor({ timeout: STEP_TIMEOUT });
    check((await version.inputValue()) === "0.16.9", `the loader version filled in: ${await version.inputValue()}`);
    check((await marker(page).count()) === 0, "the version the picker filled in counts as the player's edit");
    await shot(page, "unsaved-loader-filled");
    await go(page, fabricOverview);
    await shown(page, fabricOverview, page.getByRole("button", { name: "Играть" }));

    // A name typed while the list is on its way stays as typed when the list comes.
    held = await holdAnswer(page, "get_fabric_versions");
    await go(page, fabricSettings);
    await held.asked;
    await name.fill("Fabric, переименована");
    await marker(page).waitFor({ timeout: STEP_TIMEOUT });
    held.release();
    await version.waitFor({ timeout: STEP_TIMEOUT });
    check((await version.inputValue()) === "0.16.9", `the loader version filled in after typing: ${await version.inputValue()}`);
    check((await name.inputValue()) === "Fabric, переименована", `the typed name after the list came: ${await name.inputValue()}`);
    await marker(page).waitFor({ timeout: STEP_TIMEOUT });
    // Cancel drops the rename alone: the filled-in version stays, and nothing holds the route.
    await page.getByRole("button", { name: "Отмена" }).click();
    await marker(page).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    check((await version.inputValue()) === "0.16.9", `the loader version after Cancel: ${await version.inputValue()}`);
    await go(page, fabricOverview);
    await shown(page, fabricOverview, page.getByRole("button", { name: "Играть" }));
  });
}
