// An independent Yamux server (@chainsafe/libp2p-yamux) over plain TCP for the tunnel's interop
// test. It prints "LISTENING <port>", takes one connection, opens `streams` streams, and on each
// sends a preamble and `size` bytes, closes its sending side first and keeps reading the echo
// until the host ends the stream. Prints "RESULT ok ..." or "RESULT fail ..." and exits.
import net from 'node:net'
import { once } from 'node:events'

// Node 20 lacks Promise.withResolvers, which the package uses.
if (typeof Promise.withResolvers !== 'function') {
  Promise.withResolvers = function withResolvers () {
    let resolve
    let reject
    const promise = new this((res, rej) => { resolve = res; reject = rej })
    return { promise, resolve, reject }
  }
}
const { yamux } = await import('@chainsafe/libp2p-yamux')

const streams = Number(process.argv[2] ?? 3)
const size = Number(process.argv[3] ?? 200000)

const quiet = Object.assign(() => {}, { enabled: false, error: () => {}, trace: () => {} })
quiet.newScope = () => quiet
const components = { logger: { forComponent: () => quiet } }

/** The socket as the duplex the muxer pipes: a source of chunks and a sink that writes them. */
function socketDuplex (socket) {
  return {
    source: (async function * () { for await (const chunk of socket) yield chunk })(),
    async sink (source) {
      for await (const chunk of source) {
        if (!socket.write(chunk.subarray())) await once(socket, 'drain')
      }
      socket.end()
    }
  }
}

function preamble (body) {
  const bytes = Buffer.from(body)
  const length = Buffer.alloc(4)
  length.writeUInt32BE(bytes.length)
  return Buffer.concat([length, bytes])
}

function pattern (length, seed) {
  const out = Buffer.alloc(length)
  for (let i = 0; i < length; i++) out[i] = (i * 31 + seed) & 0xff
  return out
}

async function check (muxer, index) {
  const stream = await muxer.newStream()
  const payload = pattern(size, index)
  // Everything sent and the sending side closed before a byte is read back.
  await stream.sink([preamble(`{"peer_ip":"192.0.2.${index + 1}"}`), payload])
  const parts = []
  for await (const chunk of stream.source) parts.push(Buffer.from(chunk.subarray()))
  const echoed = Buffer.concat(parts)
  if (!echoed.equals(payload)) throw new Error(`stream ${index}: echo of ${echoed.length} bytes differs`)
}

const server = net.createServer(async (socket) => {
  let result
  try {
    const muxer = yamux()(components).createStreamMuxer({ direction: 'inbound' })
    const duplex = socketDuplex(socket)
    muxer.sink(duplex.source).catch(() => {})
    duplex.sink(muxer.source).catch(() => {})
    await Promise.all(Array.from({ length: streams }, (_, i) => check(muxer, i)))
    result = `ok streams=${streams} bytes=${size}`
    await muxer.close()
  } catch (error) {
    result = `fail ${error.message}`
  }
  console.log(`RESULT ${result}`)
  socket.destroy()
  server.close()
  process.exit(result.startsWith('ok') ? 0 : 1)
})
server.listen(0, '127.0.0.1', () => console.log(`LISTENING ${server.address().port}`))
