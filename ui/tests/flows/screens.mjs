// Every screen of the route table, as a player walks them, at 1280 x 800 and at 800 x 600 (one
// size a phase): each is checked with axe (no serious or critical violation, headings in order,
// one main landmark with a heading of the first level), nothing sticks out sideways, no cards
// touch, no text field cuts its placeholder short, no message key or source slug shows in place
// of words, and a screenshot is kept of it. The console
// window is walked too, and at both sizes a sidebar item has a tooltip only where its label is
// hidden. Beside that, what holds on every screen: the skip link is the first stop
// of the keyboard and leads to the screen, text fields keep their context menu while the rest
// of the page has none, the accent swatches have names, the storage counts a game version's
// shared files once, and an offline account is told why it wears no skin. Each dialog the screens
// open (a new installation with its version list and a loader chosen, the import, a question
// before a deletion, a report) keeps its actions inside the window, where a click hits them
// without scrolling.
// FW_INSTALLATION and FW_SECOND are the two installations of 1.21.1 the test made (each with
// a mod of FW_MOD_BYTES bytes, their version's folder FW_VERSION_BYTES bytes), FW_ARTICLE a
// news post's id, FW_NICKNAME a profile's and FW_SERVER a catalogue server's.
import { axe, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT, visibleText } from "../browser.mjs";

const SIZES = { large: { width: 1280, height: 800 }, small: { width: 800, height: 600 } };

/** Rules of moderate impact that a screen must pass too: the ones a reader of headings and
 * landmarks meets on every screen. */
const STRUCTURE = new Set(["heading-order", "landmark-one-main", "page-has-heading-one", "aria-required-children"]);

/** The route table's paths, each with a name for its screenshot. */
function routes(env) {
  const id = encodeURIComponent(env.FW_INSTALLATION);
  const installation = ["", "/settings", "/mods", "/resourcepacks", "/shaders", "/add", "/add/mods", "/add/resourcepacks", "/add/shaders", "/add/worlds"].map((tab) => [`/installations/${id}${tab}`, `installation${tab.replaceAll("/", "-")}`]);
  const settings = ["", "/appearance", "/java", "/minecraft", "/network", "/data", "/changelog"].map((tab) => [`/settings${tab}`, `settings${tab.replaceAll("/", "-")}`]);
  return [
    ["/", "home"],
    ["/installations", "installations"],
    ...installation,
    ["/accounts", "accounts"],
    ["/modpacks", "modpacks"],
    ...settings,
    ["/news", "news"],
    [`/news/${env.FW_ARTICLE}`, "news-article"],
    ["/feed", "feed"],
    ["/feed/trending", "feed-trending"],
    ["/feed/bookmarks", "feed-bookmarks"],
    ["/profile", "profile"],
    [`/profile/${encodeURIComponent(env.FW_NICKNAME)}`, "profile-other"],
    ["/communities", "communities"],
    [`/communities/${encodeURIComponent(env.FW_SERVER)}`, "communities-server"],
    ["/skins", "skins"],
    ["/coop", "coop"],
    ["/no-such-screen", "not-found"],
  ];
}

async function structureAndAxe(page, name, alsoRules = []) {
  const results = await axe(page).analyze();
  const bad = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical" || STRUCTURE.has(v.id) || alsoRules.includes(v.id));
  const text = bad.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).slice(0, 5).join(", ")}`).join("\n");
  check(bad.length === 0, `accessibility of ${name}:\n${text}`);
}

async function fits(page, name) {
  const overflow = await page.evaluate(() => {
    const main = document.querySelector("main");
    return { page: document.documentElement.scrollWidth - window.innerWidth, main: main ? main.scrollWidth - main.clientWidth : 0 };
  });
  check(overflow.page <= 0 && overflow.main <= 1, `${name} sticks out sideways: ${JSON.stringify(overflow)}`);
}

/** Cards side by side or one under another keep a gap: none overlaps or touches its neighbour. */
async function cardsApart(page, name) {
  const touching = await page.evaluate(() => {
    const found = [];
    for (const parent of new Set([...document.querySelectorAll(".card")].map((card) => card.parentElement))) {
      const cards = [...parent.children].filter((child) => child.classList.contains("card") && child.checkVisibility()).map((card) => card.getBoundingClientRect());
      for (let i = 0; i < cards.length; ++i)
        for (let j = i + 1; j < cards.length; ++j) {
          const [a, b] = [cards[i], cards[j]];
          const apart = a.right + 4 <= b.left || b.right + 4 <= a.left || a.bottom + 4 <= b.top || b.bottom + 4 <= a.top;
          if (!apart) found.push(`${parent.className || parent.tagName} #${i} and #${j}`);
        }
    }
    return found;
  });
  check(touching.length === 0, `${name} has cards that touch or overlap: ${touching.join(", ")}`);
}

/** Words a Russian page must not show: message keys and the sources' own slugs. */
async function readsAsWords(page, name) {
  const text = await visibleText(page);
  const key = text.match(/\b(common|nav|app|settings|installation|installations|addContent|modpack|modpacks|import|coop|skins|news|feed|profile|communities|accounts|console|snapshots|play|category|versions|loaders)\.[a-zA-Z]\w*/);
  check(!key, `${name} shows the message key ${key?.[0]}`);
  const slug = text.match(/\b(release|fabric|forge|neoforge|quilt|modpack_update|modpack_reinstall|shared_game_dir)\b/);
  check(!slug, `${name} shows the slug "${slug?.[0]}"`);
}


/** Every empty text field's placeholder fits in it: one cut short hides what the field is for. */
async function placeholdersFit(page, name) {
  const cut = await page.evaluate(() => {
    const context = document.createElement("canvas").getContext("2d");
    return [...document.querySelectorAll("input[placeholder]")]
      .filter((input) => input.value === "" && input.checkVisibility())
      .filter((input) => {
        const style = getComputedStyle(input);
        context.font = style.font;
        const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        return context.measureText(input.placeholder).width > room + 1;
      })
      .map((input) => input.placeholder);
  });
  check(cut.length === 0, `${name} cuts the placeholders ${cut.map((text) => `"${text}"`).join(", ")}`);
}

/** The screen has come: its content, or the failure it says (a service the test does not play). */
async function shown(page, route) {
  await page
    .locator("main .card:visible, main .empty:visible, main .list:visible, main [role=alert]:visible")
    .first()
    .waitFor({ timeout: STEP_TIMEOUT })
    .catch(() => check(false, `${route} shows neither its content nor a failure`));
  await page.getByText(/Загрузка…|Поиск…/).first().waitFor({ state: "detached", timeout: STEP_TIMEOUT }).catch(() => {});
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)))));
}

async function walk(page, env, size) {
  for (const [route, name] of routes(env)) {
    await go(page, route);
    await shown(page, route);
    await readsAsWords(page, route);
    await fits(page, route);
    await cardsApart(page, route);
    await placeholdersFit(page, route);
    await structureAndAxe(page, route);
    await shot(page, `screens-${size}-${name}`);
  }
}

/** Every button of the open dialog's footer lies inside the window and is what a click at its
 * middle hits: nothing covers it and nothing has to be scrolled to reach it. */
async function actionsInView(page, name) {
  const buttons = await page.evaluate(() =>
    [...document.querySelectorAll("[role=dialog] button, [role=alertdialog] button")]
      .filter((button) => button.closest(".dialog-buttons") && button.checkVisibility())
      .map((button) => {
        const box = button.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        const inside = box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth;
        return { text: button.textContent, bottom: Math.round(box.bottom), reachable: inside && hit !== null && button.contains(hit) };
      }),
  );
  check(buttons.length > 0, `${name} shows no actions in its footer`);
  const out = buttons.filter((button) => !button.reachable);
  check(out.length === 0, `${name} has actions out of reach: ${out.map((button) => `"${button.text}" ending at y=${button.bottom}`).join(", ")}`);
}

/** The dialog as it opened: its actions in reach, axe, a screenshot; then closed by `close`. */
async function dialogChecked(page, dialog, name, size, close) {
  await dialog.waitFor({ timeout: STEP_TIMEOUT });
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)))));
  await actionsInView(page, name);
  await structureAndAxe(page, name);
  await shot(page, `screens-${size}-dialog-${name.replaceAll(" ", "-")}`);
  await close();
  await dialog.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
}

async function dialogs(page, env, size) {
  await go(page, "/installations");
  await shown(page, "/installations");
  await page.getByRole("button", { name: "Новая установка" }).click();
  const create = page.getByRole("dialog", { name: "Новая установка" });
  const versions = create.locator("select[name=version]");
  await versions.locator("option", { hasText: "1.21.1" }).first().waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  await versions.selectOption("1.21.1");
  await create.getByRole("radio", { name: "Fabric", exact: true }).check();
  await create.locator("select[name=loader_version] option").first().waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  await dialogChecked(page, create, "new installation", size, () => create.getByRole("button", { name: "Отмена" }).click());

  await page.getByRole("button", { name: "Импорт", exact: true }).click();
  const importing = page.getByRole("dialog", { name: "Импорт установок" });
  await importing.waitFor({ timeout: STEP_TIMEOUT });
  await importing.getByText("Загрузка…").waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  await dialogChecked(page, importing, "import", size, () => importing.getByRole("button", { name: "Закрыть" }).click());

  await go(page, `/installations/${encodeURIComponent(env.FW_INSTALLATION)}/mods`);
  await page.getByRole("button", { name: /^Удалить/ }).first().click();
  const question = page.getByRole("alertdialog");
  await dialogChecked(page, question, "delete question", size, () => question.getByRole("button", { name: "Отмена" }).click());

  await go(page, "/feed");
  await page.locator("article.post").first().waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("button", { name: "Пожаловаться" }).first().click();
  const report = page.getByRole("dialog", { name: "Жалоба на публикацию" });
  await dialogChecked(page, report, "report", size, () => report.getByRole("button", { name: "Отмена" }).click());
}

/** The skip link is the first stop of the keyboard, and it takes the focus to the screen. */
async function skipLink(page) {
  await go(page, "/installations");
  await shown(page, "/installations");
  await page.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
  await page.keyboard.press("Tab");
  const first = await page.evaluate(() => document.activeElement?.textContent);
  check(first === "К содержимому", `the first stop of the keyboard is "${first}"`);
  await shot(page, "skip-link");
  await page.keyboard.press("Enter");
  const focused = await page.evaluate(() => document.activeElement?.id);
  check(focused === "content", `the skip link left the focus on "${focused}"`);
  check((await page.evaluate(() => location.hash)) === "#/installations", "the skip link changed the route");
}

/** A context menu asked for on a text field opens; elsewhere the page cancels it. */
async function fieldMenus(page) {
  await go(page, "/coop");
  await page.getByLabel("Приглашение").waitFor({ timeout: STEP_TIMEOUT });
  const cancelled = (selector) =>
    page.evaluate((target) => !document.querySelector(target).dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true })), selector);
  check(!(await cancelled("input[placeholder='Ссылка или код лобби']")), "a text field lost its context menu (paste)");
  check(await cancelled("h1"), "the page's own context menu is not cancelled");
}

/** Each sidebar item is named once: where its label shows, no tooltip says it again (and covers
 * the item below); where only the icon shows, the tooltip names it. */
async function sidebarNames(page, size) {
  await go(page, "/installations");
  await shown(page, "/installations");
  const items = await page.locator("nav.sidebar a").evaluateAll((links) =>
    links.map((link) => {
      const label = link.querySelector(".sidebar-label");
      return { label: label.textContent, shown: label.getBoundingClientRect().width > 1, title: link.getAttribute("title") };
    }),
  );
  check(items.length === 10, `the sidebar has ${items.length} items`);
  const iconsOnly = size === "small";
  for (const item of items) {
    check(item.shown !== iconsOnly, `at the ${size} size the label "${item.label}" is ${item.shown ? "shown" : "hidden"}`);
    const expected = item.shown ? null : item.label;
    check(item.title === expected, `the sidebar item "${item.label}" has the tooltip ${JSON.stringify(item.title)}, not ${JSON.stringify(expected)}`);
  }
}

async function swatchNames(page) {
  await go(page, "/settings/appearance");
  const names = await page.locator(".swatch").evaluateAll((swatches) => swatches.map((swatch) => swatch.getAttribute("aria-label")));
  check(JSON.stringify(names) === JSON.stringify(["Зелёный", "Синий", "Фиолетовый", "Янтарный", "Красный"]), `the accent swatches are named ${names.join(", ")}`);
}

/** Two installations of one version share its folder: each counts its own mod, the folder
 * stands once. */
async function storage(page, env) {
  await go(page, "/settings/data");
  const versions = page.getByTestId("storage-versions");
  await versions.waitFor({ timeout: STEP_TIMEOUT });
  // Whole kibibytes and mebibytes, so that each reads as a whole number in its unit.
  const row = (name) => page.getByTestId("storage-installation").filter({ has: page.getByText(name, { exact: true }) }).locator(".muted");
  const sizes = [await row("Обход").innerText(), await row("Второй обход").innerText()];
  const own = new RegExp(`^${Number(env.FW_MOD_BYTES) / 1024}\\s`);
  check(sizes.length === 2 && sizes.every((text) => own.test(text)), `the installations measure ${sizes.join(" | ")}, each holds only its mod of ${env.FW_MOD_BYTES} bytes`);
  const shared = await versions.locator(".muted").innerText();
  check(new RegExp(`^${Number(env.FW_VERSION_BYTES) / 1024 / 1024}\\s`).test(shared), `the shared version files measure ${shared}, their folder holds ${env.FW_VERSION_BYTES} bytes`);
}

async function offlineSkin(page) {
  await go(page, "/skins");
  await page.getByTestId("no-account-skin").getByText(/у офлайн-аккаунта нет профиля на серверах скинов/).waitFor({ timeout: STEP_TIMEOUT });
}

/** The console window: its title in the page's language, a main landmark with its heading and
 * everything it shows inside a landmark, and no Stop while its game does not run. */
async function consoleWindow(context, url, env, size) {
  const consolePage = await context.newPage();
  await consolePage.goto(`${url}/console.html?name=${encodeURIComponent("Обход")}&id=${encodeURIComponent(env.FW_INSTALLATION)}`);
  await consolePage.getByText("Вывода игры пока нет").waitFor({ timeout: STEP_TIMEOUT });
  await consolePage.evaluate(() => new Promise((settled) => requestAnimationFrame(() => requestAnimationFrame(settled))));
  check((await consolePage.getByRole("button", { name: "Остановить" }).count()) === 0, "the console of a game that does not run offers Stop");
  const title = await consolePage.title();
  check(title === "Консоль Обход", `the console window is titled "${title}"`);
  await readsAsWords(consolePage, "the console");
  await fits(consolePage, "the console");
  await structureAndAxe(consolePage, "the console", ["region"]);
  await shot(consolePage, `screens-${size}-console`);
  await consolePage.close();
}

function screensAt(size) {
  return async () => {
    const env = process.env;
    check(env.FW_INSTALLATION && env.FW_SECOND && env.FW_ARTICLE && env.FW_NICKNAME && env.FW_SERVER, "FW_INSTALLATION, FW_SECOND, FW_ARTICLE, FW_NICKNAME and FW_SERVER must be set");
    await phase(await openLauncher({ viewport: SIZES[size] }), async ({ page, context, url, missing }) => {
      await home(page);
      await walk(page, env, size);
      await consoleWindow(context, url, env, size);
      await sidebarNames(page, size);
      if (size === "large") {
        await skipLink(page);
        await fieldMenus(page);
        await swatchNames(page);
        await storage(page, env);
        await offlineSkin(page);
      }
      await dialogs(page, env, size);
      check(missing.length === 0, `the page asked for what the launcher does not have: ${[...new Set(missing)].join(", ")}`);
    });
  };
}

export const screens = screensAt("large");
export const screensSmall = screensAt("small");
