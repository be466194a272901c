// Content downloads, modpack installs and update checks in flight, per progress id, from
// `mod-download:progress`; the phase "done" ends one.
import { useEffect, useState } from "react";
import { listen } from "../bridge/client";
import type { DownloadProgress } from "../commands/contentSearch";
import type { Progress } from "./types";

/** The progress of the download `id`, null when none is in flight. Only that download's events
 * draw the caller again, so a list of hits is not drawn whole for each step of one of them. */
export function useDownload(id: string): DownloadProgress | null {
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  useEffect(() => {
    setProgress(null);
    return listen("mod-download:progress", (next: DownloadProgress) => {
      if (!next || next.id !== id) return;
      setProgress(next.phase === "done" ? null : next);
    });
  }, [id]);
  return progress;
}

/** A download's progress as the progress bar reads it. */
export function asProgress(download: DownloadProgress): Progress {
  return { max_value: download.total, current_value: download.current, current_item: download.current_item ?? null, phase: download.phase };
}
