// The version services are down when the launcher starts: the new installation dialog says the
// list could not be fetched and offers to ask again; once the services are up (the test's
// FW_VERSIONS_UP file) the launcher's own retry brings the list, and the dialog takes it.
import { writeFileSync } from "node:fs";
import { accessible, check, home, openLauncher, phase, shot, STEP_TIMEOUT, visibleText } from "../browser.mjs";

export async function offline() {
  const up = process.env.FW_VERSIONS_UP;
  check(up, "FW_VERSIONS_UP must name the file that brings the version services up");
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await page.getByRole("link", { name: "Установки" }).click();
    await page.getByRole("button", { name: "Новая установка" }).click();
    const dialog = page.getByRole("dialog");
    const failed = dialog.getByTestId("versions-failed");
    await failed.getByText("Список версий не удалось получить из интернета.").waitFor({ timeout: STEP_TIMEOUT });
    check(!(await visibleText(page)).includes("ещё не загружен"), "the dialog still says the list is not loaded yet");
    await shot(page, "installations-add-offline");
    await accessible(page, "the dialog without a version list");
    // Asking again while the services are still down says the same.
    await failed.getByRole("button", { name: "Повторить" }).click();
    await failed.getByText("Список версий не удалось получить из интернета.").waitFor({ timeout: STEP_TIMEOUT });
    check((await dialog.getByRole("button", { name: "Создать" }).isDisabled()), "an installation can be created without a version");

    writeFileSync(up, "up");
    // The launcher retries by itself and announces the list; the open dialog takes it.
    await dialog.locator("select[name=version] option", { hasText: "1.21.1" }).waitFor({ state: "attached", timeout: 60_000 });
    await failed.waitFor({ state: "detached" });
    await shot(page, "installations-add-recovered");
    await dialog.getByLabel("Название").fill("После сбоя");
    await dialog.getByRole("button", { name: "Создать" }).click();
    await page.getByRole("link", { name: /После сбоя/ }).waitFor({ timeout: STEP_TIMEOUT });
  });
}
