// Resolves once the backend has announced its start. Asked as soon as the page's module runs,
// while the settings are still being read: the event may have been sent before the page
// listened, so `has_launcher_start` is asked once as well.
import { call, listen } from "./bridge/client";

export const launcherStarted: Promise<void> = new Promise((resolve) => {
  const stop = listen("launcher:start", () => {
    stop();
    resolve();
  });
  call<boolean>("has_launcher_start").then(
    (started) => {
      if (started) {
        stop();
        resolve();
      }
    },
    () => {},
  );
});
