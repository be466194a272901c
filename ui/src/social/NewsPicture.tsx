// A news picture, fetched through the launcher (which caches it) and shown from memory.
import { newsImage } from "../commands/news";
import { useBlobUrl } from "../state/useBlobUrl";

export function NewsPicture({ url, className }: { url: string | null; className?: string }) {
  // A news server's picture may be of any kind: the browser reads the kind from the bytes.
  const source = useBlobUrl(url ? () => newsImage(url) : null, url ?? "", "");
  if (!source) return <div className={`news-picture placeholder ${className ?? ""}`} aria-hidden="true" />;
  return <img className={`news-picture ${className ?? ""}`} src={source} alt="" />;
}
