// The game version choice: a search, filters for releases, snapshots and old versions (their
// defaults are the settings "show snapshots" and "show old versions"), and the list. Without a
// version list it says that the list could not be fetched and offers to ask again.
import { useId, useMemo, useState } from "react";
import { useT } from "../i18n/i18n";
import type { GameVersion } from "../state/types";
import type { VersionList } from "../state/versions";
import { ErrorDetail } from "./Field";
import { rawText } from "../errors";

type Filter = "release" | "snapshot" | "old";

function filterOf(type: string): Filter {
  if (type === "snapshot") return "snapshot";
  if (type === "old_beta" || type === "old_alpha") return "old";
  return "release";
}

export function VersionPicker({
  list,
  value,
  onChange,
  showSnapshots,
  showOld,
}: {
  list: VersionList & { retry: () => void };
  value: string;
  onChange: (version: GameVersion) => void;
  showSnapshots: boolean;
  showOld: boolean;
}) {
  const t = useT();
  const legendId = useId();
  const [query, setQuery] = useState("");
  const [filters, setFilters] = useState<Record<Filter, boolean>>({ release: true, snapshot: showSnapshots, old: showOld });
  const versions = list.status === "ready" ? list.versions : [];
  const shown = useMemo(() => {
    const needle = query.trim().toLowerCase();
    const matching = versions.filter((v) => filters[filterOf(v.type)] && (!needle || v.id.toLowerCase().includes(needle)));
    // The chosen version stays in the list even when a filter hides its kind.
    const chosen = versions.find((v) => v.id === value);
    return chosen && !matching.includes(chosen) ? [chosen, ...matching] : matching;
  }, [filters, query, value, versions]);

  return (
    <fieldset className="version-picker" aria-labelledby={legendId}>
      <legend id={legendId}>{t("installation.version")}</legend>
      {list.status === "failed" ? (
        <div className="notice notice-warning" role="alert" data-testid="versions-failed">
          <div className="notice-text">
            <strong>{t("versions.failed")}</strong> {t("versions.failedDetail")}
            <ErrorDetail detail={rawText(list.error)} />
          </div>
          <button type="button" onClick={list.retry}>
            {t("common.retry")}
          </button>
        </div>
      ) : list.status === "loading" ? (
        <p className="muted" role="status">
          {t("versions.loading")}
        </p>
      ) : (
        <>
          <div className="row">
            <input
              type="search"
              className="grow"
              value={query}
              aria-label={t("versions.search")}
              placeholder={t("versions.search")}
              onChange={(e) => setQuery(e.target.value)}
            />
            {(["release", "snapshot", "old"] as const).map((filter) => (
              <label key={filter} className="toggle">
                <input type="checkbox" checked={filters[filter]} onChange={(e) => setFilters({ ...filters, [filter]: e.target.checked })} />
                <span>{t(`versions.filter.${filter}`)}</span>
              </label>
            ))}
          </div>
          <select
            name="version"
            size={6}
            value={value}
            aria-labelledby={legendId}
            onChange={(e) => {
              const version = versions.find((v) => v.id === e.target.value);
              if (version) onChange(version);
            }}
          >
            {shown.map((v) => (
              <option key={v.id} value={v.id}>
                {v.type === "release" ? v.id : `${v.id} · ${t(`versions.type.${filterOf(v.type)}`)}`}
              </option>
            ))}
          </select>
          {shown.length === 0 && <p className="muted">{t("versions.none")}</p>}
        </>
      )}
    </fieldset>
  );
}
