package fake;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.LocalTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.List;

/**
 * A stand-in for the game. It writes what it was started with to fake-game-record.txt in its
 * working folder (one "key=value" line each: pid, cwd, the main class it was started through,
 * the text of the class path's fake-game-mark.txt when there is one, every JVM flag, every
 * argument, the FW_WRAPPED variable) and then follows fake-game-script.txt from the same folder, one command a
 * line: "out TEXT", "err TEXT", "utf8 TEXT" (TEXT on standard output as UTF-8 bytes, whatever
 * the locale), "sleep MILLIS", "exit CODE", "wait" (forever), "await FILE" (until
 * the file is there, so a test can say when the game goes on), "lines COUNT TEXT" (COUNT lines
 * "TEXT N" on standard output, N from 1), "save-on-exit FILE" (a shutdown
 * hook, as the game saves its worlds in, that takes a second and then writes "saved" to FILE: it
 * runs on SIGTERM, never on SIGKILL), "lan-world NAME" (opens the world to the local network as
 * the game does: listens on a free loopback port, prints "Started serving on PORT" in the game's
 * log form, and answers each connection's first line with "NAME heard: LINE" before closing it).
 *
 * <p>Each line is flushed, and a line on one stream is written only once the launcher has taken
 * everything written to the other (its pipe is empty): the lines reach the launcher in the
 * order they were written, as a game that writes slower than the launcher reads gives them.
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
          awaitTaken(2);
          System.out.println(rest);
          System.out.flush();
          break;
        case "utf8":
          awaitTaken(2);
          System.out.write((rest + "\n").getBytes(StandardCharsets.UTF_8));
          System.out.flush();
          break;
        case "err":
          awaitTaken(1);
          System.err.println(rest);
          System.err.flush();
          break;
        case "lines":
          awaitTaken(2);
          int count = Integer.parseInt(rest.substring(0, rest.indexOf(' ')));
          String text = rest.substring(rest.indexOf(' ') + 1);
          for (int i = 1; i <= count; ++i) {
            System.out.println(text + " " + i);
          }
          System.out.flush();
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
        case "lan-world":
          openLanWorld(rest);
          break;
        case "wait":
          Thread.sleep(Long.MAX_VALUE);
          break;
        default:
          break;
      }
    }
  }

  /**
   * Waits until the pipe behind descriptor `fd` holds nothing unread, for at most ten seconds (a
   * reader that went away takes nothing). Not a pipe: nothing to wait for.
   */
  private static void awaitTaken(int fd) throws IOException, InterruptedException {
    Path descriptor = Paths.get("/proc/self/fd/" + fd);
    try {
      if (!Files.readSymbolicLink(descriptor).toString().startsWith("pipe:")) {
        return;
      }
    } catch (IOException e) {
      return;
    }
    long deadline = System.nanoTime() + 10_000_000_000L;
    // Opened again, the descriptor is the same pipe: available() tells what it still holds.
    try (java.io.FileInputStream pipe = new java.io.FileInputStream(descriptor.toFile())) {
      while (pipe.available() > 0 && System.nanoTime() < deadline) {
        Thread.sleep(1);
      }
    }
  }

  /** Listens on a free loopback port until the game ends and announces it as the game does. */
  private static void openLanWorld(String name) throws IOException {
    ServerSocket server = new ServerSocket(0, 50, InetAddress.getLoopbackAddress());
    Thread accepting = new Thread(() -> {
      while (true) {
        try {
          Socket player = server.accept();
          Thread answering = new Thread(() -> answer(player, name));
          answering.setDaemon(true);
          answering.start();
        } catch (IOException e) {
          return;
        }
      }
    });
    accepting.setDaemon(true);
    accepting.start();
    String time = LocalTime.now().format(DateTimeFormatter.ofPattern("HH:mm:ss"));
    System.out.println("[" + time + "] [Server thread/INFO]: Started serving on "
        + server.getLocalPort());
    System.out.flush();
  }

  /** Answers the connection's first line; a probe that sends nothing is just closed. */
  private static void answer(Socket player, String name) {
    try (Socket socket = player;
        BufferedReader in = new BufferedReader(
            new InputStreamReader(socket.getInputStream(), StandardCharsets.UTF_8))) {
      String line = in.readLine();
      if (line == null) {
        return;
      }
      OutputStream out = socket.getOutputStream();
      out.write((name + " heard: " + line + "\n").getBytes(StandardCharsets.UTF_8));
      out.flush();
    } catch (IOException e) {
      // The player went away: nothing to answer.
    }
  }
}
