// How an installation's latest run failed, as the player reads it: the sentence in the page's
// language, the cause its log names, and its first exception line with the console opened on it.
import { useT, type Translate } from "../i18n/i18n";
import type { CrashCause } from "../commands/game";
import type { GameError } from "../state/gameOutput";
import type { Installation } from "../state/types";
import { ErrorText, Notice } from "../components/Field";
import { openConsole } from "../consoleWindow";
import { isMachineJavaMismatch, isProfilerFailure } from "../errors";
import { landOn } from "../landing";

export function causeText(cause: CrashCause, t: Translate): string | null {
  const subject = cause.subject;
  switch (cause.kind) {
    case "invalidPath":
      return t("play.crash.invalidPath", { subject });
    case "outOfMemory":
      return t("play.crash.outOfMemory");
    case "heapTooLarge":
      return t("play.crash.heapTooLarge");
    case "javaTooOld":
      return subject ? t("play.crash.javaTooOld", { subject }) : t("play.crash.javaTooOldUnknown");
    case "missingClass":
      return subject ? t("play.crash.missingClass", { subject }) : null;
    default:
      return null;
  }
}

export function CrashNotice({ installation, failure, onClose }: { installation: Installation; failure: GameError; onClose: () => void }) {
  const t = useT();
  const cause = failure.cause ? causeText(failure.cause, t) : null;
  const exception = failure.exception;
  const profilerSettings = `#/installations/${encodeURIComponent(installation.id)}/settings`;
  return (
    <Notice kind="error" onClose={onClose} closeLabel={t("common.close")}>
      <strong>{t("play.gameError")}</strong> <ErrorText error={failure.error} fallback="errors.launchFailed" />
      {isProfilerFailure(failure.error) && (
        <p className="crash-cause">
          <a className="link" href={profilerSettings} onClick={() => landOn("profiler", profilerSettings)}>
            {t("play.crash.openProfilerSettings")}
          </a>
        </p>
      )}
      {isMachineJavaMismatch(failure.error) && (
        <p className="crash-cause">
          <a className="link" href="#/settings/java">
            {t("play.crash.openJavaSettings")}
          </a>
        </p>
      )}
      {cause && (
        <p className="crash-cause" data-testid="crash-cause">
          {cause}
          {failure.cause?.kind === "javaTooOld" && (
            <>
              {" "}
              <a className="link" href="#/settings/java">
                {t("play.crash.openJavaSettings")}
              </a>
            </>
          )}
        </p>
      )}
      {exception && (
        <div className="crash-exception" data-testid="crash-exception">
          <span>{t("play.crash.firstException", { line: exception.line })}</span>
          <code>{exception.text}</code>
          <button type="button" className="ghost" onClick={() => openConsole(installation.id, installation.name, exception.text)}>
            {t("play.crash.showInConsole")}
          </button>
        </div>
      )}
    </Notice>
  );
}
