// Every failure the page can meet, as a sentence in the page's language. The backend answers
// in its own words (English, some Russian, or a message key of the page); those words stay at
// hand as the detail, and the sentence shown comes from the locale files.
import { CallError } from "./bridge/client";
import type { Translate } from "./i18n/i18n";
import type { MessageKey } from "./i18n/locales/ru-RU";

/** A failure as the page shows it: the sentence, and the backend's own words when they add
 * something (null when the sentence says it all). */
export interface Described {
  text: string;
  detail: string | null;
}

/** The backend's text of a failure, or the transport's. */
export function rawText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && "message" in error) return String((error as Error).message);
  return JSON.stringify(error);
}

interface Rule {
  pattern: RegExp;
  key: MessageKey;
  /** The key from the match, where the text decides between sentences. */
  keyOf?: (match: RegExpMatchArray) => MessageKey;
  /** The sentence's values from the match; `name` of a path is its last part. */
  values?: (match: RegExpMatchArray) => Record<string, string>;
  /** The backend's words kept as the detail, when only part of the text says more. */
  detail?: (match: RegExpMatchArray) => string;
  /** The failure behind this one: the detail is its sentence, in the page's language too. */
  cause?: (match: RegExpMatchArray) => string;
}

/** A service's reason for a refusal: the text of its JSON answer's `detail`, `message` or
 * `error`, else the answer as it came. */
function serviceReason(body: string): string {
  try {
    const answer: unknown = JSON.parse(body);
    if (answer && typeof answer === "object")
      for (const key of ["detail", "message", "error"]) {
        const text = (answer as Record<string, unknown>)[key];
        if (typeof text === "string" && text.trim()) return text.trim();
      }
  } catch {
    // Not JSON: the text itself.
  }
  return body.trim();
}

const fileName = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

/** Every message key the social, skin and co-op commands answer, and its sentence. */
export const MESSAGE_KEYS: [string, MessageKey][] = [
  ["social.error.signInRequired", "errors.socialSignIn"],
  ["social.error.accountUnavailable", "errors.socialAccount"],
  ["skins.error.signInRequired", "errors.socialSignIn"],
  ["skins.error.notPng", "skins.errorNotPng"],
  ["skins.error.unreadable", "skins.errorNotPng"],
  ["skins.error.fileUnreadable", "skins.errorNotPng"],
  ["skins.error.tooLarge", "skins.errorTooLarge"],
  ["skins.error.capeShape", "skins.errorCapeShape"],
  ["skins.error.capeFailed", "skins.errorCapeFailed"],
  ["skins.error.noSkin", "skins.errorNoSkin"],
  ["lobby.error.accountUnavailable", "coop.error.accountUnavailable"],
  ["lobby.error.closed", "coop.error.closed"],
  ["lobby.error.full", "coop.error.full"],
  ["lobby.error.incompatible", "coop.error.incompatible"],
  ["lobby.error.installationNotFound", "coop.error.installationNotFound"],
  ["lobby.error.loaderMismatch", "coop.error.loaderMismatch"],
  ["lobby.error.mcVersionMismatch", "coop.error.mcVersionMismatch"],
  ["lobby.error.modpackMismatch", "coop.error.modpackMismatch"],
  ["lobby.error.modsInstallFailed", "coop.error.modsInstallFailed"],
  ["lobby.error.modsMismatch", "coop.error.modsMismatch"],
  ["lobby.error.notFound", "coop.error.notFound"],
  ["lobby.error.serviceUnavailable", "coop.error.serviceUnavailable"],
  ["lobby.error.signInRequired", "coop.error.signInRequired"],
  ["lobby.join.alreadyInLobby", "coop.error.alreadyInLobby"],
];

/** The message keys that mean "sign in to a Fernwick account first": their sentence carries a
 * link to the sign-in on the accounts screen. */
const PRODUCT_SIGN_IN_KEYS = new Set(["social.error.signInRequired", "social.error.accountUnavailable", "skins.error.signInRequired", "lobby.error.accountUnavailable", "lobby.error.signInRequired"]);

/** Whether a failure is cured by signing in to the product account. */
export function needsProductSignIn(error: unknown): boolean {
  return PRODUCT_SIGN_IN_KEYS.has(rawText(error).trim());
}

/** The launcher's words when VisualVM could not be made ready for a profiled launch. */
const PROFILER_FAILURE = /^VisualVM: ([\s\S]*)$/;

/** Whether a launch failed because its profiler could not be prepared. */
export function isProfilerFailure(error: unknown): boolean {
  return PROFILER_FAILURE.test(rawText(error).trim());
}

/** The launcher's words when the machine's own Java, standing in for a runtime it could not
 * install, does not run the version: what that Java is and what the version needs. */
const MACHINE_JAVA = /the system Java .+ (?:is Java (\d+)|cannot be started) \(Java (\d+)( or newer)? is needed\)$/;

/** Whether a launch failed because the machine's own Java does not run the version: a Java
 * chosen in the Java settings is the way out. */
export function isMachineJavaMismatch(error: unknown): boolean {
  return MACHINE_JAVA.test(rawText(error).trim());
}

function machineJavaKey(found: string | undefined, orNewer: string | undefined): MessageKey {
  if (found === undefined) return "errors.machineJavaBroken";
  return orNewer ? "errors.machineJavaTooOld" : "errors.machineJavaOther";
}

// Most specific first: the first rule whose pattern matches the text decides.
/** Files of an installed loader, `found` so, that the launch could not download: the files are
 * the detail. */
function loaderFiles(found: string, key: MessageKey): Rule {
  return { pattern: new RegExp(`^(\\S+): ([\\s\\S]+?) (?:is|are) ${found} and needs? the network to download\\b`), key, values: (m) => ({ id: m[1] }), detail: (m) => m[2] };
}

const RULES: Rule[] = [
  // "key|detail": a message key of the page and the words of the failure behind it.
  { pattern: /^modpack\.update\.rolledBack\|([\s\S]*)$/, key: "modpack.update.rolledBack", cause: (m) => m[1] },
  { pattern: /^modpack\.update\.rollbackFailed\|([\s\S]*)$/, key: "modpack.update.rollbackFailed", cause: (m) => m[1] },
  // A profiled launch that could not make VisualVM ready: the game was not started.
  { pattern: PROFILER_FAILURE, key: "errors.profilerUnavailable", detail: (m) => m[1] },
  // Ahead of the network's and the launch's rules, which its text matches too: the way out is
  // another Java, not the network.
  {
    pattern: MACHINE_JAVA,
    key: "errors.machineJavaOther",
    keyOf: (m) => machineJavaKey(m[1], m[3]),
    values: (m) => ({ found: m[1] ?? "", wanted: m[2] }),
  },
  loaderFiles("missing or damaged", "errors.loaderFilesDamaged"),
  loaderFiles("missing", "errors.loaderFilesMissing"),
  { pattern: /^import\.error\.notInstalled$/, key: "import.error.notInstalled" },
  { pattern: /^import\.error\.noInstancesInFolder$/, key: "import.error.noInstancesInFolder" },
  { pattern: /^Unsupported modpack format$/, key: "import.error.unsupportedArchive" },
  { pattern: /^Failed to (open|read) archive: /, key: "import.error.unreadableArchive" },
  ...MESSAGE_KEYS.map(([key, sentence]): Rule => ({ pattern: new RegExp(`^${key.replaceAll(".", "\\.")}$`), key: sentence })),
  { pattern: /^Файл не является PNG$|^Не удалось прочитать изображение/, key: "skins.errorNotPng" },
  { pattern: /^Скин не найден$|^Скин по данному нику или ссылке не найден$/, key: "skins.errorNoSkin" },
  { pattern: /^Installation (.+) is busy$/, key: "errors.installationBusy" },
  { pattern: /^Installation (.+) is already being launched or running$/, key: "errors.alreadyRunning" },
  { pattern: /^Installation (.+) not found$|^Installation not found$|^installations\.copy\.notFound$/, key: "errors.installationNotFound" },
  { pattern: /^No account is currently selected$/, key: "errors.noAccount" },
  { pattern: /^Сессия аккаунта (.+) истекла/, key: "errors.sessionExpired", values: (m) => ({ name: m[1] }) },
  { pattern: /^Не удалось получить профиль аккаунта/, key: "errors.accountProfile" },
  { pattern: /^Аккаунт с таким именем уже существует$/, key: "errors.accountNameTaken" },
  { pattern: /^(Microsoft )?[Аа]ккаунт не найден$/, key: "errors.accountNotFound" },
  { pattern: /^Нельзя переименовать Microsoft аккаунт$/, key: "errors.accountNotOffline" },
  { pattern: /^Вход не завершён: браузер не вернулся вовремя$/, key: "accounts.fernwickTimedOut" },
  { pattern: /^Вход отменён$/, key: "accounts.fernwickCancelled" },
  { pattern: /^Ответ браузера не совпал с запросом входа$/, key: "accounts.fernwickMismatch" },
  // A crash's detail is the lines the game wrote, never the launcher's Russian words around them.
  { pattern: /^Игра аварийно завершилась \(код выхода: (-?\d+|неизвестен)\)/, key: "errors.gameCrashed", values: (m) => ({ code: m[1] === "неизвестен" ? "?" : m[1] }), detail: () => "" },
  { pattern: /^Игра не смогла запуститься \(код выхода: (-?\d+|неизвестен)\):?([\s\S]*)$/, key: "errors.gameFailedToStart", values: (m) => ({ code: m[1] === "неизвестен" ? "?" : m[1] }), detail: (m) => m[2] },
  { pattern: /^Моды несовместимы друг с другом[^\n]*([\s\S]*)$/, key: "errors.modsIncompatible", detail: (m) => m[1] },
  { pattern: /^Не удалось получить список версий (\S+) для (\S+):/, key: "errors.loaderListFailed", values: (m) => ({ loader: m[1], version: m[2] }) },
  { pattern: /^OptiFine/, key: "errors.optifine" },
  { pattern: /^Нечего выгружать$/, key: "errors.nothingToUpload" },
  // A publish that reached no paste service.
  { pattern: /^(error sending request|request or response body error) for url \(/, key: "errors.network" },
  { pattern: /^game\.error\.authlibUnavailable$/, key: "errors.authlibUnavailable" },
  { pattern: /^game\.error\.fernwickSessionUnavailable$/, key: "errors.serviceSessionUnavailable" },
  // The skin service's refusal of an upload: its reason, not a network failure.
  { pattern: /^skins: upload skin failed: HTTP 4\d\d[^—\n]* — ([\s\S]+)$/, key: "skins.errorSkinRefused", values: (m) => ({ reason: serviceReason(m[1]) }) },
  { pattern: /^skins: upload cape failed: HTTP 4\d\d[^—\n]* — ([\s\S]+)$/, key: "skins.errorCapeRefused", values: (m) => ({ reason: serviceReason(m[1]) }) },
  { pattern: /^Скин должен быть 64×64 или 64×32 пикселя \(получено (\d+)×(\d+)\)$/, key: "skins.errorSize", values: (m) => ({ width: m[1], height: m[2] }) },
  { pattern: /^servers\.menu\.noInstallation$/, key: "errors.installationNotFound" },
  { pattern: /^Failed to copy (.+): not a (\.\w+) file$/, key: "errors.notContentFile", values: (m) => ({ name: fileName(m[1]), suffix: m[2] }) },
  { pattern: /^Failed to copy (.+): OptiFine is chosen/, key: "errors.optifineNotAMod", values: (m) => ({ name: fileName(m[1]) }) },
  { pattern: /^Failed to copy (.+?): /, key: "errors.copyFailed", values: (m) => ({ name: fileName(m[1]) }) },
  { pattern: /^Failed to open .*No desktop session/, key: "errors.noDesktop" },
  { pattern: /^Failed to open /, key: "errors.openFailed" },
  { pattern: /^Version repository not initialized$|^Minecraft version manifest is unavailable/, key: "errors.versionsUnavailable" },
  { pattern: /^No such version$|^The version file \(\.json\) doesn't exist\.$/, key: "errors.noSuchVersion" },
  { pattern: /^No Java runtime is published for this platform$|^The java bin doesn't exist\.$|^Failed to initialize Java runtime/, key: "errors.java" },
  { pattern: /^Verification failed for /, key: "errors.verificationFailed" },
  { pattern: /^Failed to verify (.+?): its SHA-(1|512) is /, key: "errors.digestMismatch", values: (m) => ({ name: m[1] }) },
  { pattern: /(^|: )Download stalled: /, key: "errors.downloadStalled" },
  { pattern: /^Download failed for |: request failed: |: request to .* (timed out|failed after)|failed( \(HTTP \d+\))?: HTTP \d+|^Failed to fetch /, key: "errors.network" },
  { pattern: /^File creation failed: |^Failed to (write|create|move) /, key: "errors.disk" },
  { pattern: /^Snapshot manifest|^Failed to restore /, key: "errors.snapshot" },
  { pattern: /[/\\]([^/\\]+) is in the way of the restore$/, key: "errors.worldInTheWay", values: (m) => ({ name: m[1] }) },
  { pattern: /^Snapshot world .* has a name that is not UTF-8$/, key: "errors.snapshotWorldName" },
  { pattern: /^An unexpected error has ocurred\.|^Any error$|^Required (data|launch variable) is missing|^The game directory doesn't exist\./, key: "errors.launchFailed" },
];

// A failure behind another one (a pack update's) names the file it failed on; the rest as above.
const CAUSE_RULES: Rule[] = [
  { pattern: /^Failed to download modpack file (.+?): Failed to verify /, key: "errors.fileDamaged", values: (m) => ({ name: fileName(m[1]) }) },
  { pattern: /^Failed to download modpack file (.+?): /, key: "errors.fileDownloadFailed", values: (m) => ({ name: fileName(m[1]) }) },
  ...RULES,
];

/** The sentence of the first rule that knows `raw`, or null. */
function described(raw: string, t: Translate, rules: Rule[]): Described | null {
  for (const rule of rules) {
    const found = raw.match(rule.pattern);
    if (!found) continue;
    const text = t(rule.keyOf?.(found) ?? rule.key, rule.values?.(found));
    if (rule.cause) {
      const behind = rule.cause(found).trim();
      return { text, detail: behind ? (described(behind, t, CAUSE_RULES)?.text ?? behind) : null };
    }
    if (rule.detail) return { text, detail: rule.detail(found).trim() || null };
    const isKey = /^[a-z]+(\.[a-zA-Z]+)+$/.test(raw);
    return { text, detail: isKey || raw === text ? null : raw };
  }
  return null;
}

/** The sentence for `error` in the page's language; `fallback` names what failed when no rule
 * knows the text. */
export function describeError(error: unknown, t: Translate, fallback: MessageKey = "errors.generic"): Described {
  if (error instanceof CallError) {
    if (error.status === 0) return { text: t("errors.unreachable"), detail: null };
    if (error.status === 401) return { text: t("errors.sessionGone"), detail: null };
    if (error.status === 404) return { text: t("common.unavailable"), detail: null };
  }
  const raw = rawText(error).trim();
  return described(raw, t, RULES) ?? { text: t(fallback), detail: raw || null };
}
