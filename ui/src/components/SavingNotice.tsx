// Said when the player follows a link while the screen's save is on its way: nothing will be
// lost, and the route goes on once the save lands; «Остаться» keeps the screen.
import { useId } from "react";
import { useT } from "../i18n/i18n";
import { Dialog } from "./Dialog";

export function SavingNotice({ onStay }: { onStay: () => void }) {
  const t = useT();
  const titleId = useId();
  const textId = useId();
  return (
    <Dialog
      role="alertdialog"
      labelledBy={titleId}
      describedBy={textId}
      onClose={onStay}
      actions={
        <button type="button" autoFocus onClick={onStay}>
          {t("unsaved.stay")}
        </button>
      }
    >
      <h2 id={titleId}>{t("unsaved.savingTitle")}</h2>
      <p id={textId} className="dialog-text">
        {t("unsaved.savingText")}
      </p>
    </Dialog>
  );
}
