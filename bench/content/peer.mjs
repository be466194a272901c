// Reads every jar of a folder with the npm mod-metadata parser, the way a launcher built on it
// would list a mods folder, and prints the best wall time of several rounds in milliseconds.
// Usage: node peer.mjs FOLDER [ROUNDS]
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { readFabricMod, readForgeMod, readQuiltMod } from "@xmcl/mod-parser";
import { openFileSystem } from "@xmcl/system";

const folder = process.argv[2];
const rounds = Number(process.argv[3] ?? 5);

async function readOne(path) {
  const fs = await openFileSystem(path);
  try {
    if (await fs.existsFile("fabric.mod.json")) return await readFabricMod(fs);
    if (await fs.existsFile("quilt.mod.json")) return await readQuiltMod(fs);
    return await readForgeMod(fs);
  } catch {
    return undefined;
  } finally {
    fs.close();
  }
}

const names = (await readdir(folder)).filter((n) => n.endsWith(".jar"));
let best = Infinity;
let read = 0;
for (let r = 0; r < rounds; ++r) {
  const start = process.hrtime.bigint();
  const results = await Promise.all(names.map((n) => readOne(join(folder, n))));
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  read = results.filter(Boolean).length;
  best = Math.min(best, ms);
}
console.log(JSON.stringify({ peer: "@xmcl/mod-parser", jars: names.length, read, best_ms: best }));
