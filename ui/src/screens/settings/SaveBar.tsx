import { useT } from "../../i18n/i18n";
import { Notice } from "../../components/Field";

export function SaveBar({ status, clear }: { status: { kind: "error" | "info"; text: string } | null; clear: () => void }) {
  const t = useT();
  return (
    <>
      {status && (
        <Notice kind={status.kind} onClose={clear} closeLabel={t("common.close")}>
          {status.text}
        </Notice>
      )}
      <div className="row">
        <button type="submit" className="primary">
          {t("common.save")}
        </button>
      </div>
    </>
  );
}
