// Starts the installed version that game_launch_bench left in ROOT with the npm launcher core, the
// way a launcher built on it would: from launch() to the spawn of "java" (JAVA, a stand-in that
// answers -version and exits at once). Every file is in place, so nothing is downloaded; the
// service addresses point at a closed port so that a request would fail rather than leave the
// machine. Prints the best and the median of ROUNDS launches in milliseconds.
// Usage: node peer_mclc.js ROOT JAVA [ROUNDS]
'use strict'
const { Client, Authenticator } = require('minecraft-launcher-core')

async function once (root, java) {
  const launcher = new Client()
  const failures = []
  launcher.on('debug', (m) => { if (/Failed|Couldn't/.test(String(m))) failures.push(String(m)) })
  const start = process.hrtime.bigint()
  const child = await launcher.launch({
    root,
    version: { number: 'bench', type: 'release' },
    memory: { max: '1G', min: '1G' },
    javaPath: java,
    authorization: Authenticator.getAuth('bench'),
    overrides: { url: { meta: 'http://127.0.0.1:9', resource: 'http://127.0.0.1:9/assets/objects' } }
  })
  const ms = Number(process.hrtime.bigint() - start) / 1e6
  if (!child) throw new Error('launch() returned null: ' + failures.join(' | '))
  await new Promise((resolve) => child.on('close', resolve))
  if (failures.length) throw new Error(failures.join(' | '))
  return ms
}

async function main () {
  const [root, java, rounds = '20'] = process.argv.slice(2)
  const times = []
  for (let i = 0; i < Number(rounds); ++i) times.push(await once(root, java))
  times.sort((a, b) => a - b)
  console.log(JSON.stringify({
    peer: 'minecraft-launcher-core 3.18.2',
    launches: times.length,
    best_ms: Number(times[0].toFixed(2)),
    median_ms: Number(times[Math.floor(times.length / 2)].toFixed(2))
  }))
}

main().catch((e) => { console.error('peer failed:', e && e.stack ? e.stack : e); process.exit(1) })
