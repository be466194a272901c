// The installations list: select, add, copy, edit, remove and reorder.
import { useState } from "react";
import { call } from "../bridge/client";
import { useT } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { useAction } from "../state/useAction";
import type { Installation } from "../state/types";
import { InstallationIcon } from "../components/InstallationIcon";
import { ErrorNotice } from "../components/Field";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { AddInstallationDialog } from "./AddInstallationDialog";
import { navigate } from "../router";

export default function InstallationsPage() {
  const t = useT();
  const { installations, currentInstallation, gameStates, reloadInstallations } = useLauncher();
  const [adding, setAdding] = useState(false);
  const [removing, setRemoving] = useState<Installation | null>(null);

  const { error, setError, act: attempt } = useAction(reloadInstallations);

  const swap = (index: number, other: number) =>
    attempt(() => call("swap_installations", { index1: index, index2: other }));

  return (
    <section className="page">
      <div className="page-head">
        <h1>{t("installations.title")}</h1>
        <button type="button" className="primary" onClick={() => setAdding(true)}>
          {t("installations.add")}
        </button>
      </div>
      <ErrorNotice text={error} onClose={() => setError(null)} />
      {installations.length === 0 ? (
        <p className="muted empty">{t("installations.empty")}</p>
      ) : (
        <ul className="list" aria-label={t("installations.title")}>
          {installations.map((installation, index) => (
            <li key={installation.id} className={`list-item${installation.id === currentInstallation ? " selected" : ""}`}>
              <InstallationIcon icon={installation.icon} name={installation.name} />
              <a className="list-main" href={`#/installations/${encodeURIComponent(installation.id)}`}>
                <span className="list-title">{installation.name}</span>
                <span className="muted">
                  {t("installation.versionLine", { version: installation.version })}
                  {gameStates[installation.id] ? ` · ${gameStates[installation.id]}` : ""}
                </span>
              </a>
              <div className="list-actions">
                {installation.id !== currentInstallation && (
                  <button type="button" className="ghost" onClick={() => void attempt(() => call("set_current_installation", { installation: installation.id }))}>
                    {t("installations.select")}
                  </button>
                )}
                <button type="button" className="ghost icon" aria-label={t("common.moveUp")} disabled={index === 0} onClick={() => void swap(index, index - 1)}>
                  ↑
                </button>
                <button type="button" className="ghost icon" aria-label={t("common.moveDown")} disabled={index === installations.length - 1} onClick={() => void swap(index, index + 1)}>
                  ↓
                </button>
                <button type="button" className="ghost" onClick={() => navigate(`/installations/${encodeURIComponent(installation.id)}/settings`)}>
                  {t("common.edit")}
                </button>
                <button
                  type="button"
                  className="ghost"
                  onClick={() => void attempt(() => call("copy_installation", { id: installation.id, name: t("installations.copyName", { name: installation.name }) }))}
                >
                  {t("common.copy")}
                </button>
                <button type="button" className="ghost danger-text" onClick={() => setRemoving(installation)}>
                  {t("common.remove")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {adding && <AddInstallationDialog onClose={() => setAdding(false)} />}
      {removing && (
        <ConfirmDialog
          title={t("installations.removeTitle")}
          text={t("installations.removeText", { name: removing.name })}
          confirmLabel={t("common.remove")}
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            const id = removing.id;
            setRemoving(null);
            void attempt(() => call("remove_installation", { id }));
          }}
        />
      )}
    </section>
  );
}
