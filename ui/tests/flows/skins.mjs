// The skin workshop as a new user meets it: a skin saved from a file chosen in the file dialog
// (the shell's dialog is played by the flow: FW_SKIN and FW_CAPE are the files it answers),
// turned in the 3D viewer, an edit left with Cancel and with Escape, renamed and switched to
// classic, duplicated, given a cape and the copy deleted. No path is ever typed: the only road
// for one is the dialog.
import { accessible, bothSizes, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

export async function skins() {
  const skin = process.env.FW_SKIN;
  const cape = process.env.FW_CAPE;
  check(skin && cape, "FW_SKIN and FW_CAPE must be set");
  const answers = [];
  const opened = await openLauncher({
    route: async (context) => {
      await context.addInitScript(() => (window.__FERNWICK_SHELL__ = { operations: ["dialog|open"] }));
      await context.route(/\/ipc\/plugin(%3A|:)dialog(%7C|\|)open$/, (request) => request.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(answers.shift() ?? null) }));
    },
  });
  await phase(opened, async ({ page, missing }) => {
    await home(page);
    await go(page, "/skins");
    await page.getByRole("heading", { name: "Мастерская скинов" }).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByText("Скинов пока нет").waitFor({ timeout: STEP_TIMEOUT });

    await page.getByLabel("Название").first().fill("Мой скин");
    await page.getByLabel("Модель").first().selectOption("slim");
    answers.push([skin]);
    await page.getByRole("button", { name: "Из файла…" }).click();
    const item = page.locator(".skin-item", { hasText: "Мой скин" });
    await item.getByText("Тонкие руки").waitFor({ timeout: STEP_TIMEOUT });
    const viewer = page.locator(".skin-viewer");
    await viewer.locator("canvas[data-loaded=true]").waitFor({ timeout: STEP_TIMEOUT });
    check((await viewer.getAttribute("data-variant")) === "slim", "the viewer does not show slim arms");
    await page.waitForFunction(() => performance.getEntriesByName("fernwick:skin_viewer_first_frame").length > 0, null, { timeout: STEP_TIMEOUT });

    // Turned by the buttons and by the keyboard.
    await viewer.getByRole("button", { name: /Повернуть вправо/ }).click();
    await viewer.getByRole("button", { name: /Повернуть вправо/ }).click();
    check((await viewer.getAttribute("data-angle")) === "45", `turned right twice: ${await viewer.getAttribute("data-angle")}`);
    await viewer.getByRole("img", { name: "Скин «Мой скин» в 3D" }).press("ArrowLeft");
    check((await viewer.getAttribute("data-angle")) === "23", `turned back by the key: ${await viewer.getAttribute("data-angle")}`);
    await shot(page, "skins-viewer");
    await accessible(page, "the skin workshop");

    // An edit is left with Cancel or with Escape: nothing saved, the focus back on Edit, and the
    // next edit starts from the skin's own name.
    for (const leave of ["Отмена", "Escape"]) {
      await item.getByRole("button", { name: "Изменить" }).click();
      check((await item.getByLabel("Название").inputValue()) === "Мой скин", `the edit after one left with Cancel starts from ${await item.getByLabel("Название").inputValue()}`);
      await item.getByLabel("Название").fill("Не сохранять");
      await item.getByLabel("Модель").selectOption("classic");
      if (leave === "Escape") {
        await shot(page, "skins-rename");
        await accessible(page, "a skin being renamed");
        await page.setViewportSize({ width: 800, height: 600 });
        await item.scrollIntoViewIfNeeded();
        await shot(page, "skins-rename-800");
        await accessible(page, "a skin being renamed at 800 x 600");
        await page.setViewportSize({ width: 1280, height: 800 });
        await item.getByLabel("Название").press("Escape");
      } else {
        await item.getByRole("button", { name: "Отмена" }).click();
      }
      await item.getByLabel("Название").waitFor({ state: "detached", timeout: STEP_TIMEOUT });
      await item.getByRole("button", { name: "Изменить" }).and(page.locator(":focus")).waitFor({ timeout: STEP_TIMEOUT });
      check((await page.locator(".skin-item", { hasText: "Не сохранять" }).count()) === 0, `the edit left with ${leave} was saved`);
      await item.getByText("Тонкие руки").waitFor();
    }

    // Renamed and switched to classic.
    await item.getByRole("button", { name: "Изменить" }).click();
    await item.getByLabel("Название").fill("Переименованный");
    await item.getByLabel("Модель").selectOption("classic");
    await item.getByRole("button", { name: "Сохранить" }).click();
    const renamed = page.locator(".skin-item", { hasText: "Переименованный" });
    await renamed.getByText("Классическая").waitFor({ timeout: STEP_TIMEOUT });
    await page.locator(".skin-viewer[data-variant=classic]").waitFor({ timeout: STEP_TIMEOUT });

    // A cape from the dialog shows on the skin.
    answers.push([cape]);
    await renamed.getByRole("button", { name: "Плащ…" }).click();
    await renamed.getByText(/с плащом/).waitFor({ timeout: STEP_TIMEOUT });
    await page.locator(".skin-viewer[data-cape=true] canvas[data-loaded=true]").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "skins-cape");

    // A copy, then the copy deleted after the question.
    await renamed.getByRole("button", { name: "Копия" }).click();
    await page.locator(".skin-item").nth(1).waitFor({ timeout: STEP_TIMEOUT });
    const copy = page.locator(".skin-item").filter({ hasNotText: /^Переименованный$/ }).nth(1);
    await copy.getByRole("button", { name: "Удалить" }).click();
    await page.getByRole("alertdialog", { name: "Удалить скин?" }).getByRole("button", { name: "Удалить" }).click();
    await page.locator(".skin-item").nth(1).waitFor({ state: "detached", timeout: STEP_TIMEOUT });

    // A dialog that was cancelled adds nothing.
    answers.push(null);
    await page.getByRole("button", { name: "Из файла…" }).click();
    check((await page.locator(".skin-item").count()) === 1, "a cancelled dialog added a skin");
    check(missing.length === 0, `the page asked for what is not there: ${missing.join(", ")}`);
  });
}

// The product account's own skin card: its head comes from the product's skin service by the
// account's uuid (not from whichever game account owns its name), and its cape is uploaded from
// the file dialog (FW_CAPE) and reset again. A library skin (FW_SKIN) worn on the account: the
// skin service first refuses it, and the row says why; worn again, the account's card shows the
// skin at once, the row says it is on and marks it worn without a «Надеть», also when the page
// is opened again and in another browser, which never saw it put on (the mark is the account's
// texture, not what one browser remembers), until the account goes back to the default skin; a
// library skin with another picture (FW_OTHER_SKIN) is never marked. Both sizes, with axe.
export async function accountSkins() {
  const cape = process.env.FW_CAPE;
  const skin = process.env.FW_SKIN;
  const otherSkin = process.env.FW_OTHER_SKIN;
  check(cape && skin && otherSkin, "FW_CAPE, FW_SKIN and FW_OTHER_SKIN must be set");
  const answers = [];
  const opened = await openLauncher({
    route: async (context) => {
      await context.addInitScript(() => (window.__FERNWICK_SHELL__ = { operations: ["dialog|open"] }));
      await context.route(/\/ipc\/plugin(%3A|:)dialog(%7C|\|)open$/, (request) => request.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(answers.shift() ?? null) }));
    },
  });
  await phase(opened, async ({ page }) => {
    await home(page);
    await go(page, "/skins");
    await page.getByRole("heading", { name: "Мастерская скинов" }).waitFor({ timeout: STEP_TIMEOUT });
    await page.waitForFunction(() => (document.querySelector("img.skin-head")?.naturalWidth ?? 0) === 64, null, { timeout: STEP_TIMEOUT });

    await page.getByText("Без плаща").waitFor({ timeout: STEP_TIMEOUT });
    check((await page.getByTestId("no-account-skin").count()) === 0, "the product account is told it cannot wear a skin");
    answers.push([cape]);
    await page.getByRole("button", { name: "Загрузить плащ…" }).click();
    await page.getByRole("img", { name: "Плащ аккаунта" }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "skins-account-cape");
    await page.getByRole("button", { name: "Сбросить плащ" }).click();
    await page.getByText("Без плаща").waitFor({ timeout: STEP_TIMEOUT });

    // A library skin worn on the account, beside one of another picture.
    await page.getByLabel("Название").first().fill("Другой");
    answers.push([otherSkin]);
    await page.getByRole("button", { name: "Из файла…" }).click();
    await page.locator(".skin-item", { hasText: "Другой" }).waitFor({ timeout: STEP_TIMEOUT });
    await page.getByLabel("Название").first().fill("Праздничный");
    answers.push([skin]);
    await page.getByRole("button", { name: "Из файла…" }).click();
    const item = page.locator(".skin-item", { hasText: "Праздничный" });
    await item.waitFor({ timeout: STEP_TIMEOUT });
    await page.getByText("У аккаунта стандартный скин").waitFor();
    await item.getByRole("button", { name: "Надеть" }).click();
    const refused = item.getByRole("alert");
    await refused.getByText("Сервис скинов не принял скин: Skin rejected by moderation").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByText("У аккаунта стандартный скин").waitFor();
    await bothSizes(page, "skins-account-wear-refused", "a worn skin the service refused");
    await item.getByRole("button", { name: "Надеть" }).click();
    await item.getByRole("status").getByText("Скин «Праздничный» надет.").waitFor({ timeout: STEP_TIMEOUT });
    await page.waitForFunction(() => (document.querySelector("img[alt='Текстура скина аккаунта']")?.naturalWidth ?? 0) === 64, null, { timeout: STEP_TIMEOUT });
    check((await page.getByText("У аккаунта стандартный скин").count()) === 0, "the account's card still says it wears the default skin");
    check((await item.getByRole("alert").count()) === 0, "the refusal stays beside the skin that went on");
    // The worn skin is marked and offers no «Надеть»; so it is when the page is opened again,
    // and in a browser of its own. The other picture is not worn.
    const wornAsShown = async (worn, on = page) => {
      const row = on.locator(".skin-item", { hasText: "Праздничный" });
      const mark = row.getByTestId("worn-mark");
      if (worn) await mark.getByText("Надет сейчас", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
      else await mark.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
      const enabled = await row.getByRole("button", { name: "Надеть" }).isEnabled();
      check(enabled !== worn, `the ${worn ? "worn" : "unworn"} skin's «Надеть» is ${enabled ? "enabled" : "disabled"}`);
      const other = on.locator(".skin-item", { hasText: "Другой" });
      check((await other.getByTestId("worn-mark").count()) === 0 && (await other.getByRole("button", { name: "Надеть" }).isEnabled()), "the skin of another picture is marked as worn");
    };
    await wornAsShown(true);
    await bothSizes(page, "skins-account-worn", "a library skin worn on the account");
    const elsewhere = await openLauncher();
    try {
      await home(elsewhere.page);
      await go(elsewhere.page, "/skins");
      await elsewhere.page.getByRole("img", { name: "Текстура скина аккаунта" }).waitFor({ timeout: STEP_TIMEOUT });
      await wornAsShown(true, elsewhere.page);
      await bothSizes(elsewhere.page, "skins-account-worn-elsewhere", "the worn skin in another browser");
      check(elsewhere.problems.length === 0, `page errors in the other browser: ${elsewhere.problems.join("; ")}`);
    } finally {
      await elsewhere.close();
    }
    await page.reload();
    await home(page);
    await page.getByRole("img", { name: "Текстура скина аккаунта" }).waitFor({ timeout: STEP_TIMEOUT });
    await wornAsShown(true);
    // Back to the default skin, the library skin is no longer on the account.
    await page.getByRole("button", { name: "Сбросить", exact: true }).click();
    await page.getByText("У аккаунта стандартный скин").waitFor({ timeout: STEP_TIMEOUT });
    await wornAsShown(false);
  });
}
