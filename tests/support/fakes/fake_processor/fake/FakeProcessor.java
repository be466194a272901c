package fake;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

// Stands in for an installer's processor: writes the texts given with --content and the contents
// of the files given with --append-file, in order, to every path given with --output, then says
// so; --exit ends it with that code instead, --sleep first waits.
public final class FakeProcessor {
  public static void main(String[] args) throws Exception {
    String content = "";
    int exit = 0;
    java.util.List<Path> outputs = new java.util.ArrayList<>();
    for (int at = 0; at + 1 < args.length; at += 2) {
      switch (args[at]) {
        case "--content" -> content = content + args[at + 1];
        case "--append-file" -> content = content + Files.readString(Path.of(args[at + 1]), StandardCharsets.UTF_8);
        case "--output" -> outputs.add(Path.of(args[at + 1]));
        case "--exit" -> exit = Integer.parseInt(args[at + 1]);
        case "--sleep" -> Thread.sleep(Long.parseLong(args[at + 1]));
        default -> { }
      }
    }
    if (exit != 0) {
      System.err.println("FakeProcessor failing with " + exit);
      System.exit(exit);
    }
    for (Path output : outputs) {
      if (output.getParent() != null) Files.createDirectories(output.getParent());
      Files.writeString(output, content, StandardCharsets.UTF_8);
      System.out.println("FakeProcessor wrote " + output);
    }
  }
}
