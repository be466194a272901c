// The Discord status: each screen names its key, sent whenever the screen is shown and no game
// runs, downloads or is being prepared (the launcher then shows the game's own status).
import { useEffect } from "react";
import { setDiscordActivity } from "../commands/launcher";
import type { Resolved } from "../routes";
import { useLauncher } from "./launcher";

/** The status key of a screen. */
export function presenceKey(route: Resolved): string {
  switch (route.kind) {
    case "home":
      return "discord.status.home";
    case "accounts":
      return "discord.status.accounts";
    case "installation":
      return route.tab.path === "/settings" ? "discord.status.installationSettings" : "discord.status.installations";
    case "installations":
    case "modpacks":
      return "discord.status.installations";
    case "settings":
      return "discord.status.settings";
    case "news":
      return "discord.status.news";
    case "feed":
    case "profile":
      return "discord.status.feed";
    case "communities":
      return "discord.status.communities";
    case "coop":
      return "discord.status.lobby";
    default:
      return "discord.status.home";
  }
}

export function PresenceStatus({ route }: { route: Resolved }) {
  const { running, gameStates, progress } = useLauncher();
  const busy = running.size > 0 || Object.keys(gameStates).length > 0 || progress !== null;
  const key = presenceKey(route);
  useEffect(() => {
    if (!busy) void setDiscordActivity(key).catch(() => {});
  }, [key, busy]);
  return null;
}
