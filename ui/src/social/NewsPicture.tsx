// A news picture, fetched through the launcher (which caches it) and shown from memory.
import { useEffect, useState } from "react";
import { newsImage } from "../commands/news";

export function NewsPicture({ url, className }: { url: string | null; className?: string }) {
  const [source, setSource] = useState<string | null>(null);
  useEffect(() => {
    if (!url) return;
    let live = true;
    let made: string | null = null;
    newsImage(url).then(
      (bytes) => {
        if (!live) return;
        made = URL.createObjectURL(new Blob([bytes as BlobPart]));
        setSource(made);
      },
      () => {},
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [url]);
  if (!source) return <div className={`news-picture placeholder ${className ?? ""}`} aria-hidden="true" />;
  return <img className={`news-picture ${className ?? ""}`} src={source} alt="" />;
}
