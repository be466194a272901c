// One hit of a content source's search: its icon, its name (a link to its page), description,
// author and downloads. The screen adds what it offers for the hit below the text and beside it.
import type { ReactNode } from "react";
import { useI18n } from "../i18n/i18n";
import type { SearchHit } from "../commands/contentSearch";
import { RemoteIcon } from "./RemoteIcon";
import { WebLink } from "./WebLink";

export function SearchHitItem({ hit, children, actions }: { hit: SearchHit; children?: ReactNode; actions?: ReactNode }) {
  const { t, language } = useI18n();
  return (
    <li className="list-item hit" data-testid="hit">
      <RemoteIcon url={hit.icon_url} name={hit.name} />
      <div className="list-main">
        <span className="list-title">
          <WebLink href={hit.website_url}>{hit.name}</WebLink>
        </span>
        {/* A source's text is shown as text, never as markup. */}
        <span className="list-description hit-description">{hit.description}</span>
        <span className="muted">
          {[hit.author && t("addContent.by", { author: hit.author }), t("addContent.downloads", { count: hit.downloads.toLocaleString(language) })].filter(Boolean).join(" · ")}
        </span>
        {children}
      </div>
      {actions && <div className="list-actions">{actions}</div>}
    </li>
  );
}
