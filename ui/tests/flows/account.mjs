// Signing in to the product account from the page, as a new player who needs it: posting in the
// feed (`account`) or joining a lobby from an invitation typed on the co-op screen
// (`accountDesktop`) first says to sign in and links to the accounts screen; there the product
// sign-in waits for the browser and shows its address to copy, as a link and with a button that
// opens it from the page, and once it is done the player is back where the link was, the typed
// invitation still there. Without a desktop (`account`) the launcher cannot open a browser: the
// card says so and never promises one; its button opens the address in a new tab, and says so
// when the browser refuses the tab. With one (`accountDesktop`) the launcher hands the address to
// the desktop's opener, a fake xdg-open that writes it to FW_OPENED and finds no browser the first
// time: the card says the browser did not open; asked again, it does, and the flow opens the
// address as the desktop's browser would. The fake account service's authorize page sends the
// browser back to the launcher; then the player hosts a lobby and posts in the feed. Both sizes
// and axe on the accounts screen.
import { existsSync, readFileSync } from "node:fs";
import { accessible, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT } from "../browser.mjs";

/** Lets the browser reach the fake account service and the launcher's sign-in listener (both on
 * loopback ports other than the page's). */
async function loopbackServices(context) {
  const page = new URL(process.env.FW_URL).origin;
  await context.route(
    (address) => address.hostname === "127.0.0.1" && address.origin !== page,
    (request) => request.continue(),
  );
}

/** Screenshots and axe at both sizes, with `inView` (when given) scrolled into view. */
async function bothSizes(page, name, inView) {
  for (const [width, height] of [
    [1280, 800],
    [800, 600],
  ]) {
    await page.setViewportSize({ width, height });
    if (inView) await inView.scrollIntoViewIfNeeded();
    await shot(page, `${name}-${width}`);
    await accessible(page, `${name} at ${width} x ${height}`);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** The address the fake xdg-open was handed last that is a sign-in page. */
async function openedSignIn(file) {
  const until = Date.now() + STEP_TIMEOUT;
  for (;;) {
    const lines = existsSync(file) ? readFileSync(file, "utf8").split("\n") : [];
    const found = lines.find((line) => line.includes("/oauth/authorize?"));
    if (found) return found.trim();
    check(Date.now() < until, `no sign-in address reached the desktop's opener: ${lines.join(" | ")}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** The invitation the player types on the co-op screen before the sign-in. */
const INVITATION = "fernwick://join/friendlobby42";

/** Follows the "sign in first" link a failure shows; answers the screen's heading it left. */
async function needsSignIn(page, desktop) {
  if (desktop) {
    // Joining a lobby needs the product account: the co-op screen says so.
    await go(page, "/coop");
    const heading = page.getByRole("heading", { name: "Совместная игра", level: 1 });
    await page.getByRole("heading", { name: "Позвать друзей в свой мир" }).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByLabel("Приглашение", { exact: true }).fill(INVITATION);
    await page.getByRole("button", { name: "Присоединиться", exact: true }).click();
    return { heading, link: page.getByRole("alert").filter({ hasText: "Fernwick" }).first() };
  }
  // Posting needs the product account: the feed says so and leads to the sign-in.
  await go(page, "/feed");
  // The feed has loaded (a later load would clear the failure shown).
  await page.locator("article.post").first().waitFor({ timeout: STEP_TIMEOUT });
  await settled(page);
  await page.getByLabel("Новая публикация").fill("Сначала без аккаунта");
  await page.getByRole("button", { name: "Опубликовать" }).click();
  return { heading: page.getByRole("heading", { name: "Лента", level: 1 }), link: page.getByRole("alert").filter({ hasText: "Войдите в аккаунт Fernwick" }).first() };
}

/** The copy button is drawn as a button: a face and an edge of its own, not bare text. */
async function drawnAsButton(button) {
  const look = await button.evaluate((element) => {
    const style = getComputedStyle(element);
    return { background: style.backgroundColor, border: style.borderTopColor };
  });
  const seen = (colour) => colour !== "transparent" && !/^rgba\(.*,\s*0\)$/.test(colour);
  check(seen(look.background) && seen(look.border), `«Копировать» is drawn as bare text: ${JSON.stringify(look)}`);
}

async function signIn(page, context, url, desktop) {
  const { heading, link } = await needsSignIn(page, desktop);
  await link.waitFor({ timeout: STEP_TIMEOUT });
  await link.getByRole("link", { name: "Войти в аккаунт Fernwick" }).click();
  await page.getByRole("heading", { name: "Аккаунты", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });

  const card = page.locator(".card", { has: page.getByRole("heading", { name: "Аккаунт Fernwick" }) });
  await card.getByRole("button", { name: "Войти в Fernwick" }).click();
  const address = card.getByLabel("Адрес входа");
  await address.waitFor({ timeout: STEP_TIMEOUT });
  const shown = await address.inputValue();
  check(shown.includes("/oauth/authorize?client_id=fernwick-launcher"), `the address shown: ${shown}`);
  // No browser came up (none headless; the desktop's opener failed the first time): the card
  // says so and to open the address, never that a browser opened or will open.
  await card.getByText("Браузер не открылся. Откройте этот адрес в браузере, чтобы войти", { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
  check((await card.getByText("Завершите вход в открывшемся браузере", { exact: false }).count()) === 0, "the card says a browser opened");
  check((await card.getByText("Вход откроется в браузере", { exact: false }).count()) === 0, "the card still promises a browser");
  // One control opens the sign-in page from here: the button that says how the opening went.
  const openers = await card.getByRole("link").or(card.getByRole("button")).filter({ hasText: /страниц[уа] входа/i }).allInnerTexts();
  check(openers.length === 1 && openers[0] === "Открыть страницу входа", `the card's ways to open the sign-in page: ${openers.join(" | ")}`);
  await bothSizes(page, desktop ? "accounts-fernwick-not-opened" : "accounts-fernwick-address");
  if (desktop) {
    // Asked again, the opener finds the browser.
    await card.getByRole("button", { name: "Войти в Fernwick" }).click();
    await card.getByText("Завершите вход в открывшемся браузере", { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
  }
  await drawnAsButton(card.getByRole("button", { name: "Копировать" }));
  await card.getByRole("button", { name: "Копировать" }).click();
  await card.getByText("Адрес скопирован").waitFor({ timeout: STEP_TIMEOUT });
  check((await page.evaluate(() => navigator.clipboard.readText())) === shown, "the copied address differs from the one shown");
  if (desktop) await bothSizes(page, "accounts-fernwick-opened");

  if (desktop) {
    // The desktop's browser opens what the launcher handed its opener.
    const handed = await openedSignIn(process.env.FW_OPENED);
    check(handed === shown, `the opener got ${handed}, the page shows ${shown}`);
    const browser = await context.newPage();
    await browser.goto(handed);
    await browser.getByText("Вход выполнен.", { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
    await browser.close();
  } else {
    // A browser that refuses the new tab: the card says so and points to the copy.
    await page.evaluate(() => {
      window.__open = window.open;
      window.open = () => null;
    });
    await card.getByRole("button", { name: "Открыть страницу входа" }).click();
    const refused = card.getByText("Браузер не дал открыть вкладку: скопируйте адрес и откройте его в браузере сами.");
    await refused.waitFor({ timeout: STEP_TIMEOUT });
    await bothSizes(page, "accounts-fernwick-tab-refused", refused);
    await page.evaluate(() => (window.open = window.__open));
    // Opened from the page, in a new tab of the player's browser; the sign-in page waits until
    // the card has said so.
    let comeBack;
    const held = new Promise((resolve) => (comeBack = resolve));
    await context.route(/\/oauth\/authorize\?/, async (request) => {
      await held;
      await request.continue();
    });
    const tab = context.waitForEvent("page");
    await card.getByRole("button", { name: "Открыть страницу входа" }).click();
    const opened = await tab;
    await card.getByText("Страница входа открыта в новой вкладке.").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "accounts-fernwick-tab-opened");
    comeBack();
    await opened.getByText("Вход выполнен.", { exact: false }).waitFor({ timeout: STEP_TIMEOUT });
    await opened.close();
  }
  // Signed in, the player is back where the link was, with what they had typed there.
  await heading.waitFor({ timeout: STEP_TIMEOUT });
  if (desktop) {
    const typed = await page.getByLabel("Приглашение", { exact: true }).inputValue();
    check(typed === INVITATION, `the invitation typed before the sign-in reads «${typed}»`);
  }
  await bothSizes(page, desktop ? "accounts-fernwick-back-coop" : "accounts-fernwick-back-feed");
  await go(page, "/accounts");
  await card.getByText("Вы вошли как nick").waitFor({ timeout: STEP_TIMEOUT });
  check((await card.getByLabel("Адрес входа").count()) === 0, "the address stays after the sign-in");
  await page.locator(".list-item", { hasText: "nick" }).getByText("Аккаунт Fernwick").waitFor();
  // Signed in, the card offers another account rather than the sign-in it has done.
  check((await card.getByRole("button", { name: "Войти в Fernwick" }).count()) === 0, "the card still offers to sign in");
  await card.getByRole("button", { name: "Войти в другой аккаунт" }).waitFor();
  await bothSizes(page, desktop ? "accounts-fernwick-signed-in-desktop" : "accounts-fernwick-signed-in");
}

async function hostAndPost(page) {
  await go(page, "/coop");
  await page.getByRole("heading", { name: "Позвать друзей в свой мир" }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("combobox").first().selectOption({ label: "Сервер" });
  await page.getByRole("button", { name: "Открыть лобби" }).click();
  await page.getByRole("heading", { name: "Ваше лобби" }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("button", { name: "Закрыть лобби" }).click();
  await page.getByRole("heading", { name: "Позвать друзей в свой мир" }).waitFor({ timeout: STEP_TIMEOUT });

  await go(page, "/feed");
  await page.getByLabel("Новая публикация").fill("Первый пост после входа");
  await page.getByRole("button", { name: "Опубликовать" }).click();
  const mine = page.locator("article.post", { hasText: "Первый пост после входа" });
  await mine.waitFor({ timeout: STEP_TIMEOUT });
  // The feed's first page, still on its way when the post went out, does not push it out.
  await page.locator("article.post").nth(1).waitFor({ timeout: STEP_TIMEOUT });
  check(await mine.isVisible(), "the new post left the feed when its first page came");
}

function signInPhase(desktop) {
  return async () => {
    const opened = await openLauncher({ route: loopbackServices });
    await phase(opened, async ({ page, context, url }) => {
      await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: url });
      await home(page);
      await signIn(page, context, url, desktop);
      await hostAndPost(page);
    });
  };
}

export const account = signInPhase(false);
export const accountDesktop = signInPhase(true);
