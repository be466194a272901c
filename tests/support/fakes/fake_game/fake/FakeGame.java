package fake;

import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * A stand-in for the game. It writes what it was started with to fake-game-record.txt in its
 * working folder (one "key=value" line each: pid, cwd, the main class it was started through,
 * the text of the class path's fake-game-mark.txt when there is one, every JVM flag, every
 * argument, the FW_WRAPPED variable) and then follows fake-game-script.txt from the same folder, one command a
 * line: "out TEXT", "err TEXT", "sleep MILLIS", "exit CODE", "wait" (forever), "await FILE" (until
 * the file is there, so a test can say when the game goes on), "save-on-exit FILE" (a shutdown
 * hook, as the game saves its worlds in, that takes a second and then writes "saved" to FILE: it
 * runs on SIGTERM, never on SIGKILL).
 */
public final class FakeGame {
  public static void main(String[] args) throws IOException, InterruptedException {
    run(FakeGame.class.getName(), args);
  }

  /** Plays the game as started through `mainClass` (a mod loader's stand-in, or this class). */
  public static void run(String mainClass, String[] args) throws IOException, InterruptedException {
    Path folder = Paths.get("").toAbsolutePath();
    List<String> record = new ArrayList<>();
    record.add("pid=" + ProcessHandle.current().pid());
    record.add("cwd=" + folder);
    record.add("main=" + mainClass);
    try (java.io.InputStream mark =
        FakeGame.class.getClassLoader().getResourceAsStream("fake-game-mark.txt")) {
      if (mark != null) {
        record.add("mark=" + new String(mark.readAllBytes(), StandardCharsets.UTF_8).trim());
      }
    }
    for (String flag : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
      record.add("jvm=" + flag);
    }
    for (String arg : args) {
      record.add("arg=" + arg);
    }
    String wrapped = System.getenv("FW_WRAPPED");
    record.add("wrapped=" + (wrapped == null ? "" : wrapped));
    Path temporary = folder.resolve("fake-game-record.txt.part");
    Files.write(temporary, record, StandardCharsets.UTF_8);
    Files.move(temporary, folder.resolve("fake-game-record.txt"),
        java.nio.file.StandardCopyOption.ATOMIC_MOVE);

    Path script = folder.resolve("fake-game-script.txt");
    if (!Files.exists(script)) {
      return;
    }
    for (String line : Files.readAllLines(script, StandardCharsets.UTF_8)) {
      int space = line.indexOf(' ');
      String verb = space < 0 ? line : line.substring(0, space);
      String rest = space < 0 ? "" : line.substring(space + 1);
      switch (verb) {
        case "out":
          System.out.println(rest);
          System.out.flush();
          break;
        case "err":
          System.err.println(rest);
          System.err.flush();
          break;
        case "sleep":
          Thread.sleep(Long.parseLong(rest));
          break;
        case "exit":
          System.exit(Integer.parseInt(rest));
          break;
        case "await":
          while (!Files.exists(Paths.get(rest))) {
            Thread.sleep(20);
          }
          break;
        case "save-on-exit":
          Path saved = Paths.get(rest);
          Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            try {
              Thread.sleep(1000);
              Files.write(saved, "saved".getBytes(StandardCharsets.UTF_8));
            } catch (IOException | InterruptedException e) {
              // Nothing to report to: the file stays missing.
            }
          }));
          break;
        case "wait":
          Thread.sleep(Long.MAX_VALUE);
          break;
        default:
          break;
      }
    }
  }
}
