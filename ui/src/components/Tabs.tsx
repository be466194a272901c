// A tab bar of links: one tab stop, the arrow keys (and Home, End) move to the next tab and
// open it, as a tab list does.
import { useRef, type KeyboardEvent } from "react";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { navigate } from "../router";

export interface TabLink {
  href: string;
  label: MessageKey;
  active: boolean;
}

export function Tabs({ tabs, label }: { tabs: TabLink[]; label: string }) {
  const t = useT();
  const list = useRef<HTMLDivElement>(null);
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const last = tabs.length - 1;
    const target = { ArrowRight: index === last ? 0 : index + 1, ArrowLeft: index === 0 ? last : index - 1, Home: 0, End: last }[event.key];
    if (target === undefined) return;
    event.preventDefault();
    list.current?.querySelectorAll<HTMLElement>("[role=tab]")[target]?.focus();
    navigate(tabs[target].href.replace(/^#/, ""));
  };
  return (
    <div className="tabs" role="tablist" aria-label={label} ref={list}>
      {tabs.map((tab, index) => (
        <a
          key={tab.href}
          role="tab"
          href={tab.href}
          aria-selected={tab.active}
          tabIndex={tab.active ? 0 : -1}
          className={tab.active ? "active" : ""}
          onKeyDown={(event) => onKeyDown(event, index)}
        >
          {t(tab.label)}
        </a>
      ))}
    </div>
  );
}
