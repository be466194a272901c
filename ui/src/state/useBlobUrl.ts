// Picture bytes answered by the launcher as an address the page can show; none while they come
// or when they could not be read. `type` is the bytes' media type, empty when not known.
import { useEffect, useState } from "react";

export function useBlobUrl(load: (() => Promise<Uint8Array>) | null, key: string, type = "image/png"): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    setUrl(null);
    if (!load) return;
    let live = true;
    let made: string | null = null;
    load().then(
      (bytes) => {
        if (!live) return;
        made = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
        setUrl(made);
      },
      () => {},
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
    // `key` names what `load` reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return url;
}
