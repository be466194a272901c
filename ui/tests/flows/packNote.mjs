// The play panel's note after going back from the offer (the game crashed after a pack update)
// says which version the pack went back to; once the pack is at another version, updated again,
// the note goes. In Russian (1.0.0 updated to 3.0.0, back at 1.0.0, updated to 3.0.0 again),
// then in English (3.0.0 to 1.0.0, back at 3.0.0, to 1.0.0 again); each state at both window
// sizes, with axe. FW_HOME is the launcher's home.
import { bothSizes, check, go, home, openLauncher, phase, STEP_TIMEOUT, switchLanguage } from "../browser.mjs";
import { CRASH_SCRIPT, script } from "./play.mjs";
import { installTinyPack, SOURCE_TIMEOUT } from "./sources.mjs";

const RUSSIAN = {
  name: "ru",
  packVersion: "Версия сборки",
  showPlan: "Что изменится",
  update: "Обновить",
  updated: "Сборка обновлена",
  at: (number) => `версия ${number}`,
  play: "Играть",
  offer: "Вернуть сборку как было?",
  goBack: "Вернуть как было",
  note: (number) => `Сборка Tiny Pack в «Пак» возвращена к версии ${number}.`,
};

const ENGLISH = {
  name: "en",
  packVersion: "Pack version",
  showPlan: "What would change",
  update: "Update",
  updated: "The pack is updated",
  at: (number) => `version ${number}`,
  play: "Play",
  offer: "Go back to before the update?",
  goBack: "Go back",
  note: (number) => `Tiny Pack in “Пак” is back at version ${number}.`,
};

/** Updates the shown pack to the version `id` (`number`) from its card. */
async function update(page, words, { id, number }) {
  const card = page.getByTestId("modpack-card");
  const versions = card.getByLabel(words.packVersion);
  await versions.locator(`option[value="${id}"]`).waitFor({ state: "attached", timeout: SOURCE_TIMEOUT });
  await versions.selectOption(id);
  await card.getByRole("button", { name: words.showPlan }).click();
  const apply = page.getByTestId("modpack-plan").getByRole("button", { name: words.update, exact: true });
  await apply.waitFor({ timeout: SOURCE_TIMEOUT });
  await apply.click();
  await card.getByText(words.updated, { exact: true }).waitFor({ timeout: SOURCE_TIMEOUT });
  await card.getByText(words.at(number)).waitFor({ timeout: STEP_TIMEOUT });
}

/** At `from`, updated to `to`, crashed and gone back: the note says `from`; updated to `to`
 * again, the note goes. */
async function goneBackThenUpdated(page, packId, words, from, to) {
  const card = page.getByTestId("modpack-card");
  await update(page, words, to);
  script(packId, CRASH_SCRIPT);
  await page.getByRole("button", { name: words.play, exact: true }).click();
  const offer = page.getByRole("alertdialog", { name: words.offer });
  await offer.waitFor({ timeout: 90_000 });
  await offer.getByRole("button", { name: words.goBack, exact: true }).click();
  await offer.waitFor({ state: "detached", timeout: SOURCE_TIMEOUT });
  await card.getByText(words.at(from.number)).waitFor({ timeout: STEP_TIMEOUT });
  const panel = page.locator(".play-panel");
  const note = panel.getByRole("status").getByText(words.note(from.number), { exact: true });
  await note.waitFor({ timeout: STEP_TIMEOUT });
  await bothSizes(page, `pack-note-${words.name}`, `the note of a pack gone back (${words.name})`);

  await update(page, words, to);
  await note.waitFor({ state: "detached", timeout: STEP_TIMEOUT });
  const left = await panel.getByRole("status").allInnerTexts();
  check(left.length === 0, `the play panel still says: ${left.join(" | ")}`);
  await page.evaluate(() => document.getElementById("content")?.scrollTo(0, 0));
  await bothSizes(page, `pack-note-gone-${words.name}`, `a pack updated after going back (${words.name})`);
}

export async function packNote() {
  check(process.env.FW_HOME, "FW_HOME must be set");
  await phase(await openLauncher(), async ({ page }) => {
    await home(page);
    const packId = await installTinyPack(page);
    const first = { id: "p1", number: "1.0.0" };
    const third = { id: "p3", number: "3.0.0" };

    await goneBackThenUpdated(page, packId, RUSSIAN, first, third);

    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    await go(page, `/installations/${encodeURIComponent(packId)}`);
    await goneBackThenUpdated(page, packId, ENGLISH, third, first);
  });
}
