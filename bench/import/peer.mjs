// Extracts every file of an archive with the npm unzip peer (yauzl under @xmcl/unzip), entries
// streamed to disk concurrently as a launcher built on it would, and prints the best wall time of
// several rounds in milliseconds.
// Usage: node peer.mjs ARCHIVE TARGET [ROUNDS]
import { createWriteStream } from "node:fs";
import { mkdir, rm } from "node:fs/promises";
import { dirname, join } from "node:path";
import { pipeline } from "node:stream/promises";
import { open, openEntryReadStream, readAllEntries } from "@xmcl/unzip";

const [archive, target] = process.argv.slice(2, 4);
const rounds = Number(process.argv[4] ?? 3);

async function extract() {
  const zip = await open(archive, { lazyEntries: true, autoClose: false });
  const entries = await readAllEntries(zip);
  const files = entries.filter((e) => !e.fileName.endsWith("/"));
  const folders = new Set(files.map((e) => dirname(join(target, e.fileName))));
  for (const folder of folders) await mkdir(folder, { recursive: true });
  await Promise.all(
    files.map(async (entry) => {
      const stream = await openEntryReadStream(zip, entry);
      await pipeline(stream, createWriteStream(join(target, entry.fileName)));
    }),
  );
  zip.close();
  return files.length;
}

let best = Infinity;
let count = 0;
for (let r = 0; r < rounds; ++r) {
  await rm(target, { recursive: true, force: true });
  const start = process.hrtime.bigint();
  count = await extract();
  best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
}
console.log(`@xmcl/unzip: ${count} files in ${best.toFixed(0)} ms (best of ${rounds})`);
