// The profiler an installation's games start with: chosen in the installation's settings among
// a JFR recording and VisualVM, kept across page loads, then Play starts the game with it. And a
// VisualVM that cannot be prepared (its archive is not the pinned one): the game is not started,
// and the overview says so in the page's language, how to play without the profiler, and the
// launcher's reason beneath.
// FW_INSTALLATION is the installation's id.
import { accessible, bothSizes, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";

/** Follows the notice's link to the settings at both window sizes: the settings land on the
 * profiler field, in view (also once the icons above it are in) and focused. */
async function landsOnTheProfiler(page, overview, link, label, name) {
  for (const size of [{ width: 1280, height: 800 }, { width: 800, height: 600 }]) {
    await page.setViewportSize(size);
    await go(page, overview);
    await page.locator(".play-panel").getByRole("alert").getByRole("link", { name: link }).click();
    const field = page.getByLabel(label);
    await field.waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("group", { name: label === "Профилировщик" ? "Значок" : "Icon", exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await settled(page);
    check(await field.evaluate((element) => element === document.activeElement), `the profiler field is not focused at ${size.width} x ${size.height}`);
    const [box, content] = await Promise.all([field.boundingBox(), page.locator("#content").boundingBox()]);
    check(box && content && box.y >= content.y && box.y + box.height <= content.y + content.height, `the profiler field is out of view at ${size.width} x ${size.height}: ${JSON.stringify(box)} in ${JSON.stringify(content)}`);
    await shot(page, `${name}${size.width === 800 ? "-800" : ""}`);
    await accessible(page, `the settings landed on the profiler at ${size.width} x ${size.height}`);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

export async function profiler() {
  const id = process.env.FW_INSTALLATION;
  check(id, "FW_INSTALLATION must be set");
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await go(page, `/installations/${encodeURIComponent(id)}/settings`);
    const choice = page.getByLabel("Профилировщик");
    await choice.waitFor({ timeout: STEP_TIMEOUT });
    const offered = await choice.locator("option").allTextContents();
    check(offered.length === 3 && offered.some((text) => /^VisualVM/.test(text)), `the profilers offered: ${offered.join(", ")}`);
    // A choice is kept: the settings read again show it.
    await choice.selectOption("visualvm");
    await choice.scrollIntoViewIfNeeded();
    await shot(page, "installation-profiler-visualvm");
    await accessible(page, "VisualVM chosen as the profiler");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await page.reload();
    await home(page);
    await go(page, `/installations/${encodeURIComponent(id)}/settings`);
    await choice.waitFor({ timeout: STEP_TIMEOUT });
    check((await choice.inputValue()) === "visualvm", `the profiler kept: ${await choice.inputValue()}`);
    await choice.selectOption("jfr");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });

    await go(page, `/installations/${encodeURIComponent(id)}`);
    await page.getByRole("button", { name: "Играть" }).click();
    // The fake game records its start and ends at once; Play comes back.
    await page.getByRole("button", { name: "Играть" }).waitFor({ timeout: STEP_TIMEOUT });
  });
}

export async function profilerUnavailable() {
  const id = process.env.FW_INSTALLATION;
  check(id, "FW_INSTALLATION must be set");
  const overview = `/installations/${encodeURIComponent(id)}`;
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await go(page, `${overview}/settings`);
    const choice = page.getByLabel("Профилировщик");
    await choice.waitFor({ timeout: STEP_TIMEOUT });
    await choice.selectOption("visualvm");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });

    await go(page, overview);
    await page.getByRole("button", { name: "Играть" }).click();
    const notice = page.locator(".play-panel").getByRole("alert");
    const reason = "The VisualVM archive does not match its pinned SHA-256 (485 bytes)";
    const said = async (sentence, details, link) => {
      await notice.getByText(sentence, { exact: true }).waitFor({ timeout: 60_000 });
      const detail = await notice.locator(".error-detail pre").textContent();
      check(detail === reason, `the detail under «${details}»: ${detail}`);
      check((await notice.locator(".error-detail summary").innerText()) === details, "the detail is folded under another name");
      check((await notice.getByRole("link", { name: link }).getAttribute("href")) === `#${overview}/settings`, "the link leads elsewhere than the installation's settings");
    };
    await said("Не удалось подготовить профилировщик VisualVM, и игра не запущена. Чтобы играть без него, выберите «Без профилировщика» в настройке «Профилировщик» этой установки.", "Подробности", "Открыть настройки установки");
    await notice.locator(".error-detail summary").click();
    await bothSizes(page, "profiler-unavailable", "a profiler that could not be prepared");
    await landsOnTheProfiler(page, overview, "Открыть настройки установки", "Профилировщик", "profiler-unavailable-landed");

    // In English the same, in English words.
    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    await go(page, overview);
    await said("The VisualVM profiler could not be prepared, and the game was not started. To play without it, choose “No profiler” in this installation’s Profiler setting.", "Details", "Open the installation’s settings");
    await notice.locator(".error-detail summary").click();
    await bothSizes(page, "profiler-unavailable-en", "a profiler that could not be prepared, in English");

    // The link leads to the setting, and without the profiler the game starts.
    await landsOnTheProfiler(page, overview, "Open the installation’s settings", "Profiler", "profiler-unavailable-landed-en");
    const english = page.getByLabel("Profiler");
    await english.selectOption("");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText("Saved", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await go(page, overview);
    await page.getByRole("button", { name: "Play" }).click();
    await notice.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    await shot(page, "profiler-unavailable-played");
  });
}
