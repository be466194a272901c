// Playing, as a new user would: a Fabric installation made through the loader choice plays the
// fake game; the install shows how much of how much and the file's name; once the game counts as
// loaded it stays marked running with Stop on the list, Home and the overview; the console
// window shows the lines since the game started, standard error's among standard output's in
// the order written and marked apart, coloured and searchable; a second
// installation's crash is its own and none of the first's output, its notice names the cause
// the log shows (a path Java cannot read, a Java too old, memory, a missing class) and points at
// the first exception line, opened in the console; the failures read in the page's language
// (Russian, then English) and never in the other; Stop ends the game.
// FW_HOME is the launcher's home, where the flow leaves each installation's fake-game script.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { accessible, check, go, home, openLauncher, phase, shot, STEP_TIMEOUT, switchLanguage, visibleText } from "../browser.mjs";

/** The game's log lines with what Java writes to standard error between them, in runs. */
const LOADED_LINES = [
  "out [main/INFO]: Loading Minecraft with Fabric Loader 0.16.9",
  "err WARNING: A restricted method in java.lang.System has been called",
  "err WARNING: Use --enable-native-access=ALL-UNNAMED to avoid a warning for callers in this module",
  "out [main/INFO]: Loading 3 mods",
  "err WARNING: Restricted methods will be blocked in a future release unless native access is enabled",
  "out [Render thread/INFO]: Setting user: Steve_Test",
  "out [Render thread/WARN]: Missing sound for event: minecraft:ambient.cave",
  "err SLF4J: No SLF4J providers were found.",
  "out [Render thread/ERROR]: Failed to load a texture",
];
const LOADED_SCRIPT = [...LOADED_LINES, "wait"];
export const CRASH_SCRIPT = ['err Exception in thread "main" java.lang.RuntimeException: boom', "exit 1"];
/** A start whose path Java cannot encode (no UTF-8 locale): its third line is the exception. */
const UNREADABLE_PATH = "/home/player/.fernwick/installations/???/natives";
const PATH_CRASH_SCRIPT = [
  "err [main/INFO]: Loading Minecraft fake-1",
  "err [main/WARN]: Native libraries are being unpacked",
  `err Exception in thread "main" java.nio.file.InvalidPathException: Malformed input or input contains unmappable characters: ${UNREADABLE_PATH}`,
  "err \tat java.base/sun.nio.fs.UnixPath.encode(UnixPath.java:145)",
  "exit 1",
];
/** Other failures as Java and the game print them: the cause the notice names (none where the
 * log shows none) and the line of the first exception (none where the log has no exception). */
const CAUSE_CRASHES = [
  {
    name: "java-too-old",
    lines: [
      "err Error: LinkageError occurred while loading main class net.minecraft.client.main.Main",
      "err \tjava.lang.UnsupportedClassVersionError: net/minecraft/client/main/Main has been compiled by a more recent version of the Java Runtime (class file version 65.0), this version of the Java Runtime only recognizes class file versions up to 61.0",
      "exit 1",
    ],
    cause: "Причина: игре или моду нужна более новая Java (Java 21 или новее). Выберите её в настройках лаунчера, в разделе Java.",
    line: 2,
  },
  {
    name: "out-of-memory",
    lines: [
      "out [12:00:01] [Render thread/INFO]: Loaded 1234 recipes",
      "out [12:00:02] [Worker-Main-3/WARN]: Can't keep up! Is the server overloaded?",
      'err Exception in thread "Render thread" java.lang.OutOfMemoryError: Java heap space',
      "exit 1",
    ],
    cause: "Причина: игре не хватило памяти (OutOfMemoryError). Выделите ей больше памяти в настройках установки.",
    line: 3,
  },
  {
    name: "missing-class",
    lines: [
      'err Exception in thread "main" java.lang.NoClassDefFoundError: org/lwjgl/glfw/GLFW',
      "err \tat net.minecraft.client.main.Main.main(Main.java:12)",
      "err Caused by: java.lang.ClassNotFoundException: org.lwjgl.glfw.GLFW",
      "exit 1",
    ],
    cause: "Причина: не найден класс org.lwjgl.glfw.GLFW — файл игры, загрузчика или мода отсутствует или повреждён.",
    line: 1,
  },
  {
    // A class a mod probed for, then a crash of another kind: no cause is made up.
    name: "probe-then-crash",
    lines: [
      "out [main/WARN]: Optional dependency missing:",
      "err java.lang.ClassNotFoundException: optional.Api",
      "err \tat java.base/java.net.URLClassLoader.findClass(URLClassLoader.java:445)",
      'err Exception in thread "Render thread" java.lang.IllegalStateException: boom',
      "exit 1",
    ],
    cause: null,
    line: 2,
  },
  {
    name: "heap-too-large",
    lines: ["err Error occurred during initialization of VM", "err Could not reserve enough space for 8388608KB object heap", "exit 1"],
    cause: "Причина: Java не смогла выделить заданный объём памяти. Уменьшите его в настройках установки.",
    line: null,
  },
];
/** English backend words that must never show on the Russian page. */
const ENGLISH_BACKEND = [/is busy/, /already being launched/, /ocurred/, /Installation \S+ /, /\bRunning\b/, /not found/];

/** Makes an installation in the dialog; answers its id. */
export async function create(page, name, loader) {
  await go(page, "/installations");
  await page.getByRole("button", { name: "Новая установка" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByLabel("Название").fill(name);
  await dialog.locator("select[name=version] option", { hasText: "fake-1" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
  await dialog.locator("select[name=version]").selectOption("fake-1");
  if (loader) {
    await dialog.getByRole("radio", { name: loader, exact: true }).check();
    await dialog.locator("select[name=loader_version] option", { hasText: "0.16.9" }).waitFor({ state: "attached", timeout: STEP_TIMEOUT });
    await shot(page, "installations-add-fabric");
  }
  await dialog.getByRole("button", { name: "Создать" }).click();
  const link = page.getByRole("link", { name: new RegExp(name) });
  await link.waitFor({ timeout: STEP_TIMEOUT });
  await dialog.waitFor({ state: "hidden", timeout: STEP_TIMEOUT });
  return decodeURIComponent((await link.getAttribute("href")).split("/").pop());
}

export function script(id, lines) {
  const folder = join(process.env.FW_HOME, ".fernwick", "installations", id);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "fake-game-script.txt"), lines.join("\n") + "\n");
}

async function overview(page, id, name) {
  await go(page, `/installations/${encodeURIComponent(id)}`);
  await page.getByRole("heading", { name, exact: true }).waitFor({ timeout: STEP_TIMEOUT });
}

/** The row of an installation in the list. */
function row(page, name) {
  return page.locator(".list-item", { has: page.getByText(name, { exact: true }) });
}

async function noOtherLanguage(page, language) {
  const text = await visibleText(page);
  if (language === "en") check(!/[а-яё]/i.test(text), `the English page shows Russian: ${text.match(/.{0,40}[а-яё]+.{0,40}/i)?.[0]}`);
  else for (const pattern of ENGLISH_BACKEND) check(!pattern.test(text), `the Russian page shows ${pattern}: ${text.match(new RegExp(`.{0,40}${pattern.source}.{0,40}`))?.[0]}`);
}

export async function play() {
  check(process.env.FW_HOME, "FW_HOME must name the launcher's home");
  await phase(await openLauncher(), async ({ page, context }) => {
    await home(page);
    const fabric = await create(page, "Fabric world", "Fabric");
    script(fabric, LOADED_SCRIPT);
    const crashing = await create(page, "Crashing");
    script(crashing, CRASH_SCRIPT);
    await page.getByRole("link", { name: /Fabric world/ }).getByText("Версия fake-1 · Fabric").waitFor();

    await overview(page, fabric, "Fabric world");
    // Every state badge and progress text the page shows, however briefly.
    await page.evaluate(() => {
      const seen = (window.__seen = { states: [], amounts: [], items: [] });
      const note = (list, text) => text && list.at(-1) !== text && list.push(text);
      new MutationObserver(() => {
        note(seen.states, document.querySelector("main [data-testid=game-state]")?.textContent);
        note(seen.amounts, document.querySelector("[data-testid=progress-amounts]")?.textContent);
        note(seen.items, document.querySelector("[data-testid=progress-item]")?.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.getByRole("button", { name: "Играть" }).click();
    await page.getByTestId("game-output").filter({ hasText: "Setting user: Steve_Test" }).waitFor({ timeout: 90_000 });
    // The game has loaded (the launcher's state is Idle again) and still runs.
    await page.locator("main [data-testid=game-state][data-state=running]").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("button", { name: "Остановить" }).waitFor();
    await shot(page, "installation-playing");
    await accessible(page, "the overview of a running game");
    const seen = await page.evaluate(() => window.__seen);
    check(seen.states[0] === "Загрузка файлов", `the first state shown: ${seen.states.join(", ")}`);
    check(seen.amounts.some((text) => / из /.test(text)), `no amounts were shown: ${seen.amounts.join(" | ")}`);
    check(seen.items.length > 0 && seen.items.every((item) => !/^https?:|\//.test(item)), `item names: ${seen.items.join(", ")}`);

    // Marked running with Stop on the list and on Home, in the page's words.
    await go(page, "/installations");
    const fabricRow = row(page, "Fabric world");
    await fabricRow.getByRole("button", { name: "Остановить" }).waitFor({ timeout: STEP_TIMEOUT });
    await fabricRow.getByText("Игра запущена").waitFor();
    await shot(page, "installations-running");
    // Starting it made it the current installation: its row offers no «Выбрать».
    await fabricRow.getByRole("button", { name: "Выбрать" }).waitFor({ state: "detached", timeout: STEP_TIMEOUT });
    await go(page, "/");
    await page.locator("main .hero").getByRole("button", { name: "Остановить" }).waitFor({ timeout: STEP_TIMEOUT });

    // The console window, opened late, shows the lines since the game started.
    await overview(page, fabric, "Fabric world");
    // The overview's button opens the installation's console page in a window of its own.
    const [consolePage] = await Promise.all([context.waitForEvent("page"), page.getByRole("button", { name: "Консоль" }).click()]);
    await consolePage.waitForURL(/\/console\.html\?/, { timeout: STEP_TIMEOUT });
    check(new URL(consolePage.url()).searchParams.get("id") === fabric, `the console opened ${consolePage.url()}`);
    const log = consolePage.getByTestId("console-log");
    await log.getByText("Setting user: Steve_Test").waitFor({ timeout: 30_000 });
    await consolePage.getByRole("button", { name: "Остановить" }).waitFor({ timeout: STEP_TIMEOUT });
    await log.locator(".level-warn", { hasText: "Missing sound" }).waitFor();
    await log.locator(".level-error", { hasText: "Failed to load a texture" }).waitFor();
    // Standard error's lines stand where the game wrote them among its standard output's.
    const written = LOADED_LINES.map((line) => line.slice("out ".length));
    const order = (await log.locator(".log-line").allTextContents()).filter((line) => written.includes(line));
    check(JSON.stringify(order) === JSON.stringify(written), `the console's order: ${order.join(" | ")}`);
    // ...and are marked apart.
    const fromStderr = LOADED_LINES.filter((line) => line.startsWith("err ")).map((line) => line.slice("err ".length));
    const marked = (await log.locator(".log-line.from-stderr").allTextContents()).filter((line) => written.includes(line));
    check(JSON.stringify(marked) === JSON.stringify(fromStderr), `the console's standard error lines: ${marked.join(" | ")}`);
    await consolePage.getByLabel("Поиск в выводе").fill("setting user");
    await consolePage.getByText("Найдено строк: 1").waitFor();
    await shot(consolePage, "console-backlog");
    await accessible(consolePage, "the console window with a game");
    await consolePage.close();

    // The second installation crashes: its error and output are its own.
    await overview(page, crashing, "Crashing");
    await page.getByRole("button", { name: "Играть" }).click();
    const crash = page.getByRole("alert").getByText("Игра аварийно завершилась (код выхода 1).");
    await crash.waitFor({ timeout: 90_000 });
    await page.getByTestId("game-output").filter({ hasText: "boom" }).waitFor({ timeout: STEP_TIMEOUT });
    const exception = page.getByTestId("crash-exception");
    await exception.getByText("Первое исключение в журнале, строка 1:").waitFor({ timeout: STEP_TIMEOUT });
    await exception.getByText('Exception in thread "main" java.lang.RuntimeException: boom', { exact: true }).waitFor();
    check((await page.getByTestId("crash-cause").count()) === 0, "a cause is named for an exception that says none");
    check((await page.getByTestId("game-output").innerText()).indexOf("Setting user") < 0, "the crashed installation shows the other game's output");
    await shot(page, "installation-crashed");
    await noOtherLanguage(page, "ru");
    await overview(page, fabric, "Fabric world");
    await page.getByTestId("game-output").filter({ hasText: "Setting user" }).waitFor();
    check((await page.getByTestId("game-output").innerText()).indexOf("boom") < 0, "the running installation shows the other game's output");
    check((await page.getByText("Игра аварийно завершилась").count()) === 0, "the running installation shows the other game's error");
    // Starting the crashing installation made it the current one: Home shows it, not the game
    // that still runs.
    await go(page, "/");
    await page.locator("main .hero").getByRole("heading", { name: "Crashing" }).waitFor({ timeout: STEP_TIMEOUT });
    check((await page.locator("main .hero").getByRole("button", { name: "Остановить" }).count()) === 0, "Home shows the running game's Stop on the crashed installation");

    // Each other cause the log shows is named, with that run's first exception line (a run
    // whose log has none shows none, not the run's before).
    for (const crash of CAUSE_CRASHES) {
      script(crashing, crash.lines);
      await overview(page, crashing, "Crashing");
      await page.getByRole("button", { name: "Играть" }).click();
      if (crash.cause) await page.getByTestId("crash-cause").getByText(crash.cause).waitFor({ timeout: 90_000 });
      else {
        await page.getByTestId("crash-exception").getByText(`Первое исключение в журнале, строка ${crash.line}:`).waitFor({ timeout: 90_000 });
        const named = await page.getByTestId("crash-cause").allInnerTexts();
        check(named.length === 0, `${crash.name}: a cause is named: ${named.join(" | ")}`);
      }
      if (crash.line === null) check((await page.getByTestId("crash-exception").count()) === 0, `${crash.name}: an exception line is shown for a log without one`);
      else await page.getByTestId("crash-exception").getByText(`Первое исключение в журнале, строка ${crash.line}:`).waitFor({ timeout: STEP_TIMEOUT });
      await noOtherLanguage(page, "ru");
      await shot(page, `installation-crashed-${crash.name}`);
      if (crash.name === "java-too-old") {
        // The notice leads to where the Java is chosen.
        await page.getByTestId("crash-cause").getByRole("link", { name: "Открыть настройки Java" }).click();
        await page.getByRole("tab", { name: "Java", selected: true }).waitFor({ timeout: STEP_TIMEOUT });
      }
    }
    await accessible(page, "a crash with its cause and no exception line");

    // A path Java cannot read: the notice names that cause and the log's first exception line,
    // and the console opens on it.
    script(crashing, PATH_CRASH_SCRIPT);
    await overview(page, crashing, "Crashing");
    await page.getByRole("button", { name: "Играть" }).click();
    const cause = page.getByTestId("crash-cause");
    await cause.getByText(/^Причина: Java не смогла прочитать путь к файлам игры/).waitFor({ timeout: 90_000 });
    check((await cause.innerText()).includes(UNREADABLE_PATH), `the cause does not name the path: ${await cause.innerText()}`);
    await exception.getByText("Первое исключение в журнале, строка 3:").waitFor({ timeout: STEP_TIMEOUT });
    await page.getByRole("alert").getByText("Игра аварийно завершилась (код выхода 1).").waitFor();
    await noOtherLanguage(page, "ru");
    await shot(page, "installation-crashed-cause");
    await accessible(page, "a crash with its cause");
    await page.setViewportSize({ width: 800, height: 600 });
    await exception.scrollIntoViewIfNeeded();
    await shot(page, "installation-crashed-cause-800");
    await accessible(page, "a crash with its cause at 800 x 600");
    await page.setViewportSize({ width: 1280, height: 800 });
    const [crashConsole] = await Promise.all([context.waitForEvent("page"), exception.getByRole("button", { name: "Показать в консоли" }).click()]);
    await crashConsole.getByText("Найдено строк: 1").waitFor({ timeout: 30_000 });
    await crashConsole.getByTestId("console-log").getByText(/InvalidPathException/).waitFor();
    check((await crashConsole.getByTestId("console-log").getByText("Loading Minecraft fake-1").count()) === 0, "the console opened on every line, not the exception's");
    await shot(crashConsole, "console-crash-line");
    await crashConsole.close();

    // A running game's installation cannot be removed: said in Russian, then in English.
    await go(page, "/installations");
    await row(page, "Fabric world").getByRole("button", { name: "Убрать" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Убрать" }).click();
    await page.getByRole("alert").getByText("Игра этой установки запускается или работает. Остановите её и повторите.").waitFor({ timeout: STEP_TIMEOUT });
    await noOtherLanguage(page, "ru");
    await shot(page, "installations-busy");
    await switchLanguage(page, "en-US", "Save", "Settings", "Saved");
    await overview(page, crashing, "Crashing");
    await page.getByRole("alert").getByText("The game crashed (exit code 1).").waitFor({ timeout: STEP_TIMEOUT });
    await cause.getByText(/^Cause: Java could not read the path to the game's files/).waitFor({ timeout: STEP_TIMEOUT });
    await exception.getByText("First exception in the log, line 3:").waitFor();
    await noOtherLanguage(page, "en");
    await shot(page, "installation-crashed-en");
    await go(page, "/installations");
    await row(page, "Fabric world").getByText("Game running").waitFor({ timeout: STEP_TIMEOUT });
    await row(page, "Fabric world").getByRole("button", { name: "Remove" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Remove" }).click();
    await page.getByRole("alert").getByText("This installation's game is starting or running. Stop it and try again.").waitFor({ timeout: STEP_TIMEOUT });
    await noOtherLanguage(page, "en");
    await shot(page, "installations-busy-en");

    // Stop ends the game: the mark goes, Play is back.
    await row(page, "Fabric world").getByRole("button", { name: "Stop" }).click();
    await row(page, "Fabric world").getByRole("button", { name: "Stop" }).waitFor({ state: "detached", timeout: 60_000 });
    await overview(page, fabric, "Fabric world");
    await page.getByRole("button", { name: "Play" }).waitFor({ timeout: STEP_TIMEOUT });
    await switchLanguage(page, "ru-RU", "Сохранить", "Настройки", "Сохранено");
  });
}
