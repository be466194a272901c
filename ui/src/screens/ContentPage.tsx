// The mods, resource packs or shader packs of one installation: toggle, add and delete (after a
// question), check for updates and apply them, from a row or all at once. A mod made for another
// loader than the installation's says so.
import { useCallback, useEffect, useRef, useState } from "react";
import { CallError, listen, shellAnswer } from "../bridge/client";
import { addContentFiles, contentIcon, deleteContent, hasContentIcons, installationSupportsShaders, listContent, toggleContent } from "../commands/content";
import { useI18n, type Translate } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { useAction } from "../state/useAction";
import type { ContentEntry, ContentKind as Kind, Installation } from "../state/types";
import { Field, ErrorNotice, StatusNotice } from "../components/Field";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { InstallationIcon } from "../components/InstallationIcon";
import { McText } from "../components/McText";
import { formatBytes } from "../format";
import { ProgressBar } from "../components/ProgressBar";
import type { ContentUpdate } from "../commands/contentSearch";
import { asProgress, useDownload } from "../state/downloads";
import { useContentUpdates, type UpdateOutcome } from "../state/contentUpdates";

interface KindPage {
  event: string;
  title: MessageKey;
  extension: string;
}

const KINDS: Record<Kind, KindPage> = {
  mods: { event: "mods:changed", title: "installation.tab.mods", extension: "jar" },
  resourcepacks: { event: "resourcepacks:changed", title: "installation.tab.resourcepacks", extension: "zip" },
  shaders: { event: "shaders:changed", title: "installation.tab.shaders", extension: "zip" },
};

/** A content file's picture: its web address, else the one inside the file, else its initial. */
function ContentIcon({ id, entry, kind }: { id: string; entry: ContentEntry; kind: Kind }) {
  const [inside, setInside] = useState<string | null>(null);
  useEffect(() => {
    if (entry.icon_url || !hasContentIcons(kind)) return;
    let live = true;
    contentIcon(kind, { id, filename: entry.filename }).then(
      (uri) => live && setInside(uri),
      () => {},
    );
    return () => void (live = false);
  }, [kind, entry.filename, entry.icon_url, entry.modified_at, id]);
  const source = entry.icon_url ?? inside;
  return <InstallationIcon icon={source ? { type: "url", value: source } : null} name={entry.name || entry.filename} size={36} />;
}

/** A marked entry's update: its button, its progress while it runs. */
function UpdateAction({ update, name, running, busy, onUpdate }: { update: ContentUpdate; name: string; running: boolean; busy: boolean; onUpdate: () => void }) {
  const { t } = useI18n();
  const progress = useDownload(update.project_id);
  if (running) return progress ? <ProgressBar progress={asProgress(progress)} /> : <span className="muted">{t("content.updating")}</span>;
  return (
    <button type="button" disabled={busy} aria-label={t("content.updateName", { name, version: update.new_version })} onClick={onUpdate}>
      {t("content.update")}
    </button>
  );
}

/** How an entry's update went, beside it. */
function UpdateResult({ outcome, name }: { outcome: UpdateOutcome | null; name: string }) {
  const { t } = useI18n();
  if (!outcome) return null;
  return <StatusNotice status={outcome.kind === "updated" ? { kind: "info", text: t("content.updated", { name, version: outcome.version }) } : { kind: "error", error: outcome.error, fallback: "content.updateFailed" }} />;
}

/** The loaders under which a mod made for `made` loads too. */
const LOADS_UNDER: Record<string, string[]> = {
  Fabric: ["Fabric"],
  Quilt: ["Quilt", "Fabric"],
  Forge: ["Forge"],
  NeoForge: ["NeoForge", "Forge"],
};

/** A note when a mod is made for other loaders than the installation's; null when it fits or
 * its loaders are not known. */
export function loaderNote(entry: ContentEntry, installation: Installation, t: Translate): string | null {
  const made = entry.loaders;
  if (!made || made.length === 0) return null;
  const loader = installation.modloader?.type;
  if (!loader) return t("content.needsLoader", { loaders: made.join(", ") });
  const accepted = LOADS_UNDER[loader] ?? [loader];
  return made.some((name) => accepted.includes(name)) ? null : t("content.otherLoader", { loaders: made.join(", "), loader });
}

export default function ContentPage({ installation, kind }: { installation: Installation; kind: Kind }) {
  const { t, language } = useI18n();
  const id = installation.id;
  const kindPage = KINDS[kind];
  const [entries, setEntries] = useState<ContentEntry[] | null>(null);
  const [unavailable, setUnavailable] = useState(false);
  const [pathEntry, setPathEntry] = useState<string | null>(null);
  const [shadersSupported, setShadersSupported] = useState(true);
  useEffect(() => {
    if (kind !== "shaders") return;
    let live = true;
    installationSupportsShaders(id).then((supported) => live && setShadersSupported(supported !== false), () => {});
    return () => void (live = false);
  }, [id, kind]);

  // Actions and the folder watcher both reload: only the newest request's answer is shown, so a
  // listing taken before a change never replaces one taken after it.
  const latest = useRef(0);
  const reload = useCallback(() => {
    const request = ++latest.current;
    listContent(kind, id).then((listed) => request === latest.current && setEntries(listed), (failure) => {
      if (request !== latest.current) return;
      setEntries(null);
      // A launcher without the content commands answers them as unknown.
      if (failure instanceof CallError && failure.status === 404) setUnavailable(true);
      else setError(failure);
    });
  }, [kind, id]);
  const { error, setError, act } = useAction(reload);
  useEffect(() => {
    setError(null);
    reload();
    return listen(kindPage.event, (changed: string) => changed === id && reload());
  }, [kindPage.event, id, reload]);


  // The shell's file dialog when it has one (a cancelled dialog adds nothing); otherwise, as in a
  // browser tab, the paths are typed.
  const addFiles = async () => {
    const picked = await shellAnswer("dialog|open", { multiple: true, filters: [{ name: t(kindPage.title), extensions: [kindPage.extension] }] });
    if (!picked.present) setPathEntry((typed) => typed ?? "");
    else if (Array.isArray(picked.value) && picked.value.length) await act(() => addContentFiles(kind, { id, paths: picked.value as string[] }));
  };

  const { updates, checking, running, batch, check, update, updateAll, outcomeOf } = useContentUpdates(kind, id);
  const marked = entries?.filter((entry) => updates?.[entry.id]) ?? [];
  const updating = running !== null || (batch !== null && !batch.finished);

  const [deleting, setDeleting] = useState<ContentEntry | null>(null);
  const confirmDelete = (entry: ContentEntry) => {
    setDeleting(null);
    void act(() => deleteContent(kind, { id, filename: entry.filename }));
  };

  const note = (entry: ContentEntry) => (kind === "mods" ? loaderNote(entry, installation, t) : null);

  // A refused path keeps what was typed, to be mended rather than typed again.
  const addTyped = (paths: string[]) =>
    act(async () => {
      await addContentFiles(kind, { id, paths });
      setPathEntry(null);
    });

  return (
    <div className="stack">
      <div className="page-head">
        <h2>{t(kindPage.title)}</h2>
        <div className="row">
          <a className="button" href={`#/installations/${encodeURIComponent(id)}/add/${kind}`}>
            {t("content.findMore")}
          </a>
          <button type="button" disabled={checking || updating || !entries?.length} onClick={() => void act(check)}>
            {t("content.checkUpdates")}
          </button>
          {marked.length > 0 && (
            <button type="button" disabled={updating} onClick={() => void updateAll(entries ?? [])}>
              {t("content.updateAll", { count: marked.length })}
            </button>
          )}
          <button type="button" className="primary" onClick={() => void addFiles()}>
            {t("content.add")}
          </button>
        </div>
      </div>
      {updates && Object.keys(updates).length === 0 && !batch && (
        <p className="muted" role="status">
          {t("content.noUpdates")}
        </p>
      )}
      {batch && (
        <p className={batch.finished && batch.failed > 0 ? "warning-text" : "muted"} role="status" data-testid="update-all">
          {batch.finished ? t("content.updatedAll", { updated: batch.count - batch.failed, failed: batch.failed }) : t("content.updatingAll", { done: batch.done + 1, count: batch.count })}
        </p>
      )}
      {pathEntry !== null && (
        <form
          className="card row"
          onSubmit={(e) => {
            e.preventDefault();
            const paths = pathEntry.split("\n").map((p) => p.trim()).filter(Boolean);
            if (paths.length) void addTyped(paths);
          }}
        >
          <Field label={t("content.pathLabel")} hint={t("content.pathHint")}>
            <textarea autoFocus name="paths" rows={3} value={pathEntry} onChange={(e) => setPathEntry(e.target.value)} />
          </Field>
          <button type="submit" className="primary">
            {t("common.add")}
          </button>
          <button type="button" onClick={() => setPathEntry(null)}>
            {t("common.cancel")}
          </button>
        </form>
      )}
      {!shadersSupported && <p className="muted">{t("content.shadersNeedLoader")}</p>}
      <ErrorNotice error={error} fallback="content.failed" onClose={() => setError(null)} />
      {unavailable && <p className="muted empty">{t("common.unavailable")}</p>}
      {entries === null ? null : entries.length === 0 ? (
        <p className="muted empty">{t("content.empty")}</p>
      ) : (
        <ul className="list">
          {entries.map((entry) => (
            <li key={entry.id} className={`list-item${entry.enabled ? "" : " disabled"}`}>
              <label className="toggle">
                <input
                  type="checkbox"
                  role="switch"
                  checked={entry.enabled}
                  aria-label={t("content.enabled", { name: entry.name || entry.filename })}
                  onChange={() => void act(() => toggleContent(kind, { id, filename: entry.filename }))}
                />
              </label>
              <ContentIcon id={id} entry={entry} kind={kind} />
              <div className="list-main">
                <span className="list-title">{entry.name || entry.filename}</span>
                {entry.description && (
                  <span className="list-description">
                    <McText text={entry.description} />
                  </span>
                )}
                {updates?.[entry.id] && (
                  <span className="list-note update-mark" data-testid="update-mark">
                    {t("content.updateAvailable", { version: updates[entry.id].new_version })}
                  </span>
                )}
                <UpdateResult outcome={outcomeOf(entry)} name={entry.name || entry.filename} />
                {note(entry) && (
                  <span className="warning-text list-note" data-testid="loader-note">
                    {note(entry)}
                  </span>
                )}
                <span className="muted">
                  {/* "?" is the backend's mark for a version no metadata names. */}
                  {[entry.version === "?" ? null : entry.version, entry.filename, formatBytes(entry.filesize, language)].filter(Boolean).join(" · ")}
                </span>
              </div>
              {updates?.[entry.id] && (
                <UpdateAction
                  update={updates[entry.id]}
                  name={entry.name || entry.filename}
                  running={running === entry.id}
                  busy={updating}
                  onUpdate={() => void update(entry)}
                />
              )}
              <button type="button" className="ghost danger-text" aria-label={t("content.deleteName", { name: entry.name || entry.filename })} onClick={() => setDeleting(entry)}>
                {t("common.delete")}
              </button>
            </li>
          ))}
        </ul>
      )}
      {deleting && (
        <ConfirmDialog
          title={t("content.deleteTitle", { name: deleting.name || deleting.filename })}
          text={t("content.deleteText", { file: deleting.filename, installation: installation.name })}
          confirmLabel={t("common.delete")}
          onConfirm={() => confirmDelete(deleting)}
          onCancel={() => setDeleting(null)}
        />
      )}
    </div>
  );
}
