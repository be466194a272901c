// The launcher's own commands: whether it has started and its start-up timeline. Screens call
// these, never `call` with a name.
import { call } from "../bridge/client";

export const hasLauncherStart = () => call<boolean>("has_launcher_start");
export const startupTimeline = () => call<{ name: string; at_ms: number }[]>("startup_timeline");
