package cpw.mods.bootstraplauncher;

// Stands in for the main class of Forge and NeoForge: starts the fake game, which records this class.
public final class BootstrapLauncher {
  public static void main(String[] args) throws Exception {
    fake.FakeGame.run(BootstrapLauncher.class.getName(), args);
  }
}
