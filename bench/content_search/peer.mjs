// The npm Modrinth client against the benchmark's loopback fake: a first page (a new query each
// round), the same page again (the client keeps no cache, so it asks again) and a version list.
// Prints the median and best of each in milliseconds as one JSON line.
// Usage: node peer.mjs ROOT PROJECT ROUNDS   (ROOT: the fake's Modrinth root without "/v2")
import { ModrinthV2Client } from "@xmcl/modrinth";

const [root, project, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText ?? 10);
const client = new ModrinthV2Client({ baseUrl: root });
const facets = '[["project_type:mod"],["categories:fabric"],["versions:1.20.1"]]';

async function timed(run) {
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const start = process.hrtime.bigint();
    await run(i);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return { median_ms: times[Math.floor(times.length / 2)], best_ms: times[0] };
}

await client.searchProjects({ query: "warm", facets, limit: 20 });
const first = await timed((i) => client.searchProjects({ query: `peer ${i}`, facets, limit: 20 }));
const again = await timed(() => client.searchProjects({ query: "peer 0", facets, limit: 20 }));
const versions = await timed(() =>
  client.getProjectVersions(project, { loaders: ["fabric"], gameVersions: ["1.20.1"] }),
);
console.log(JSON.stringify({ peer: "@xmcl/modrinth 2.5.3", first, again, versions }));
