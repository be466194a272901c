// Offline, from the Installations list: a Fabric installation whose loader change never came
// down fails from its row's Play, and the row says so with the words and details the play panel
// shows; the settings' picker offers the version installed before, which plays; with a file of
// that loader gone the row's Play fails saying that the loader's files need the network, the file
// under the details, in Russian and then in English, at both sizes, with axe.
// FW_INSTALLATION and FW_NAME are the installation's id and name; FW_RELEASE the file that lets
// the fake game end; FW_REMOVE the loader's file to take away.
import { rmSync, writeFileSync } from "node:fs";
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";

const INTERMEDIARY = "libraries/net/fabricmc/intermediary/fake-1/intermediary-fake-1.jar";

/** What a failure notice says: its sentence and the detail folded under its summary. */
async function said(notice) {
  return {
    sentence: await notice.locator(".error-sentence").innerText(),
    summary: await notice.locator(".error-detail summary").innerText(),
    detail: await notice.locator(".error-detail pre").textContent(),
  };
}

export async function offlineRow() {
  const id = process.env.FW_INSTALLATION;
  const name = process.env.FW_NAME;
  check(id && name && process.env.FW_RELEASE && process.env.FW_REMOVE, "FW_INSTALLATION, FW_NAME, FW_RELEASE and FW_REMOVE must be set");
  const overview = `/installations/${encodeURIComponent(id)}`;
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    const row = page.locator("li.list-item").filter({ hasText: name });
    const rowNotice = row.getByRole("alert");
    const panelNotice = page.locator(".play-panel").getByRole("alert");
    /** The row's failure once it is there, and the same on the overview's play panel. */
    const sameOnThePanel = async (expected) => {
      await go(page, overview);
      await panelNotice.locator(".error-sentence").waitFor({ timeout: STEP_TIMEOUT });
      const onPanel = await said(panelNotice);
      check(JSON.stringify(onPanel) === JSON.stringify(expected), `the play panel says ${JSON.stringify(onPanel)}, the row ${JSON.stringify(expected)}`);
      await go(page, "/installations");
      await rowNotice.waitFor({ timeout: STEP_TIMEOUT });
    };

    // The loader change the network cut: the row says how the launch failed.
    await go(page, "/installations");
    await row.getByRole("button", { name: `Играть: ${name}` }).click();
    await rowNotice.locator(".error-sentence").waitFor({ timeout: 60_000 });
    const changed = await said(rowNotice);
    check(changed.summary === "Подробности" && changed.detail.includes("0.16.10"), `the failed change: ${JSON.stringify(changed)}`);
    await rowNotice.locator(".error-detail summary").click();
    await bothSizes(page, "installations-row-failure", "a launch failed from the installations list");
    await sameOnThePanel(changed);

    // The settings' picker offers the installed version beside the one named; chosen, it plays.
    await go(page, `${overview}/settings`);
    const version = page.locator("select[name=loader_version]");
    await version.waitFor({ timeout: STEP_TIMEOUT });
    const offered = await version.locator("option").allTextContents();
    check(JSON.stringify(offered) === JSON.stringify(["0.16.10", "0.16.9"]), `the Fabric versions offered offline: ${offered.join(", ")}`);
    await version.selectOption("0.16.9");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Сохранено").waitFor({ timeout: STEP_TIMEOUT });
    await go(page, "/installations");
    await row.getByRole("button", { name: `Играть: ${name}` }).click();
    await row.getByRole("button", { name: "Остановить" }).waitFor({ timeout: 60_000 });
    check((await rowNotice.count()) === 0, "the earlier failure still shows while the game runs");
    writeFileSync(process.env.FW_RELEASE, "");
    await row.getByRole("button", { name: `Играть: ${name}` }).waitFor({ timeout: STEP_TIMEOUT });

    // A file of the installed loader gone: its files need the network, the file beneath.
    rmSync(process.env.FW_REMOVE);
    await row.getByRole("button", { name: `Играть: ${name}` }).click();
    const sentence = "Не хватает файлов загрузчика fake-1-fabric-0.16.9, а скачать их можно только через интернет. Подключитесь к сети и запустите игру снова.";
    await rowNotice.getByText(sentence, { exact: true }).waitFor({ timeout: 60_000 });
    const missing = await said(rowNotice);
    check(missing.summary === "Подробности" && missing.detail === INTERMEDIARY, `the missing file: ${JSON.stringify(missing)}`);
    await rowNotice.locator(".error-detail summary").click();
    await bothSizes(page, "installations-row-loader-files", "a loader's files missing offline, said on its row");
    await sameOnThePanel(missing);

    // In English the same, in English words.
    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    await go(page, "/installations");
    const english = "Files of the loader fake-1-fabric-0.16.9 are missing, and they can only be downloaded over the internet. Connect to the network and start the game again.";
    await rowNotice.getByText(english, { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    const inEnglish = await said(rowNotice);
    check(inEnglish.summary === "Details" && inEnglish.detail === INTERMEDIARY, `in English: ${JSON.stringify(inEnglish)}`);
    await rowNotice.locator(".error-detail summary").click();
    await bothSizes(page, "installations-row-loader-files-en", "a loader's files missing offline, said on its row, in English");
    await sameOnThePanel(inEnglish);
  });
}
