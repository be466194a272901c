// The profiler an installation's games start with: chosen in the installation's settings among
// a JFR recording and VisualVM, kept across page loads, then Play starts the game with it.
// FW_INSTALLATION is the installation's id.
import { accessible, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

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
    await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });
    await page.reload();
    await home(page);
    await go(page, `/installations/${encodeURIComponent(id)}/settings`);
    await choice.waitFor({ timeout: STEP_TIMEOUT });
    check((await choice.inputValue()) === "visualvm", `the profiler kept: ${await choice.inputValue()}`);
    await choice.selectOption("jfr");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });

    await go(page, `/installations/${encodeURIComponent(id)}`);
    await page.getByRole("button", { name: "Играть" }).click();
    // The fake game records its start and ends at once; Play comes back.
    await page.getByRole("button", { name: "Играть" }).waitFor({ timeout: STEP_TIMEOUT });
  });
}
