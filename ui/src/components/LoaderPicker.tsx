// The mod loader of an installation (none, Fabric, Quilt, Forge, NeoForge) with its version
// from the loader's own list for the game version, and OptiFine as an option where it runs
// (without a loader, or with Forge).
import { useEffect, useId, useState } from "react";
import { getLoaderVersions, getOptifineVersions } from "../commands/versions";
import { useT } from "../i18n/i18n";
import { LOADERS, type LoaderType, type OptifineBuild } from "../state/types";
import { ErrorText } from "./Field";

/** What the picker chose; `loader` null is a game without a mod loader. */
export interface LoaderChoice {
  loader: LoaderType | null;
  loaderVersion: string | null;
  optifine: OptifineBuild | null;
}

/** A loader's versions for a game version, newest first, and the one to offer first. */
async function loaderVersions(loader: LoaderType, gameVersion: string): Promise<{ versions: string[]; preferred: string | null }> {
  const answer = await getLoaderVersions(loader, gameVersion);
  if (Array.isArray(answer)) return { versions: answer, preferred: answer[0] ?? null };
  const versions = answer.all_versions ?? [];
  return { versions, preferred: answer.recommended ?? answer.latest ?? versions[0] ?? null };
}

type Loaded<T> = { status: "loading" } | { status: "ready"; value: T } | { status: "failed"; error: unknown };

/** A loader's list as it came, for the loader and game version it was asked for. */
type LoaderList = { loader: LoaderType; gameVersion: string; versions: string[]; preferred: string | null };

/** `onFill`, where given, takes the version the picker fills in by itself (there is none, and
 * the list has come): a form that counts edits keeps it apart from the player's choices. */
export function LoaderPicker({
  gameVersion,
  value,
  onChange,
  onFill,
}: {
  gameVersion: string;
  value: LoaderChoice;
  onChange: (choice: LoaderChoice) => void;
  onFill?: (loader: LoaderType, loaderVersion: string) => void;
}) {
  const t = useT();
  const legendId = useId();
  const [loaded, setLoaded] = useState<Loaded<LoaderList> | null>(null);
  const [optifineBuilds, setOptifineBuilds] = useState<OptifineBuild[]>([]);
  const [attempt, setAttempt] = useState(0);

  // The loader's versions for this game version.
  useEffect(() => {
    if (!value.loader || !gameVersion) {
      setLoaded(null);
      return;
    }
    const loader = value.loader;
    let live = true;
    setLoaded({ status: "loading" });
    loaderVersions(loader, gameVersion).then(
      ({ versions: list, preferred }) => live && setLoaded({ status: "ready", value: { loader, gameVersion, versions: list, preferred } }),
      (error) => live && setLoaded({ status: "failed", error }),
    );
    return () => void (live = false);
    // Asked again when the loader, the game version or a retry changes, not on every choice.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value.loader, gameVersion, attempt]);

  // The list of the loader shown, and its preferred version chosen while none is.
  const list = loaded?.status === "ready" && loaded.value.loader === value.loader && loaded.value.gameVersion === gameVersion ? loaded.value : null;
  const versions: Loaded<string[]> | null = list ? { status: "ready", value: list.versions } : loaded?.status === "ready" ? { status: "loading" } : loaded;
  const fill = !value.loaderVersion && list?.preferred ? list.preferred : null;
  useEffect(() => {
    if (!fill || !value.loader) return;
    if (onFill) onFill(value.loader, fill);
    else onChange({ ...value, loaderVersion: fill });
    // Once per list and loader; the choice it makes ends the need.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fill, value.loader, list]);

  useEffect(() => {
    if (!gameVersion) return;
    let live = true;
    getOptifineVersions(gameVersion).then(
      (builds) => live && setOptifineBuilds(builds),
      () => live && setOptifineBuilds([]),
    );
    return () => void (live = false);
  }, [gameVersion]);

  const optifineFits = value.loader === null || value.loader === "Forge";
  const builds = value.loader === "Forge" ? optifineBuilds.filter((build) => build.forge) : optifineBuilds;
  const choose = (loader: LoaderType | null) => onChange({ loader, loaderVersion: null, optifine: loader === null || loader === "Forge" ? value.optifine : null });

  return (
    <fieldset className="loader-picker" aria-labelledby={legendId}>
      <legend id={legendId}>{t("installation.modloader")}</legend>
      <div className="choices" role="radiogroup" aria-labelledby={legendId}>
        {[null, ...LOADERS].map((loader) => (
          <label key={loader ?? "none"} className="choice">
            <input type="radio" name="loader" value={loader ?? ""} checked={value.loader === loader} onChange={() => choose(loader)} />
            <span>{loader ?? t("installation.vanilla")}</span>
          </label>
        ))}
      </div>
      {value.loader && versions?.status === "loading" && (
        <p className="muted" role="status">
          {t("loaders.loading", { loader: value.loader })}
        </p>
      )}
      {value.loader && versions?.status === "failed" && (
        <div className="notice notice-warning" role="alert">
          <div className="notice-text">
            <ErrorText error={versions.error} fallback="loaders.failed" />
          </div>
          <button type="button" onClick={() => setAttempt((n) => n + 1)}>
            {t("common.retry")}
          </button>
        </div>
      )}
      {value.loader && versions?.status === "ready" &&
        (versions.value.length === 0 ? (
          <p className="muted">{t("loaders.none", { loader: value.loader, version: gameVersion })}</p>
        ) : (
          <label className="field">
            <span className="field-label">{t("loaders.version", { loader: value.loader })}</span>
            <select name="loader_version" value={value.loaderVersion ?? ""} onChange={(e) => onChange({ ...value, loaderVersion: e.target.value })}>
              {/* A version the list no longer names stays choosable as it is. */}
              {(value.loaderVersion && !versions.value.includes(value.loaderVersion) ? [value.loaderVersion, ...versions.value] : versions.value).map((version) => (
                <option key={version} value={version}>
                  {version}
                </option>
              ))}
            </select>
          </label>
        ))}
      {optifineFits && builds.length > 0 && (
        <div className="row">
          <label className="toggle">
            <input type="checkbox" name="optifine" checked={value.optifine !== null} onChange={(e) => onChange({ ...value, optifine: e.target.checked ? builds[0] : null })} />
            <span>{t("loaders.optifine")}</span>
          </label>
          {value.optifine && (
            <select
              aria-label={t("loaders.optifineBuild")}
              value={value.optifine.filename}
              onChange={(e) => onChange({ ...value, optifine: builds.find((build) => build.filename === e.target.value) ?? null })}
            >
              {builds.map((build) => (
                <option key={build.filename} value={build.filename}>
                  {`${build.type} ${build.patch}`}
                </option>
              ))}
            </select>
          )}
        </div>
      )}
    </fieldset>
  );
}
