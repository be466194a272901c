// The level of a game output line, for its colour: the game's own "[thread/LEVEL]" or
// "[LEVEL]" mark, a Java exception or stack frame; lines without a mark of their own (the
// rest of a stack trace, a wrapped message) take the level of the line before.
export type LogLevel = "fatal" | "error" | "warn" | "info" | "debug";

const MARK = /[[/](FATAL|ERROR|SEVERE|WARN|WARNING|INFO|DEBUG|TRACE)\]/;
const CONTINUATION = /^(\s+at |\s+\.\.\. \d+ more|Caused by: |\t|\s{2,})/;
const EXCEPTION = /^(Exception|Error)\b|^[\w.$]+(Exception|Error)(: |$)/;

export function levelOf(line: string, previous: LogLevel): LogLevel {
  const mark = MARK.exec(line);
  if (mark) {
    switch (mark[1]) {
      case "FATAL":
        return "fatal";
      case "ERROR":
      case "SEVERE":
        return "error";
      case "WARN":
      case "WARNING":
        return "warn";
      case "DEBUG":
      case "TRACE":
        return "debug";
      default:
        return "info";
    }
  }
  if (EXCEPTION.test(line)) return "error";
  if (CONTINUATION.test(line)) return previous;
  return "info";
}
