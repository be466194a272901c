// The launcher's update as a new user meets it: offered at start with its notes (hostile ones
// shown as text); this launcher cannot put an update in place, says so and offers no install;
// «Позже» is kept for the version by the launcher, so neither a new page load nor another browser
// offers it again; the changelog shows
// ten releases a page, a beta's channel as a word; each screen sends its Discord status; the font size is kept and a
// background is asked of the file dialog only.
import { accessible, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT } from "../browser.mjs";

/** The launcher's page in a browser of its own, noting the commands it has been answered;
 * `pageLater` is a version the page's storage holds from before. */
async function openNoting(pageLater = null) {
  const answered = new Set();
  const opened = await openLauncher({
    route: async (context) => {
      context.on("response", (response) => answered.add(new URL(response.url()).pathname));
      if (pageLater) {
        await context.addInitScript((version) => {
          if (sessionStorage.getItem("seeded")) return;
          sessionStorage.setItem("seeded", "1");
          localStorage.setItem("update-later", version);
        }, pageLater);
      }
    },
  });
  return { ...opened, answered };
}

/** Checks, once the page has looked for an update and for the version put off, that the offer
 * of 99.0.0 does not come. */
async function notOffered({ page, answered }, what) {
  await home(page);
  for (const until = Date.now() + STEP_TIMEOUT; !(answered.has("/ipc/check_for_update") && answered.has("/ipc/get_put_off_update")) && Date.now() < until; ) await page.waitForTimeout(50);
  check(answered.has("/ipc/check_for_update"), `${what} did not look for an update`);
  await page.evaluate(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
  check((await page.getByRole("dialog").count()) === 0, `the offer put off for 99.0.0 came again in ${what}`);
}

export async function updates() {
  await phase(await openNoting(), async (opened) => {
    const { page, answered } = opened;
    // The Discord status each screen sends.
    const statuses = [];
    page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/ipc/discord_set_activity") statuses.push(JSON.parse(request.postData() ?? "{}").key);
    });
    await home(page);
    const offer = page.getByRole("dialog", { name: "Вышла версия 99.0.0" });
    await offer.waitFor({ timeout: STEP_TIMEOUT });
    await offer.getByText("<script>window.__pwned=1</script>", { exact: false }).waitFor();
    check((await page.evaluate(() => window.__pwned)) === undefined, "the notes ran a script");
    // This launcher is no AppImage: it says it cannot update itself and offers no install.
    await offer.getByText("Этот лаунчер установлен не как AppImage и не может обновить себя сам.", { exact: false }).waitFor();
    check((await offer.getByRole("button", { name: "Обновить" }).count()) === 0, "an install that cannot work is offered");
    await shot(page, "update-offer");
    await accessible(page, "the update offer");
    await page.setViewportSize({ width: 800, height: 600 });
    await shot(page, "update-offer-800");
    await accessible(page, "the update offer at 800 x 600");
    await page.setViewportSize({ width: 1280, height: 800 });
    const keptLater = page.waitForResponse((response) => new URL(response.url()).pathname === "/ipc/put_off_update", { timeout: STEP_TIMEOUT });
    await offer.getByRole("button", { name: "Позже" }).click();
    await offer.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    check((await keptLater).ok(), "the launcher did not keep «Позже»");
    // «Позже» holds for this version: a new page load asks again and offers nothing, and nor
    // does another browser, whose storage knows nothing of it.
    answered.clear();
    await page.reload();
    await notOffered(opened, "a new page load");
    await phase(await openNoting(), (other) => notOffered(other, "another browser"));

    await go(page, "/settings/changelog");
    await page.getByText("Release notes 12").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.locator(".release").count()) === 10, "a page of the changelog holds other than ten releases");
    await page.getByText("Страница 1 из 2").waitFor();
    // The channel is a word, and only where a release is not of the main one.
    await page.locator(".release .list-title", { hasText: /^1\.11\.0 · бета · / }).waitFor();
    const titles = (await page.locator(".release .list-title").allInnerTexts()).join(" | ");
    check(!/stable|beta/.test(titles), `the changelog names channels as the service does: ${titles}`);
    await settled(page);
    await shot(page, "settings-changelog");
    await accessible(page, "the changelog");
    for (const until = Date.now() + STEP_TIMEOUT; statuses.at(-1) !== "discord.status.settings" && Date.now() < until; ) await page.waitForTimeout(50);
    check(statuses.includes("discord.status.home") && statuses.at(-1) === "discord.status.settings", `the Discord statuses sent: ${statuses.join(", ")}`);
    // The pager: no going back from the first page, nor on from the last.
    const pager = page.getByRole("navigation", { name: "Страницы", exact: true });
    check(await pager.getByRole("button", { name: "Назад" }).isDisabled(), "the first page offers a previous one");
    await pager.getByRole("button", { name: "Дальше" }).click();
    await page.getByText("Release notes 1", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.locator(".release").count()) === 2, "the last page of the changelog");
    await pager.getByText("Страница 2 из 2").waitFor();
    check(await pager.getByRole("button", { name: "Дальше" }).isDisabled(), "the last page offers a next one");
    check(await pager.getByRole("button", { name: "Назад" }).isEnabled(), "the last page offers no previous one");

    // Appearance: the font size is kept and applied; a background comes only from the file
    // dialog, which a browser tab lacks.
    await go(page, "/settings/appearance");
    await page.getByLabel("Размер").selectOption("18");
    await page.waitForFunction(() => getComputedStyle(document.documentElement).fontSize === "18px", null, { timeout: STEP_TIMEOUT });
    check((await page.evaluate(() => JSON.parse(localStorage.getItem("font")).size)) === 18, "the font size was not kept");
    await page.getByRole("button", { name: "Добавить фон…" }).click();
    await page.getByText("Выбрать папку или файл можно только в окне лаунчера.").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByText("Своих фонов пока нет").waitFor();
    await settled(page);
    await shot(page, "settings-appearance");
    await accessible(page, "the appearance settings");
  });
}

// The version put off by a launcher that kept it in its settings is not offered in a browser.
export async function updatesPutOff() {
  await phase(await openNoting(), (opened) => notOffered(opened, "a browser"));
}

// A version a page put off in its own storage, as the window's page did, goes to the launcher:
// another browser does not offer it either.
export async function updatesPageKept() {
  await phase(await openNoting("99.0.0"), async (opened) => {
    await notOffered(opened, "the page that put it off");
    for (const until = Date.now() + STEP_TIMEOUT; !opened.answered.has("/ipc/put_off_update") && Date.now() < until; ) await opened.page.waitForTimeout(50);
    check(opened.answered.has("/ipc/put_off_update"), "the page did not hand its version to the launcher");
    await opened.page.waitForFunction(() => localStorage.getItem("update-later") === null, null, { timeout: STEP_TIMEOUT }).catch(() => {
      throw new Error("the page still keeps the version it handed to the launcher");
    });
  });
  await phase(await openNoting(), (opened) => notOffered(opened, "another browser"));
}

// A launcher that can replace itself (an AppImage on a writable disk) offers the install; the
// download the fake refuses fails with the reason and nothing is replaced.
export async function updatesInstall() {
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    const offer = page.getByRole("dialog", { name: "Вышла версия 99.0.0" });
    await offer.waitFor({ timeout: STEP_TIMEOUT });
    await offer.getByRole("button", { name: "Обновить" }).click();
    await offer.getByRole("alert").getByText("Обновить лаунчер не удалось.").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "update-failed");
    await accessible(page, "the failed update");
    await offer.getByRole("button", { name: "Позже" }).click();
    await offer.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  });
}
