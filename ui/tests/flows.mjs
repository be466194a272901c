// The page's flows against the built launcher (see tests/ui/page_e2e_test.cpp, which starts the
// launcher with its fakes and runs one phase of this script; each phase's own file says what it
// covers):
//   first      a new user's installations, accounts and settings; restart: what `first` saved
//   polish     screens that fail, openers without a desktop, no loading flash, contrast, 800x600
//   offline    no version list at first, then the list when the services come up
//   reconnect  opened from the printed line; the launcher restarts under the open tab
//   lost       a lost tab gets a page that says how to get in; a second launch prints a new line
//   play       a Fabric installation plays the fake game; running marks, console, errors
//   offlineRow offline failures said on the Installations list's row; the installed Fabric plays
//   closing    the window closed while the fake game runs: the question, then the game saves
//   closeAfterGame  the setting to close after the game: the launcher ends, the open tab says so
//   content    mods, packs, shaders, snapshots and Java against the backend
//   modUpdates mod updates applied from the mod list, one from its row and the rest at once
//   stream     a 10,000-line game log draws the console, not the screens that do not show it
//   sources    adding content and modpacks from the fake content sources
//   importing  a Prism instance imported from the installations screen
//   packNote   the play panel's note of a pack gone back goes once the pack is updated again
//   playersDay a pack installed, updated, crashed, gone back, played, restored, an import, played
//              again, with worlds made all along (the test checks them by file)
//   updates    the launcher's update offered at start, put off, and the changelog
//   updatesPutOff  an update put off by the last version, which kept it in its settings, is not offered
//   updatesPageKept  a version a page put off in its own storage goes to the launcher for every browser
//   updatesInstall  the update of a launcher that can replace itself, failing
//   social     news, the feed, profiles and communities, with hostile texts from the fakes
//   skins      the skin library from the file dialog, the 3D viewer, capes
//   accountSkins  the product account's head and cape
//   coop       the co-op screen against what the launcher answers
//   account    the product sign-in without a desktop, then a lobby and a post
//   accountDesktop  the same sign-in handed to the desktop's opener
//   profiler   the profiler chosen in an installation's settings starts its game
//   profilerUnavailable  a VisualVM that cannot be prepared: said so, in Russian and English
//   unsaved    answers held back: a save that lands after the player left, a loader version
//              the picker fills in by itself; the question comes for the player's edits only
//   savingLeave  a link followed while a save is on its way: said so, never called lost
//   restartedRuns  a failure closed under one launcher; the restarted launcher's own failures said
//   machineJava  the machine's Java of another major version, online and offline, and its remedy
//   doublePlay a second Play of a starting game is no failure; a failed run's error goes on Play
//   smallTrips the new installation dialog's focus and icons, a copy's note and the console's
//              publish, in Russian and English at both sizes
//   home       Home on a first start and without installations, play time, the built-in icons
//   screens    every screen of the route table and the console window at 1280x800, with axe;
//              the skip link, field menus, swatch names, storage, an offline account's skin
//   screensSmall  every screen and the console window at 800x600, with axe
import { first, restart } from "./flows/first.mjs";
import { polish } from "./flows/polish.mjs";
import { offline } from "./flows/offline.mjs";
import { reconnect } from "./flows/reconnect.mjs";
import { lost } from "./flows/lost.mjs";
import { play } from "./flows/play.mjs";
import { offlineRow } from "./flows/offlineRow.mjs";
import { closing } from "./flows/closing.mjs";
import { closeAfterGame } from "./flows/afterGame.mjs";
import { content } from "./flows/content.mjs";
import { modUpdates } from "./flows/modUpdates.mjs";
import { stream } from "./flows/stream.mjs";
import { sources } from "./flows/sources.mjs";
import { importing } from "./flows/importing.mjs";
import { playersDay } from "./flows/playersDay.mjs";
import { packNote } from "./flows/packNote.mjs";
import { updates, updatesInstall, updatesPageKept, updatesPutOff } from "./flows/updates.mjs";
import { social } from "./flows/social.mjs";
import { accountSkins, skins } from "./flows/skins.mjs";
import { coop } from "./flows/coop.mjs";
import { account, accountDesktop } from "./flows/account.mjs";
import { profiler, profilerUnavailable } from "./flows/profiler.mjs";
import { unsaved } from "./flows/unsaved.mjs";
import { savingLeave } from "./flows/savingLeave.mjs";
import { restartedRuns } from "./flows/restartedRuns.mjs";
import { machineJava } from "./flows/machineJava.mjs";
import { doublePlay } from "./flows/doublePlay.mjs";
import { homeAfterRestartFlow, homeFlow } from "./flows/home.mjs";
import { smallTrips } from "./flows/smallTrips.mjs";
import { screens, screensSmall } from "./flows/screens.mjs";

const phases = { first, restart, polish, offline, reconnect, lost, play, offlineRow, closing, closeAfterGame, content, modUpdates, stream, sources, importing, playersDay, packNote, updates, updatesInstall, updatesPutOff, updatesPageKept, social, skins, accountSkins, coop, account, accountDesktop, profiler, profilerUnavailable, unsaved, savingLeave, restartedRuns, machineJava, doublePlay, smallTrips, home: homeFlow, homeAfterRestart: homeAfterRestartFlow, screens, screensSmall };
const phase = phases[process.argv[2]];
if (!phase) {
  console.error(`usage: node flows.mjs ${Object.keys(phases).join("|")}`);
  process.exit(2);
}
const deadline = setTimeout(() => {
  console.error("the flow took longer than 240 s");
  process.exit(1);
}, 240_000);
phase().then(
  () => {
    clearTimeout(deadline);
    console.log(`${process.argv[2]}: ok`);
  },
  (error) => {
    clearTimeout(deadline);
    console.error(error);
    process.exit(1);
  },
);
