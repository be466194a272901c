// What an installation already has of one content kind, by the source and project its files came
// from, kept fresh by the folder's change event: the adding screen marks such hits.
import { useEffect, useMemo, useRef, useState } from "react";
import { listen } from "../bridge/client";
import { listContent } from "../commands/content";
import type { ContentEntry, ContentKind } from "./types";

const CHANGED: Record<ContentKind, string> = { mods: "mods:changed", resourcepacks: "resourcepacks:changed", shaders: "shaders:changed" };

/** The installed file of a project: `installed.get(source, projectId)`. */
export interface InstalledProjects {
  get(source: string, projectId: string): ContentEntry | undefined;
}

export function useInstalledProjects(kind: ContentKind, id: string): InstalledProjects {
  const [entries, setEntries] = useState<ContentEntry[]>([]);
  const latest = useRef(0);
  useEffect(() => {
    let live = true;
    const read = () => {
      const request = ++latest.current;
      listContent(kind, id).then(
        (listed) => live && request === latest.current && setEntries(listed),
        () => {},
      );
    };
    read();
    const stop = listen(CHANGED[kind], (changed: string) => changed === id && read());
    return () => {
      live = false;
      stop();
    };
  }, [kind, id]);
  return useMemo(() => {
    const byProject = new Map<string, ContentEntry>();
    for (const entry of entries) if (entry.project_id) byProject.set(entry.project_id, entry);
    return {
      // A file recorded without its source (an older launcher's) counts for either source.
      get: (source: string, projectId: string) => {
        const entry = byProject.get(projectId);
        return entry && (!entry.source || entry.source === source) ? entry : undefined;
      },
    };
  }, [entries]);
}
