// A stranger's plain text, shown as text. A long one is cut to its first lines until the reader
// asks for all of it, so that a huge post neither floods the list nor stalls the page.
import { useState } from "react";
import { useT } from "../i18n/i18n";

export const PREVIEW_CHARACTERS = 1200;

export function LongText({ text }: { text: string }) {
  const t = useT();
  const [whole, setWhole] = useState(false);
  const long = text.length > PREVIEW_CHARACTERS;
  return (
    <div className="post-text">
      <p>{long && !whole ? text.slice(0, PREVIEW_CHARACTERS) + "…" : text}</p>
      {long && (
        <button type="button" className="link" onClick={() => setWhole(!whole)}>
          {whole ? t("feed.showLess") : t("feed.showAll")}
        </button>
      )}
    </div>
  );
}
