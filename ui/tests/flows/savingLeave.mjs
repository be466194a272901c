// A link followed while a save is on its way: the page says the changes are being saved and goes
// on once they are, never that they will be lost; «Остаться» keeps the screen, and the save still
// lands; a save that fails asks the question of unsaved changes after all. In Russian and
// English at both sizes, with axe. FW_INSTALLATION is the installation's id.
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";
import { holdAnswer } from "./unsaved.mjs";

const RUSSIAN = {
  description: /^Описание/,
  save: "Сохранить",
  saved: "Сохранено",
  saving: "Изменения сохраняются",
  savingText: "Сохранение ещё идёт. Экран сменится, как только изменения сохранятся.",
  stay: "Остаться",
  question: "Уйти без сохранения?",
  cancel: "Отмена",
  play: "Играть",
};
const ENGLISH = {
  description: /^Description/,
  save: "Save",
  saved: "Saved",
  saving: "Your changes are being saved",
  savingText: "The save is still on its way. The screen changes as soon as your changes are saved.",
  stay: "Stay",
  question: "Leave without saving?",
  cancel: "Cancel",
  play: "Play",
};

export async function savingLeave() {
  const id = process.env.FW_INSTALLATION;
  check(id, "FW_INSTALLATION must be set");
  const settings = `/installations/${encodeURIComponent(id)}/settings`;
  const overview = `/installations/${encodeURIComponent(id)}`;
  await phase(await openLauncher(), async ({ page }) => {
    const field = (words) => page.getByRole("textbox", { name: words.description });
    const dialog = (name) => page.getByRole("alertdialog", { name });
    /** Types `text`, saves with the answer held back, and follows the link to the overview. */
    const leaveWhileSaving = async (words, text, answer) => {
      await go(page, settings);
      await field(words).waitFor({ timeout: STEP_TIMEOUT });
      const held = await holdAnswer(page, "update_installation", answer);
      await field(words).fill(text);
      await page.getByRole("button", { name: words.save, exact: true }).click();
      await held.asked;
      await go(page, overview);
      await dialog(words.saving).waitFor({ timeout: STEP_TIMEOUT });
      check((await dialog(words.saving).innerText()).includes(words.savingText), "the saving notice says something else");
      check((await dialog(words.question).count()) === 0, "a save on its way is called lost");
      return held;
    };
    const onOverview = async (words) => {
      await page.getByRole("button", { name: words.play, exact: true }).waitFor({ timeout: STEP_TIMEOUT });
      check((await page.evaluate(() => window.location.hash)) === `#${overview}`, "the link was not followed");
    };

    await home(page);
    for (const [words, language] of [
      [RUSSIAN, "ru"],
      [ENGLISH, "en"],
    ]) {
      if (words === ENGLISH) await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
      // The save lands: the link is followed.
      let held = await leaveWhileSaving(words, `Сохраняется (${language})`);
      await bothSizes(page, `saving-leave-${language}`, "a link followed while a save is on its way");
      held.release();
      await dialog(words.saving).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
      await onOverview(words);

      // «Остаться»: the screen stays, and the save lands there.
      held = await leaveWhileSaving(words, `Остаюсь (${language})`);
      await dialog(words.saving).getByRole("button", { name: words.stay, exact: true }).click();
      await dialog(words.saving).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
      held.release();
      await page.getByText(words.saved, { exact: true }).waitFor({ timeout: STEP_TIMEOUT });
      check((await page.evaluate(() => window.location.hash)) === `#${settings}`, "staying left the screen");
      check((await field(words).inputValue()) === `Остаюсь (${language})`, "the saved text is gone from the form");

      // A save that fails: the changes are not saved after all, and the question says so.
      held = await leaveWhileSaving(words, `Не сохранится (${language})`, { status: 422, contentType: "application/json", body: JSON.stringify("Failed to write installations.json: No space left on device") });
      held.release();
      await dialog(words.question).waitFor({ timeout: STEP_TIMEOUT });
      await bothSizes(page, `saving-failed-${language}`, "a save that failed after the player followed a link");
      await dialog(words.question).getByRole("button", { name: words.cancel, exact: true }).click();
      await dialog(words.question).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
      check((await field(words).inputValue()) === `Не сохранится (${language})`, "the unsaved text is gone from the form");
      await page.getByRole("button", { name: words.cancel, exact: true }).click();
    }
  });
}
