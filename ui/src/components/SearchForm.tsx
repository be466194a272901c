// The search form of the content searches: the words, the "find" button and the screen's
// filters, in one row (`inline`) or on a row of their own under the words.
import { useState, type ReactNode } from "react";
import { useI18n } from "../i18n/i18n";
import { Field } from "./Field";

export function SearchForm({ hint, onSearch, inline = false, children }: { hint: string; onSearch: (text: string) => void; inline?: boolean; children: ReactNode }) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  const words = (
    <Field label={t("addContent.search")}>
      <input type="search" name="query" value={text} onChange={(e) => setText(e.target.value)} placeholder={hint} />
    </Field>
  );
  const find = (
    <button type="submit" className="primary">
      {t("addContent.find")}
    </button>
  );
  return (
    <form
      className="card filters"
      role="search"
      onSubmit={(event) => {
        event.preventDefault();
        onSearch(text.trim());
      }}
    >
      {inline ? (
        <div className="row">
          {words}
          {children}
          {find}
        </div>
      ) : (
        <>
          <div className="row">
            {words}
            {find}
          </div>
          <div className="row">{children}</div>
        </>
      )}
    </form>
  );
}
