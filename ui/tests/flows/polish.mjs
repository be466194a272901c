// What players notice besides the main roads: a screen whose module does not come shows a
// retry instead of a blank page; an opener without a desktop says so; a first visit of a screen
// flashes no loading text; primary buttons read in every accent and theme; the layout holds at
// 800 x 600; the snapshots card says when snapshots are taken and follows the setting.
import { accessible, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT } from "../browser.mjs";
import { contrastOf } from "./contrast.mjs";

const SCREENS = ["/", "/installations", "/accounts", "/settings", "/settings/appearance", "/settings/java", "/settings/minecraft", "/settings/network", "/settings/data"];

async function noBlankPage() {
  let blocked = true;
  const opened = await openLauncher({
    route: (context) => context.route(/\/assets\/AccountsPage-[^/]*\.js$/, (request) => (blocked ? request.abort("connectionrefused") : request.continue())),
  });
  await phase(opened, async ({ page }) => {
    await home(page);
    await go(page, "/accounts");
    const failed = page.getByTestId("screen-failed");
    await failed.getByRole("heading", { name: "Этот экран не загрузился" }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "screen-failed");
    await accessible(page, "a screen that failed");
    // The rest of the page goes on.
    await page.getByRole("link", { name: "Главная" }).click();
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: STEP_TIMEOUT });
    await go(page, "/accounts");
    await failed.waitFor({ timeout: STEP_TIMEOUT });
    blocked = false;
    await failed.getByRole("button", { name: "Повторить" }).click();
    await page.getByRole("heading", { name: "Аккаунты" }).waitFor({ timeout: STEP_TIMEOUT });
  });
}

async function polish() {
  await phase(await openLauncher(), async ({ page, missing }) => {
    await home(page);
    await page.getByRole("heading", { name: "Главная" }).waitFor({ timeout: STEP_TIMEOUT });
    // Once the page has fetched every screen's module ahead, no first visit shows the screen's
    // loading text.
    await page.waitForFunction(() => performance.getEntriesByName("fernwick:screens_preloaded").length > 0, null, { timeout: STEP_TIMEOUT });
    await page.evaluate(() => {
      window.__loadingSeen = [];
      new MutationObserver(() => {
        // The screen's own loading text (a screen whose data is still coming may say so inside it).
        const loading = [...document.querySelectorAll("[data-testid=screen-loading], main p.page")].some((p) => p.textContent === "Загрузка…");
        if (loading) window.__loadingSeen.push(location.hash);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    for (const route of SCREENS) {
      await go(page, route);
      await settled(page);
    }
    await go(page, "/installations");
    await page.getByRole("link", { name: /Полировка/ }).click();
    for (const tab of ["Настройки", "Моды", "Ресурспаки", "Шейдеры", "Обзор"]) {
      await page.getByRole("tab", { name: tab }).click();
      await settled(page);
    }
    const seen = await page.evaluate(() => window.__loadingSeen);
    check(seen.length === 0, `a first visit showed the loading text on ${[...new Set(seen)].join(", ")}`);

    // Without a desktop the folder cannot be opened: the page says so instead of nothing.
    await page.getByRole("button", { name: "Открыть папку" }).click();
    await page.getByRole("alert").getByText("Открыть папку не вышло: у этого компьютера нет рабочего стола, где её показать.").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "installation-open-folder-failed");

    // The snapshots card says when snapshots are taken, and that the setting turned them off.
    const card = page.getByTestId("snapshots");
    await card.getByText("Снимок делается перед обновлением или переустановкой сборки модов.").waitFor();
    await go(page, "/settings");
    await page.getByRole("switch", { name: "Делать снимки установок перед обновлением сборки" }).uncheck();
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });
    await go(page, "/installations");
    await page.getByRole("link", { name: /Полировка/ }).click();
    await card.getByText("Снимки перед обновлением сборки выключены в основных настройках.").waitFor({ timeout: STEP_TIMEOUT });

    // Every accent, in both themes: white on a filled button and the accent's text on the page
    // read at 4.5:1 or better.
    for (const theme of ["Тёмная", "Светлая"]) {
      await go(page, "/settings/appearance");
      await page.getByRole("radio", { name: theme }).check();
      const swatches = await page.locator(".swatch").count();
      for (let i = 0; i < swatches; i++) {
        await go(page, "/settings/appearance");
        await page.locator(".swatch").nth(i).click();
        await go(page, "/installations");
        const button = page.getByRole("button", { name: "Новая установка" });
        await button.waitFor();
        const ratio = await contrastOf(button);
        check(ratio >= 4.5, `${theme}, accent ${i + 1}: the primary button reads at ${ratio.toFixed(2)}:1`);
        await accessible(page, `the installations in ${theme}, accent ${i + 1}`);
        await go(page, "/");
        const link = page.getByRole("link", { name: "Управление аккаунтами" });
        await link.waitFor();
        const textRatio = await contrastOf(link);
        check(textRatio >= 4.5, `${theme}, accent ${i + 1}: a link in the accent reads at ${textRatio.toFixed(2)}:1`);
        await accessible(page, `home in ${theme}, accent ${i + 1}`);
        await shot(page, `accent-${theme === "Тёмная" ? "dark" : "light"}-${i + 1}`);
      }
    }
    await go(page, "/settings/appearance");
    await page.getByRole("radio", { name: "Тёмная" }).check();
    await page.locator(".swatch").first().click();

    // 800 x 600: nothing sticks out sideways, every screen still reads.
    await page.setViewportSize({ width: 800, height: 600 });
    for (const route of [...SCREENS, "/installations"]) {
      await go(page, route);
      await settled(page);
      const overflow = await page.evaluate(() => {
        const main = document.querySelector("main");
        return { page: document.documentElement.scrollWidth - window.innerWidth, main: main ? main.scrollWidth - main.clientWidth : 0 };
      });
      check(overflow.page <= 0 && overflow.main <= 1, `${route} sticks out at 800 x 600: ${JSON.stringify(overflow)}`);
      await shot(page, `small${route.replaceAll("/", "-") || "-home"}`);
    }
    await page.getByRole("button", { name: "Новая установка" }).click();
    await page.getByRole("dialog").locator("select[name=version] option").first().waitFor({ state: "attached", timeout: STEP_TIMEOUT });
    await shot(page, "small-installations-add");
    const fits = await page.getByRole("dialog").evaluate((box) => box.getBoundingClientRect().bottom <= window.innerHeight && box.getBoundingClientRect().right <= window.innerWidth);
    check(fits, "the new installation dialog does not fit 800 x 600");
    check(missing.length === 0, `the page asked for what the launcher does not have: ${[...new Set(missing)].join(", ")}`);
  });
  await noBlankPage();
}

export { polish };
