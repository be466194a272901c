// Prints one start-up timeline to the browser console: the backend's stages, the page's own
// marks (shifted so that `app_loaded` falls on the backend's `launcher_start_emitted`) and three
// navigation times, sorted by time.
export function reportTimeline(stages: { name: string; at_ms: number }[]) {
  const own = performance.getEntriesByType("mark").filter((entry) => entry.name.startsWith("fernwick:"));
  const navigation = performance.getEntriesByType("navigation")[0] as PerformanceNavigationTiming | undefined;
  const pageEntries = own.map((entry) => ({ name: entry.name, at_ms: entry.startTime }));
  if (navigation) {
    pageEntries.push(
      { name: "document_response_end", at_ms: navigation.responseEnd },
      { name: "dom_content_loaded", at_ms: navigation.domContentLoadedEventEnd },
      { name: "document_load_end", at_ms: navigation.loadEventEnd },
    );
  }
  const loaded = own.find((entry) => entry.name === "fernwick:app_loaded");
  const emitted = stages.find((stage) => stage.name === "launcher_start_emitted");
  const shift = loaded && emitted ? emitted.at_ms - loaded.startTime : 0;
  const all = [...stages, ...pageEntries.map((entry) => ({ ...entry, at_ms: entry.at_ms + shift }))].sort((a, b) => a.at_ms - b.at_ms);
  console.info("fernwick start-up timeline", all);
}
