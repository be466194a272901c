// The profiler an installation's games start with, chosen in its settings and kept in local
// storage under `profiler:<id>` (the installation record has no place for it). Only the profilers
// that work in this build are offered: a Java flight recording. VisualVM joins them once the
// digest of its download is pinned in the launcher.
export const PROFILERS = ["jfr"] as const;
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
