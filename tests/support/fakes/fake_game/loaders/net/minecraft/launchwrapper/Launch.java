package net.minecraft.launchwrapper;

// Stands in for the main class of old Forge and OptiFine: starts the fake game, which records this class.
public final class Launch {
  public static void main(String[] args) throws Exception {
    fake.FakeGame.run(Launch.class.getName(), args);
  }
}
