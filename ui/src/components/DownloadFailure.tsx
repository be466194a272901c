// A failed download as a sentence; a file its source lets only its own site hand out reads as
// a link to download it in the browser.
import { rawText } from "../errors";
import { restrictedDownload } from "../commands/contentSearch";
import { useT } from "../i18n/i18n";
import { ErrorNotice } from "./Field";
import { WebLink } from "./WebLink";

export function DownloadFailure({ error, name, onClose }: { error: unknown; name: string; onClose: () => void }) {
  const t = useT();
  if (error === null || error === undefined) return null;
  const page = restrictedDownload(rawText(error));
  if (page) {
    return (
      <div className="notice notice-warning" role="alert">
        <div className="notice-text">
          {t("addContent.restricted", { name })} <WebLink href={page}>{t("addContent.openInBrowser")}</WebLink>
        </div>
        <button type="button" className="ghost" onClick={onClose} aria-label={t("common.close")}>
          ✕
        </button>
      </div>
    );
  }
  return <ErrorNotice error={error} fallback="addContent.failed" onClose={onClose} />;
}
