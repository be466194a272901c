// The game's version list as the dialogs need it: loading, there, or not fetched (the launcher
// could not reach the version service and has no copy). The launcher keeps trying by itself
// and announces a list it gets with `versions:updated`; "retry" asks it again at once.
import { useCallback, useEffect, useState } from "react";
import { listen } from "../bridge/client";
import { getMinecraftVersions } from "../commands/versions";
import type { GameVersion } from "./types";

export type VersionList = { status: "loading" } | { status: "ready"; versions: GameVersion[] } | { status: "failed"; error: unknown };

export function useGameVersions(): VersionList & { retry: () => void } {
  const [list, setList] = useState<VersionList>({ status: "loading" });
  const load = useCallback(() => {
    setList((current) => (current.status === "ready" ? current : { status: "loading" }));
    getMinecraftVersions().then(
      (versions) => setList({ status: "ready", versions }),
      (error) => setList((current) => (current.status === "ready" ? current : { status: "failed", error })),
    );
  }, []);
  useEffect(() => {
    load();
    return listen("versions:updated", load);
  }, [load]);
  return { ...list, retry: load };
}
