// Said when the player follows a link while the screen's save is on its way: nothing will be
// lost, and the route goes on once the save lands; «Остаться» keeps the screen.
import { useT } from "../i18n/i18n";
import { AlertDialog } from "./AlertDialog";

export function SavingNotice({ onStay }: { onStay: () => void }) {
  const t = useT();
  return (
    <AlertDialog
      title={t("unsaved.savingTitle")}
      text={t("unsaved.savingText")}
      onClose={onStay}
      actions={
        <button type="button" autoFocus onClick={onStay}>
          {t("unsaved.stay")}
        </button>
      }
    />
  );
}
