// The game's output as the page keeps it: the newest lines, at most LOG_LIMIT of them.
export const LOG_LIMIT = 10_000;
