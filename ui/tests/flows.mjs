// The page's flows against the built launcher (see tests/ui/page_e2e_test.cpp, which starts the
// launcher with its fakes and runs one phase of this script; each phase's own file says what it
// covers):
//   first      a new user's installations, accounts and settings; restart: what `first` saved
//   polish     screens that fail, openers without a desktop, no loading flash, contrast, 800x600
//   offline    no version list at first, then the list when the services come up
//   reconnect  opened from the printed line; the launcher restarts under the open tab
//   play       a Fabric installation plays the fake game; running marks, console, errors
//   content    mods, packs, shaders, snapshots and Java against the backend
//   stream     a 10,000-line game log draws the console, not the screens that do not show it
import { first, restart } from "./flows/first.mjs";
import { polish } from "./flows/polish.mjs";
import { offline } from "./flows/offline.mjs";
import { reconnect } from "./flows/reconnect.mjs";
import { play } from "./flows/play.mjs";
import { content } from "./flows/content.mjs";
import { stream } from "./flows/stream.mjs";

const phases = { first, restart, polish, offline, reconnect, play, content, stream };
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
