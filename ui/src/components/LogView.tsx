// Game output: one row per line in the order they came, coloured by level, standard error's
// marked at their edge, with a search that keeps only the matching lines. Only the rows in view are drawn, so ten thousand
// lines scroll and grow as cheaply as a hundred; the view follows new lines while it is
// scrolled to the end.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useT } from "../i18n/i18n";
import type { LogLine } from "../state/gameOutput";

const ROW = 19;
const OVERSCAN = 20;

export function LogView({ lines, label, height, empty, testId, initialQuery = "" }: { lines: LogLine[]; label: string; height?: number; empty: string; testId?: string; initialQuery?: string }) {
  const t = useT();
  const [query, setQuery] = useState(initialQuery);
  const view = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewHeight, setViewHeight] = useState(height ?? 400);
  const follow = useRef(true);

  const shown = useMemo(() => {
    const needle = query.trim().toLowerCase();
    if (!needle) return lines;
    return lines.filter((line) => line.text.toLowerCase().includes(needle));
  }, [lines, query]);

  useEffect(() => {
    const element = view.current;
    if (!element || height) return;
    const observer = new ResizeObserver(() => setViewHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, [height]);

  // New lines keep the end in view while the reader is there.
  useLayoutEffect(() => {
    const element = view.current;
    if (element && follow.current) {
      element.scrollTop = element.scrollHeight;
      setScrollTop(element.scrollTop);
    }
  }, [shown.length]);

  const first = Math.max(0, Math.floor(scrollTop / ROW) - OVERSCAN);
  const last = Math.min(shown.length, Math.ceil((scrollTop + viewHeight) / ROW) + OVERSCAN);
  const rows = shown.slice(first, last);

  return (
    <div className="log-view">
      <div className="log-tools">
        <input type="search" value={query} placeholder={t("console.search")} aria-label={t("console.search")} onChange={(e) => setQuery(e.target.value)} />
        {query.trim() && (
          <span className="muted" role="status">
            {t("console.matches", { count: shown.length.toLocaleString() })}
          </span>
        )}
      </div>
      <div
        ref={view}
        className="log"
        style={height ? { height, flex: "none" } : undefined}
        tabIndex={0}
        role="log"
        aria-label={label}
        data-testid={testId}
        data-lines={shown.length}
        onScroll={(e) => {
          const element = e.currentTarget;
          follow.current = element.scrollTop + element.clientHeight >= element.scrollHeight - ROW;
          setScrollTop(element.scrollTop);
        }}
      >
        {shown.length === 0 ? (
          <p className="muted log-empty">{query.trim() ? t("console.noMatches") : empty}</p>
        ) : (
          <div className="log-rows" style={{ height: shown.length * ROW }}>
            {rows.map((line, index) => (
              <div key={first + index} className={`log-line level-${line.level}${line.stderr ? " from-stderr" : ""}`} style={{ top: (first + index) * ROW }}>
                {line.text || " "}
              </div>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
