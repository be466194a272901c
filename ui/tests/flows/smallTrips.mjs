// What a newcomer trips over on the Installations list and in the console, in Russian and English
// at 1280x800 and 800x600, with axe: the new installation dialog closed with Escape, «Отмена» and
// «Создать» gives the focus back to its button, or to the new installation's row; its icons are
// one radio group (one Tab stop, the arrow keys move the choice); a copy says that the worlds
// stay behind; the console's publish says where the log goes and that the link is public before
// anything is sent, and a failed publish says where it did not go.
import { accessible, axe, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";

const LANGUAGES = [
  {
    code: "ru-RU",
    add: "Новая установка",
    cancel: "Отмена",
    create: "Создать",
    copy: "Копировать",
    icon: "Значок",
    noIcon: "Без значка",
    copied: (name, source) => `Копия «${name}» создана без миров: миры не копируются и остаются только в «${source}».`,
    copyName: (name) => `${name} (копия)`,
    publish: "Опубликовать лог…",
    publishTitle: "Опубликовать лог?",
    publishText: "Весь вывод этого окна уйдёт на mclo.gs, и там его сможет прочитать любой, у кого есть ссылка: она публичная.",
    publishConfirm: "Опубликовать",
    publishFailed: "Лог не опубликован на mclo.gs. Публиковать нечего: вывод пуст.",
  },
  {
    code: "en-US",
    add: "New installation",
    cancel: "Cancel",
    create: "Create",
    copy: "Copy",
    icon: "Icon",
    noIcon: "No icon",
    copied: (name, source) => `The copy “${name}” was made without worlds: worlds are not copied and stay in “${source}” only.`,
    copyName: (name) => `${name} (copy)`,
    publish: "Publish log…",
    publishTitle: "Publish the log?",
    publishText: "All the output in this window goes to mclo.gs, where anyone with the link can read it: the link is public.",
    publishConfirm: "Publish",
    publishFailed: "The log was not published on mclo.gs. There is nothing to publish: the output is empty.",
  },
];
const SIZES = [
  { width: 1280, height: 800 },
  { width: 800, height: 600 },
];

/** What has the focus, told as its tag, its label or text, and the row it stands in. */
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    return {
      tag: element?.tagName ?? "",
      name: element?.getAttribute("aria-label") ?? element?.textContent?.trim() ?? "",
      type: element?.getAttribute("type") ?? "",
      row: element?.closest(".list-item")?.querySelector(".list-title")?.textContent ?? null,
      inPicker: Boolean(element?.closest(".icon-picker")),
      checked: element instanceof HTMLInputElement && element.checked,
    };
  });
}

/** Every axe finding in the dialog, minor ones too. */
async function dialogClean(page, what) {
  const results = await axe(page).include("[role=dialog]").analyze();
  const found = results.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  check(found.length === 0, `accessibility of ${what}:\n${found.join("\n")}`);
}

async function dialogAt(page, words, size) {
  const label = `${words.code} ${size.width}x${size.height}`;
  await go(page, "/installations");
  await settled(page);
  const opener = page.getByRole("button", { name: words.add, exact: true });
  const dialog = page.getByRole("dialog", { name: words.add });
  const open = async () => {
    await opener.focus();
    await page.keyboard.press("Enter");
    await dialog.waitFor({ timeout: STEP_TIMEOUT });
    await dialog.getByRole("group", { name: words.icon, exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.evaluate(() => document.activeElement?.getAttribute("name"))) === "name", `${label}: the name field does not have the focus in the open dialog`);
  };
  const backOnOpener = async (how) => {
    await dialog.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    const now = await focused(page);
    check(now.tag === "BUTTON" && now.name === words.add, `${label}: after ${how} the focus is on ${now.tag} "${now.name}", not on «${words.add}»`);
  };

  await open();
  await page.keyboard.press("Escape");
  await backOnOpener("Escape");

  await open();
  await shot(page, `small-trips-dialog-${words.code}-${size.width}`);
  await accessible(page, `the new installation dialog (${label})`);
  await dialogClean(page, `the new installation dialog (${label})`);
  // The icons are one Tab stop: from the chosen one Tab leaves the group, and the arrows move
  // the choice within it.
  const chosen = dialog.getByRole("radio", { name: words.noIcon, exact: true });
  await chosen.focus();
  await page.keyboard.press("ArrowRight");
  const moved = await focused(page);
  check(moved.inPicker && moved.checked && moved.name !== words.noIcon, `${label}: the right arrow did not choose the next icon (${JSON.stringify(moved)})`);
  check(!(await chosen.isChecked()), `${label}: «${words.noIcon}» is still chosen beside ${moved.name}`);
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement.closest(".icon-choice")).outlineStyle);
  check(ring !== "none", `${label}: the icon reached by the arrow shows no focus ring`);
  await shot(page, `small-trips-icon-focus-${words.code}-${size.width}`);
  await page.keyboard.press("Tab");
  const after = await focused(page);
  check(!after.inPicker, `${label}: Tab from the chosen icon went to another icon, ${after.name}`);
  await page.keyboard.press("Shift+Tab");
  const back = await focused(page);
  check(back.inPicker && back.name === moved.name, `${label}: Shift+Tab came back to ${back.name}, not the chosen ${moved.name}`);
  await dialog.getByRole("button", { name: words.cancel, exact: true }).click();
  await backOnOpener(`«${words.cancel}»`);

  const name = `Фокус ${words.code} ${size.width}`;
  await open();
  await dialog.locator("select[name=version] option", { hasText: "1.21.1" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  await dialog.locator("input[name=name]").fill(name);
  await dialog.getByRole("button", { name: words.create, exact: true }).click();
  await dialog.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  await page.waitForFunction((wanted) => document.activeElement?.closest(".list-item")?.querySelector(".list-title")?.textContent === wanted, name, { timeout: STEP_TIMEOUT }).catch(() => {});
  const made = await focused(page);
  check(made.tag === "A" && made.row === name, `${label}: after «${words.create}» the focus is on ${made.tag} "${made.name}" in the row ${made.row}, not on the new row`);

  // A copy says at once that it has no worlds.
  const row = page.locator(".list-item", { has: page.getByText(name, { exact: true }) });
  await row.getByRole("button", { name: words.copy, exact: true }).click();
  await page.getByRole("status").getByText(words.copied(words.copyName(name), name), { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
  await settled(page);
  await shot(page, `small-trips-copied-${words.code}-${size.width}`);
  await accessible(page, `the copy's note (${label})`);
}

async function consoleAt(words, size) {
  const label = `${words.code} ${size.width}x${size.height}`;
  await phase(await openLauncher({ path: "/console.html?name=Trips&id=trips", viewport: size }), async ({ page }) => {
    const sent = [];
    page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/ipc/upload_logs_to_pastebin") sent.push(request.postData());
    });
    const publish = page.getByRole("button", { name: words.publish, exact: true });
    await publish.waitFor({ timeout: STEP_TIMEOUT });
    await publish.click();
    const question = page.getByRole("alertdialog", { name: words.publishTitle });
    await question.getByText(words.publishText, { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, `small-trips-publish-${words.code}-${size.width}`);
    await accessible(page, `the publish question (${label})`);
    await question.getByRole("button", { name: words.cancel, exact: true }).click();
    await question.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    check(sent.length === 0, `${label}: the log went out though the question was answered «${words.cancel}»`);
    const now = await focused(page);
    check(now.name === words.publish, `${label}: after «${words.cancel}» the focus is on ${now.tag} "${now.name}"`);

    await publish.click();
    await question.getByRole("button", { name: words.publishConfirm, exact: true }).click();
    const failure = page.getByRole("alert");
    await failure.waitFor({ timeout: STEP_TIMEOUT });
    const said = (await failure.locator(".notice-text").innerText()).split("\n")[0];
    check(said === words.publishFailed, `${label}: the failed publish reads "${said}"`);
    check(sent.length === 1, `${label}: ${sent.length} publishes sent`);
    await shot(page, `small-trips-publish-failed-${words.code}-${size.width}`);
    await accessible(page, `the failed publish (${label})`);
  });
}

export async function smallTrips() {
  for (const words of LANGUAGES) {
    await phase(await openLauncher(), async ({ page }) => {
      await home(page);
      if (words.code !== "ru-RU") await switchLanguage(page, words.code, "Save", "Settings", "Saved");
      for (const size of SIZES) {
        await page.setViewportSize(size);
        await dialogAt(page, words, size);
      }
    });
    for (const size of SIZES) await consoleAt(words, size);
  }
}
