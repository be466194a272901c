// Start-up timing: browser performance marks named "fernwick:<stage>".
export function mark(stage: string) {
  try {
    performance.mark(`fernwick:${stage}`);
  } catch {
    // marks are a diagnostic only
  }
}
