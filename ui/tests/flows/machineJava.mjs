// The machine's Java is Java 11 and the version needs 17, with no runtime published for this
// machine (online) or the runtime list out of reach (offline): the overview says so in the page's
// words, with the way to the Java settings, online and offline, in Russian and English at both
// sizes, with axe; the launcher's words stay under the details. A fitting Java chosen there
// starts the game offline. FW_INSTALLATION is the installation's id; FW_OFFLINE the file whose
// presence takes the runtime list away; FW_JDK a Java that runs the version.
import { rmSync, writeFileSync } from "node:fs";
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";

const LAUNCH_TIMEOUT = 60_000;

const RUSSIAN = {
  play: "Играть",
  sentence: "Java на этом компьютере — Java 11, а этой версии игры нужна Java 17 или новее. Выберите подходящую Java в настройках лаунчера, в разделе Java: с ней игра запустится и без интернета.",
  details: "Подробности",
  link: "Открыть настройки Java",
};
const ENGLISH = {
  play: "Play",
  sentence: "The Java on this computer is Java 11, and this game version needs Java 17 or newer. Choose a fitting Java in the launcher's settings, under Java: with it the game starts, offline too.",
  details: "Details",
  link: "Open the Java settings",
};

export async function machineJava() {
  const id = process.env.FW_INSTALLATION;
  const offline = process.env.FW_OFFLINE;
  const jdk = process.env.FW_JDK;
  check(id && offline && jdk, "FW_INSTALLATION, FW_OFFLINE and FW_JDK must be set");
  const overview = `/installations/${encodeURIComponent(id)}`;
  await phase(await openLauncher(), async ({ page }) => {
    const notice = page.locator(".play-panel").getByRole("alert");

    /** Plays and waits for the failure in `words`; its details hold the launcher's `reason`. */
    const fails = async (words, reason, shots, what) => {
      await go(page, overview);
      await page.getByRole("button", { name: words.play, exact: true }).click();
      // This run's failure, not the one before it (the two alternate).
      await page.waitForFunction((wanted) => document.querySelector(".play-panel [role=alert] .error-detail pre")?.textContent.includes(wanted), reason, { timeout: LAUNCH_TIMEOUT });
      await notice.getByText(words.sentence, { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
      const detail = await notice.locator(".error-detail pre").textContent();
      check(detail.includes(reason) && detail.includes("is Java 11"), `the details under the sentence: ${detail}`);
      check((await notice.locator(".error-detail summary").innerText()) === words.details, "the launcher's words are folded under another name");
      check((await notice.getByRole("link", { name: words.link }).getAttribute("href")) === "#/settings/java", "the link leads elsewhere than the Java settings");
      await notice.locator(".error-detail summary").click();
      await bothSizes(page, shots, what);
    };

    await home(page);
    rmSync(offline, { force: true });
    await fails(RUSSIAN, "is published for this platform", "machine-java-online", "the machine's Java that does not fit, online");
    writeFileSync(offline, "");
    await fails(RUSSIAN, "needs the network to download", "machine-java-offline", "the machine's Java that does not fit, offline");

    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    rmSync(offline, { force: true });
    await fails(ENGLISH, "is published for this platform", "machine-java-online-en", "the machine's Java that does not fit, online, in English");
    writeFileSync(offline, "");
    await fails(ENGLISH, "needs the network to download", "machine-java-offline-en", "the machine's Java that does not fit, offline, in English");

    // Offline, the link's setting takes a Java that fits, and the game starts.
    await notice.getByRole("link", { name: ENGLISH.link }).click();
    const path = page.getByRole("textbox", { name: /^Java path/ });
    await path.waitFor({ timeout: STEP_TIMEOUT });
    await path.fill(jdk);
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("Saved", { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
    await go(page, overview);
    const play = page.getByRole("button", { name: ENGLISH.play, exact: true });
    await play.click();
    await page.getByRole("button", { name: "Stop", exact: true }).waitFor({ timeout: LAUNCH_TIMEOUT });
    await notice.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    await play.waitFor({ timeout: LAUNCH_TIMEOUT });
    check((await notice.count()) === 0, "the game that started with the chosen Java ended in a failure");
  });
}
