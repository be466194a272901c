// The pack files an install or update left out because the pack gives no download for them,
// each with its page where the source hands it out.
import { restrictedDownload } from "../commands/contentSearch";
import type { SkippedPackFile } from "../commands/modpacks";
import { useT } from "../i18n/i18n";
import { WebLink } from "./WebLink";

export function SkippedPackFiles({ files }: { files: SkippedPackFile[] | undefined }) {
  const t = useT();
  if (!files || files.length === 0) return null;
  return (
    <div className="notice notice-warning" role="status" data-testid="skipped-pack-files">
      <div className="notice-text stack">
        <span>{t("modpack.skippedFiles")}</span>
        <ul className="list compact">
          {files.map((file) => {
            const page = file.restricted ? restrictedDownload(file.restricted) : null;
            return (
              <li key={file.path} className="list-item">
                <span>{file.name}</span>
                {page && <WebLink href={page}>{t("addContent.openInBrowser")}</WebLink>}
              </li>
            );
          })}
        </ul>
      </div>
    </div>
  );
}
