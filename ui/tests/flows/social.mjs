// News, the feed, profiles and communities as a new user meets them, against the loopback fakes
// of the social service, the server catalogue and the news server (tests/ui/page_e2e_test.cpp).
// The fakes' texts try to run script in every way a stranger could (script tags, handlers,
// javascript: and data: links, raw anchors, a 1 MB post, right-to-left and emoji names): none
// may run, every one is shown as text, and only http(s) links open, in the system's browser.
import { accessible, bothSizes, check, go, home, openLauncher, phase, settled, shot, STEP_TIMEOUT } from "../browser.mjs";

/** Fails when any text of the fakes ran as script, or left a live element behind. */
async function nothingRan(page, where) {
  const found = await page.evaluate(() => ({
    pwned: window.__pwned ?? null,
    scripts: document.querySelectorAll("main script, main [onerror], main [onmouseover], main iframe").length,
    unsafe: [...document.querySelectorAll("main a[href]")].map((a) => a.getAttribute("href")).filter((href) => !/^(#|https?:\/\/)/.test(href)),
    pictures: [...document.querySelectorAll("main img")].map((img) => img.getAttribute("src")).filter((src) => !src.startsWith("blob:")),
  }));
  check(found.pwned === null, `${where}: a stranger's text ran (${found.pwned})`);
  check(found.scripts === 0, `${where}: ${found.scripts} live script elements or handlers`);
  check(found.unsafe.length === 0, `${where}: links that are no web address: ${found.unsafe.join(", ")}`);
  check(found.pictures.length === 0, `${where}: pictures fetched from strangers: ${found.pictures.join(", ")}`);
}

/** The screen has one heading of the first level, its own, and the headings of the strangers'
 * texts below it: `expected` lists [name, level, how many of that name and level]. */
async function outline(page, where, expected) {
  const first = await page.getByRole("heading", { level: 1 }).allInnerTexts();
  check(first.length === 1, `${where} has ${first.length} headings of the first level: ${first.join(" | ")}`);
  for (const [name, level, count] of expected) {
    const found = await page.getByRole("heading", { name, exact: true, level }).count();
    check(found === count, `${where} has ${found} headings "${name}" of level ${level}, not ${count}`);
  }
}

/** The post of the feed that holds `text`. */
const post = (page, text) => page.locator("article.post", { hasText: text });

async function news(page, context) {
  // Home's teaser shows the latest news with its picture.
  await home(page);
  const teaser = page.locator(".news-teaser");
  await teaser.getByText("Зимний сезон").waitFor({ timeout: STEP_TIMEOUT });
  await page.waitForFunction(() => [...document.querySelectorAll(".news-teaser img")].some((img) => img.complete && img.naturalWidth === 32), null, { timeout: STEP_TIMEOUT });
  await shot(page, "home-news");
  await nothingRan(page, "home");

  await teaser.getByRole("link", { name: "Все новости" }).click();
  await page.getByRole("heading", { name: "Новости", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
  await settled(page);
  // A title with markup is its text.
  await page.getByText(`<img src=x onerror="window.__pwned='title'">Версия 1.21.1`).waitFor({ timeout: STEP_TIMEOUT });
  await shot(page, "news");
  await accessible(page, "the news");
  await page.getByRole("checkbox", { name: "Версии" }).check();
  await page.getByRole("checkbox", { name: "Версии" }).uncheck();

  // An article has a route of its own; Back, the browser's or the article's, returns to the list.
  await page.getByRole("link", { name: "Зимний сезон" }).click();
  const article = page.locator("article.news-article");
  await article.getByRole("heading", { name: "Зимний сезон", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
  const route = await page.evaluate(() => location.hash);
  check(/^#\/news\/[^/]+$/.test(route), `the article's address is ${route}`);
  await page.goBack();
  await page.getByRole("heading", { name: "Новости", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("link", { name: "Зимний сезон" }).click();
  await article.getByRole("button", { name: "← К новостям" }).click();
  await page.getByRole("heading", { name: "Новости", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
  check((await page.evaluate(() => location.hash)) === "#/news", "the article's Back did not return to the list");
  // The address alone opens the article: reloaded there, the page finds it on the news server.
  await go(page, route.slice(1));
  await article.waitFor({ timeout: STEP_TIMEOUT });
  await page.reload();
  await article.getByRole("heading", { name: "Заголовок" }).waitFor({ timeout: STEP_TIMEOUT });
  // The body's own headings sit below the article's title.
  await outline(page, "a news article", [["Заголовок", 2, 1], ["Подробнее", 3, 1]]);
  // Raw HTML of the body is shown as the text it is; a picture is its description.
  await article.getByText("<script>window.__pwned = 'script'</script>").waitFor();
  await article.getByText(/<a href="javascript:window.__pwned='anchor'">raw anchor/).waitFor();
  await article.getByText("picture", { exact: true }).waitFor();
  check((await article.getByRole("link", { name: "the site" }).getAttribute("href")) === "https://example.org/page", "the web link lost its address");
  // Script and data links are no links to anything: clicking them opens nothing.
  for (const name of ["script link", "data link"]) {
    const link = article.getByText(name, { exact: true });
    check((await link.getAttribute("href")) === null, `${name} kept its address`);
    await link.click();
  }
  const opened = context.waitForEvent("page", { timeout: STEP_TIMEOUT });
  await article.getByRole("link", { name: "the site" }).click();
  const tab = await opened;
  await tab.waitForLoadState();
  check(tab.url() === "https://example.org/page", `the web link opened ${tab.url()}`);
  await tab.close();
  check(context.pages().length === 1, "a script or data link opened a page");
  await shot(page, "news-article");
  await accessible(page, "a news article");
  await nothingRan(page, "a news article");
}

async function feed(page) {
  await go(page, "/feed");
  await page.getByRole("heading", { name: "Лента", level: 1 }).waitFor({ timeout: STEP_TIMEOUT });
  const hostile = post(page, "__pwned='post'");
  await hostile.getByText("<script>window.__pwned='post'</script> привет").waitFor({ timeout: STEP_TIMEOUT });
  // Right-to-left and emoji names are shown isolated, as they are.
  await hostile.getByText("\u202Eevil\u202C مرحبا بالعالم").waitFor();
  await post(page, "onerror").getByText("🐸🔥 Лягушка").waitFor();
  // The 1 MB post is cut until asked for.
  const huge = post(page, "Огромный пост");
  await huge.getByRole("button", { name: "Показать полностью" }).waitFor();
  check((await huge.innerText()).length < 5000, "the 1 MB post is shown whole in the list");
  await shot(page, "feed");
  await accessible(page, "the feed");
  await nothingRan(page, "the feed");

  // Post, then delete one's own post.
  await page.getByLabel("Новая публикация").fill("Мой первый пост #привет");
  await page.getByRole("button", { name: "Опубликовать" }).click();
  const mine = post(page, "Мой первый пост");
  await mine.getByText("Новичок").waitFor({ timeout: STEP_TIMEOUT });
  await mine.getByRole("button", { name: "#привет" }).waitFor();
  await shot(page, "feed-posted");

  // Comment on a stranger's post: their comment is text, ours is added.
  await hostile.getByRole("button", { name: /^Комментарии/ }).click();
  await hostile.getByText(`<b onmouseover="window.__pwned='comment'">коммент</b>`).waitFor({ timeout: STEP_TIMEOUT });
  await hostile.getByLabel("Ваш комментарий").fill("Добро пожаловать!");
  await hostile.getByRole("button", { name: "Отправить" }).click();
  await hostile.getByText("Добро пожаловать!").waitFor({ timeout: STEP_TIMEOUT });
  await hostile.getByRole("button", { name: /^Комментарии · 2/ }).waitFor();

  // Like and bookmark.
  const other = post(page, "onerror");
  await other.getByRole("button", { name: "Нравится · 0" }).click();
  await other.getByRole("button", { name: "Убрать «Нравится» · 1", pressed: true }).waitFor({ timeout: STEP_TIMEOUT });
  await other.getByRole("button", { name: "В закладки" }).click();
  await other.getByRole("button", { name: "Из закладок", pressed: true }).waitFor({ timeout: STEP_TIMEOUT });

  // Report with a reason.
  await other.getByRole("button", { name: "Пожаловаться" }).click();
  const dialog = page.getByRole("dialog", { name: "Жалоба на публикацию" });
  await dialog.getByRole("checkbox", { name: "Спам" }).check();
  await shot(page, "feed-report");
  await accessible(page, "the report dialog");
  await dialog.getByRole("button", { name: "Отправить жалобу" }).click();
  await page.getByText("Жалоба отправлена").waitFor({ timeout: STEP_TIMEOUT });

  await mine.getByRole("button", { name: "Удалить" }).click();
  await page.getByRole("alertdialog", { name: "Удалить публикацию?" }).getByRole("button", { name: "Удалить" }).click();
  await page.getByText("Публикация удалена").waitFor({ timeout: STEP_TIMEOUT });
  check((await mine.count()) === 0, "the deleted post is still shown");

  // The bookmark is among the bookmarks; what was said on the latest posts stays there.
  await page.getByRole("tab", { name: "Закладки" }).click();
  await page.getByRole("tab", { name: "Закладки", selected: true }).waitFor({ timeout: STEP_TIMEOUT });
  await post(page, "onerror").waitFor({ timeout: STEP_TIMEOUT });
  check((await page.getByText("Публикация удалена").count()) === 0, "the latest posts' notice followed to the bookmarks");
  await bothSizes(page, "feed-bookmarks", "the bookmarks");
  await page.getByRole("tab", { name: "Новое" }).click();
  await hostile.waitFor({ timeout: STEP_TIMEOUT });

  // Scrolling to the end brings the next pages by their cursor; only a window of posts is drawn.
  await page.waitForFunction(
    () => {
      const scroller = document.querySelector("[data-testid=feed-scroll]");
      scroller.scrollTop = scroller.scrollHeight;
      return [...document.querySelectorAll("article.post")].some((article) => article.textContent.includes("Обычный пост номер 29"));
    },
    null,
    { timeout: STEP_TIMEOUT, polling: 100 },
  );
  const drawn = await page.locator("article.post").count();
  check(drawn < 30, `every one of 30 posts is drawn (${drawn}): the list is not virtualised`);
  await nothingRan(page, "the scrolled feed");

  // Follow a suggested profile.
  const suggested = page.locator(".suggested", { hasText: "Игрок 1" });
  await suggested.getByRole("button", { name: "Подписаться" }).click();
  await suggested.getByRole("button", { name: "Отписаться", pressed: true }).waitFor({ timeout: STEP_TIMEOUT });
}

async function profiles(page) {
  await go(page, `/profile/${encodeURIComponent("frog🐸")}`);
  await page.getByRole("heading", { name: "🐸🔥 Лягушка" }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByText("<script>window.__pwned='bio'</script> о себе").waitFor();
  await page.getByRole("button", { name: "Подписаться" }).click();
  await page.getByRole("button", { name: "Отписаться", pressed: true }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("button", { name: "Подписчики: 1" }).click();
  await page.getByRole("list", { name: "Подписчики" }).getByText("Новичок").waitFor({ timeout: STEP_TIMEOUT });
  await shot(page, "profile");
  await accessible(page, "a profile");
  await nothingRan(page, "a profile");

  // One's own profile is edited.
  await go(page, "/profile");
  await page.getByRole("heading", { name: "Новичок" }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByRole("button", { name: "Изменить профиль" }).click();
  await page.getByLabel("Отображаемое имя").fill("Новый игрок");
  await shot(page, "profile-edit");
  await accessible(page, "editing one's profile");
  await page.getByRole("button", { name: "Сохранить" }).click();
  await page.getByRole("heading", { name: "Новый игрок" }).waitFor({ timeout: STEP_TIMEOUT });
}

async function communities(page) {
  await go(page, "/communities");
  await page.getByRole("link", { name: /Северный/ }).click();
  await page.getByRole("heading", { name: "Северный" }).waitFor({ timeout: STEP_TIMEOUT });
  await page.getByText("Не ломайте чужое.").waitFor({ timeout: STEP_TIMEOUT });
  await page.getByText("<script>window.__pwned='rule'</script>").waitFor();
  await page.getByText("онлайн 12 из 100").first().waitFor();
  // The description's headings sit below the server's name, a rule's below «Правила».
  await outline(page, "a catalogue server", [["Заголовок", 2, 1], ["Подробнее", 3, 1], ["Заголовок", 3, 1], ["Подробнее", 4, 1]]);
  await page.getByRole("button", { name: "Добавить в список серверов" }).click();
  await page.getByText("Сервер добавлен в список").waitFor({ timeout: STEP_TIMEOUT });
  await shot(page, "communities-server");
  await accessible(page, "a catalogue server");
  await nothingRan(page, "a catalogue server");
}

export async function social() {
  await phase(await openLauncher(), async ({ page, context, missing }) => {
    await news(page, context);
    await feed(page);
    await profiles(page);
    await communities(page);
    check(missing.length === 0, `the page asked for what is not there: ${missing.join(", ")}`);
  });
}
