package net.fabricmc.loader.impl.launch.knot;

// Stands in for the main class of Fabric: starts the fake game, which records this class.
public final class KnotClient {
  public static void main(String[] args) throws Exception {
    fake.FakeGame.run(KnotClient.class.getName(), args);
  }
}
