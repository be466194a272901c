// The game's output as the page keeps it: the newest lines, at most LOG_LIMIT of them.
export const LOG_LIMIT = 10_000;

/** `lines` with `line` added at the end, the oldest dropped past LOG_LIMIT. */
export function appendLogLine(lines: string[], line: unknown): string[] {
  const next = lines.length >= LOG_LIMIT ? lines.slice(lines.length - LOG_LIMIT + 1) : lines.slice();
  next.push(String(line));
  return next;
}
