// Resolves once the backend has announced its start. Asked as soon as the page's module runs,
// while the settings are still being read: the event may have been sent before the page
// listened, so `has_launcher_start` is asked once as well.
import { listen } from "./bridge/client";
import { hasLauncherStart } from "./commands/launcher";

export const launcherStarted: Promise<void> = new Promise((resolve) => {
  const stop = listen("launcher:start", () => {
    stop();
    resolve();
  });
  hasLauncherStart().then(
    (started) => {
      if (started) {
        stop();
        resolve();
      }
    },
    () => {},
  );
});
