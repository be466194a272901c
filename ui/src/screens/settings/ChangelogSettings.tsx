// The launcher's releases, newest first, ten to a page; their notes are shown as text.
import { useEffect, useState } from "react";
import { useI18n, type Translate } from "../../i18n/i18n";
import { launcherReleases, type ReleasePage } from "../../commands/updates";
import { ErrorNotice } from "../../components/Field";
import { Pager } from "../../components/Pager";

const PAGE_SIZE = 10;

/** A release's channel as a word, or null for the main one ("stable", which older releases
 * name "release"); a channel the page does not know is shown as the service names it. */
function channelName(channel: string, t: Translate): string | null {
  if (channel === "stable" || channel === "release" || !channel) return null;
  return channel === "beta" ? t("settings.changelog.channel.beta") : channel;
}

export default function ChangelogSettings() {
  const { t, language } = useI18n();
  const [page, setPage] = useState(1);
  const [releases, setReleases] = useState<ReleasePage | null>(null);
  const [error, setError] = useState<unknown>(null);
  useEffect(() => {
    let live = true;
    setError(null);
    launcherReleases(page, PAGE_SIZE).then(
      (found) => live && setReleases(found),
      (failure) => live && setError(failure),
    );
    return () => void (live = false);
  }, [page]);
  const date = (text?: string | null) => {
    const parsed = text ? new Date(text) : null;
    return parsed && !Number.isNaN(parsed.getTime()) ? parsed.toLocaleDateString(language) : null;
  };
  return (
    <div className="stack">
      <h2>{t("settings.changelog.title")}</h2>
      <ErrorNotice error={error} fallback="settings.changelog.failed" onClose={() => setError(null)} />
      {releases && releases.items.length === 0 && <p className="muted empty">{t("settings.changelog.empty")}</p>}
      {releases && releases.items.length > 0 && (
        <ul className="list" aria-label={t("settings.changelog.title")}>
          {releases.items.map((release) => (
            <li key={`${release.channel}-${release.version}`} className="list-item release">
              <div className="list-main">
                <span className="list-title">{[release.version, channelName(release.channel, t), date(release.pub_date)].filter(Boolean).join(" · ")}</span>
                <div className="release-notes">{release.notes}</div>
              </div>
            </li>
          ))}
        </ul>
      )}
      <Pager page={page} pages={releases?.page_count ?? 0} onPage={setPage} />
    </div>
  );
}
