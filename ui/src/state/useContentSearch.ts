// One page of a content source's search, asked again whenever the query or the offset changes.
// The page shown stays while the next one comes; a failure empties it. A filter's setter wrapped
// in `fromFirstPage` also goes back to the first page in the same render, so only that one is
// asked for.
import { useEffect, useState } from "react";
import { searchContent, type SearchPage, type SearchQuery } from "../commands/contentSearch";

export type ContentSearch = ReturnType<typeof useContentSearch>;

export function useContentSearch(query: Omit<SearchQuery, "offset">) {
  const [offset, setOffset] = useState(0);
  const [found, setFound] = useState<SearchPage | null>(null);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const key = JSON.stringify(query);
  useEffect(() => {
    let live = true;
    setSearching(true);
    setError(null);
    searchContent({ ...query, offset })
      .then(
        (page) => live && setFound(page),
        (failure) => {
          if (!live) return;
          setFound(null);
          setError(failure);
        },
      )
      .finally(() => live && setSearching(false));
    return () => void (live = false);
    // `key` is the query's every field.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, offset]);
  const fromFirstPage =
    <T,>(set: (value: T) => void) =>
    (value: T) => {
      set(value);
      setOffset(0);
    };
  return { fromFirstPage, pageSize: query.pageSize, offset, setOffset, found, searching, error, setError };
}
