// The profiler an installation's games start with, chosen in its settings and kept in local
// storage under `profiler:<id>` (the installation record has no place for it): a Java flight
// recording, or VisualVM opened on the running game (the launcher fetches its pinned release the
// first time).
export const PROFILERS = ["jfr", "visualvm"] as const;
export type Profiler = (typeof PROFILERS)[number];

const key = (installation: string) => `profiler:${installation}`;

export function storedProfiler(installation: string): Profiler | null {
  try {
    const stored = localStorage.getItem(key(installation));
    return PROFILERS.find((profiler) => profiler === stored) ?? null;
  } catch {
    return null;
  }
}

export function storeProfiler(installation: string, profiler: Profiler | null) {
  if (profiler) localStorage.setItem(key(installation), profiler);
  else localStorage.removeItem(key(installation));
}
