// Updates applied from the mod list (FW_INSTALLATION): three mods installed from the fake
// Modrinth, each with a newer version out. The check marks all three; Alpha is updated from its
// row, then «Обновить все» updates the other two in turn, showing how far it got: Beta's newer
// file comes slowly (its progress is seen), Gamma's does not match its published digest. Each row
// says how its update went; the old Gamma stays. Beta's file stops half way for a while, and its
// progress shows the bytes that came by then. Both sizes, with axe.
import { bothSizes, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

/** Steps that wait for the fake sources through the launcher, which a busy machine slows down. */
const SOURCE_TIMEOUT = 60_000;

export async function modUpdates() {
  const id = process.env.FW_INSTALLATION;
  check(id, "FW_INSTALLATION must be set");
  await phase(await openLauncher(), async ({ page, missing }) => {
    await home(page);
    await go(page, `/installations/${encodeURIComponent(id)}/mods`);
    const row = (name) => page.locator(".list-item", { has: page.getByText(name, { exact: true }) });
    for (const name of ["Alpha Mod", "Beta Mod", "Gamma Mod"]) await row(name).waitFor({ timeout: STEP_TIMEOUT });

    await page.getByRole("button", { name: "Проверить обновления" }).click();
    await row("Alpha Mod").getByTestId("update-mark").getByText("Есть обновление: 2.0.0").waitFor({ timeout: SOURCE_TIMEOUT });
    await row("Beta Mod").getByTestId("update-mark").getByText("Есть обновление: 1.1").waitFor();
    await row("Gamma Mod").getByTestId("update-mark").getByText("Есть обновление: 1.1").waitFor();
    await bothSizes(page, "mods-updates-marked", "the mods with updates marked");

    // One from its row.
    await row("Alpha Mod").getByRole("button", { name: "Обновить «Alpha Mod» до 2.0.0" }).click();
    await row("Alpha Mod").getByRole("status").getByText("«Alpha Mod» обновлён до 2.0.0.").waitFor({ timeout: SOURCE_TIMEOUT });
    await row("Alpha Mod").getByText(/^2\.0\.0 · alpha-2\.0\.0\.jar/).waitFor({ timeout: STEP_TIMEOUT });
    check((await row("Alpha Mod").getByTestId("update-mark").count()) === 0, "the updated mod is still marked");
    check((await page.getByText(/alpha-1\.0\.0\.jar/).count()) === 0, "the update left the older file listed");

    // The rest at once: the count names the two still marked, the progress shows while Beta comes.
    await page.getByRole("button", { name: "Обновить все (2)" }).click();
    await page.getByTestId("update-all").getByText("Обновляется 1 из 2…").waitFor({ timeout: STEP_TIMEOUT });
    await row("Beta Mod").getByRole("progressbar").waitFor({ timeout: SOURCE_TIMEOUT });
    // Beta's file stops half way for a while: the bytes that came by then are shown, not none.
    await page.waitForFunction(
      (beta) => {
        const amounts = beta.querySelector("[data-testid=progress-amounts]")?.textContent ?? "";
        const read = amounts.match(/^(\d+)\sбайт\S*\sиз\s(\d+)\sбайт/);
        return read !== null && Number(read[1]) > 0 && Number(read[1]) < Number(read[2]);
      },
      await row("Beta Mod").elementHandle(),
      { timeout: SOURCE_TIMEOUT, polling: 50 },
    );
    await shot(page, "mods-update-partway");
    await page.setViewportSize({ width: 800, height: 600 });
    await row("Beta Mod").scrollIntoViewIfNeeded();
    await shot(page, "mods-update-partway-800");
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByTestId("update-all").getByText("Обновлено: 1, не удалось: 1.").waitFor({ timeout: SOURCE_TIMEOUT });
    await row("Beta Mod").getByRole("status").getByText("«Beta Mod» обновлён до 1.1.").waitFor({ timeout: STEP_TIMEOUT });
    const failed = row("Gamma Mod").getByRole("alert");
    await failed.waitFor({ timeout: STEP_TIMEOUT });
    const said = await failed.innerText();
    check(/не совпал|проверк/i.test(said), `the failed update does not say why: ${said}`);
    await row("Gamma Mod").getByText(/^1\.0 · gamma-1\.0\.jar/).waitFor();
    await row("Gamma Mod").getByTestId("update-mark").waitFor();
    await bothSizes(page, "mods-updates-applied", "the mods after their updates");
    check(missing.length === 0, `the page asked for what is not there: ${missing.join(", ")}`);
  });
}
