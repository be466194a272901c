// Importing from another launcher as a new user: Prism is found with its one instance; a folder
// cannot be picked without the launcher's window and says so; the instance is chosen, imported
// with its progress, and listed among the installations.
import { accessible, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT } from "../browser.mjs";

export async function importing() {
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    await go(page, "/installations");
    await page.getByRole("button", { name: "Импорт", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Импорт установок" });
    const prism = dialog.locator(".list-item", { hasText: "Prism Launcher" });
    await prism.getByText("Найдено установок: 1").waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "import-launchers");
    await accessible(page, "the import dialog");

    // A browser tab has no file dialog: no path is asked for, and the dialog says why.
    await prism.getByRole("button", { name: "Указать папку…" }).click();
    await dialog.getByText("Выбрать папку или файл можно только в окне лаунчера.").waitFor({ timeout: STEP_TIMEOUT });

    await prism.getByRole("button", { name: "Выбрать установки из Prism Launcher" }).click();
    const instance = dialog.getByRole("checkbox", { name: /Tiny Forge/ });
    await instance.waitFor({ timeout: STEP_TIMEOUT });
    check(await instance.isChecked(), "the found instance is not chosen");
    await dialog.getByText(/1\.20\.1 · Forge · модов: 1, миров: 1/i).waitFor();
    await instance.scrollIntoViewIfNeeded();
    await shot(page, "import-instances");
    await accessible(page, "the instances to import");
    await dialog.getByRole("button", { name: "Импортировать (1)" }).click();
    await dialog.getByTestId("import-result").getByText("Импортировано установок: 1").waitFor({ timeout: 60_000 });
    await shot(page, "import-done");
    await dialog.getByRole("button", { name: "Закрыть" }).click();
    await page.getByRole("link", { name: /Tiny Forge/ }).waitFor({ timeout: STEP_TIMEOUT });
    await shot(page, "import-listed");
  });
}
