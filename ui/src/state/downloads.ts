// Content downloads, modpack installs and update checks in flight, per progress id, from
// `mod-download:progress`; the phase "done" ends one.
import { useEffect, useState } from "react";
import { listen } from "../bridge/client";
import type { DownloadProgress } from "../commands/contentSearch";
import type { Progress } from "./types";

export function useDownloads(): Record<string, DownloadProgress> {
  const [downloads, setDownloads] = useState<Record<string, DownloadProgress>>({});
  useEffect(
    () =>
      listen("mod-download:progress", (progress: DownloadProgress) => {
        if (!progress || typeof progress.id !== "string") return;
        setDownloads((current) => {
          const next = { ...current };
          if (progress.phase === "done") delete next[progress.id];
          else next[progress.id] = progress;
          return next;
        });
      }),
    [],
  );
  return downloads;
}

/** A download's progress as the progress bar reads it. */
export function asProgress(download: DownloadProgress): Progress {
  return { max_value: download.total, current_value: download.current, current_item: download.current_item ?? null, phase: download.phase };
}
