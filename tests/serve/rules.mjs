// The live panel's rules as any client meets them, over real sockets, against whichever host
// starts it (the native one, or the Windows one under Wine): it answers only its own address
// and origin, state changes only as JSON, bodies within their cap; a bad channel message
// closes that channel alone, with the code that says why, and the server serves on; and a
// panel file edited through it is saved as its one line beside a .bak.
//   node rules.mjs   (PANELHOST, MODULE_DIR, PIDS and STOP_SIGNAL in the environment)
// Uses node only: its HTTP client, and a WebSocket client of a few lines over node:net.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const env = process.env;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-rules-'));
const results = { passed: 0, failed: 0 };

function assert(condition, message) { if (!condition) throw new Error(message); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function check(name, body) {
  try {
    await body();
    results.passed++;
    console.log(`ok - ${name}`);
  } catch (e) {
    results.failed++;
    console.log(`FAIL - ${name}: ${e.message}`);
  }
}

// `panelhost serve` on a free port, its address read from what it prints.
async function serve(args) {
  const proc = spawn(env.PANELHOST, ['serve', '--port', '0', '--modules', env.MODULE_DIR, '--no-browser', ...args],
                     { stdio: ['ignore', 'pipe', 'pipe'] });
  if (env.PIDS) fs.appendFileSync(env.PIDS, `${proc.pid}\n`);
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  proc.stderr.on('data', (d) => { out += d; });
  for (const end = Date.now() + 30000; Date.now() < end; await sleep(50)) {
    const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    if (m) return { proc, port: Number(m[1]), output: () => out };
    if (proc.exitCode !== null) break;
  }
  proc.kill('SIGKILL');
  throw new Error(`panelhost serve printed no address: ${out}`);
}

async function stop(server) {
  server.proc.kill(env.STOP_SIGNAL || 'SIGTERM');
  await Promise.race([new Promise((r) => (server.proc.exitCode !== null ? r() : server.proc.on('exit', r))), sleep(10000)]);
}

// One HTTP request with the headers given (Host defaults to the server's own address).
function request(server, method, p, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const length = body === undefined ? {} : { 'Content-Length': Buffer.byteLength(body) };
    const req = http.request({ host: '127.0.0.1', port: server.port, method, path: p,
                               headers: { Host: `127.0.0.1:${server.port}`, ...length, ...headers } }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}
const json = { 'Content-Type': 'application/json' };

// A WebSocket of the page's kind: the handshake, text frames out (masked, as a client's are)
// and frames in; resolves `closed` with the close code the server sends.
function channel(server) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.port, '127.0.0.1');
    const key = crypto.randomBytes(16).toString('base64');
    let buffer = Buffer.alloc(0), open = false;
    const ws = { texts: [], closeCode: null };
    ws.closed = new Promise((r) => { ws.onClose = r; });
    ws.send = (text) => {
      const data = Buffer.from(text), mask = crypto.randomBytes(4);
      const head = data.length < 126 ? Buffer.from([0x81, 0x80 | data.length])
        : Buffer.from([0x81, 0x80 | 126, data.length >> 8, data.length & 255]);
      const masked = Buffer.from(data.map((b, i) => b ^ mask[i % 4]));
      socket.write(Buffer.concat([head, mask, masked]));
    };
    socket.on('connect', () => socket.write(
      `GET /api/live HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
      `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\nOrigin: http://127.0.0.1:${server.port}\r\n\r\n`));
    socket.on('data', (d) => {
      buffer = Buffer.concat([buffer, d]);
      if (!open) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString();
        if (!head.startsWith('HTTP/1.1 101')) { reject(new Error(`no upgrade: ${head.split('\r\n')[0]}`)); return; }
        buffer = buffer.subarray(end + 4);
        open = true;
        resolve(ws);
      }
      for (;;) {
        if (buffer.length < 2) return;
        let length = buffer[1] & 127, at = 2;
        if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); at = 4; }
        else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); at = 10; }
        if (buffer.length < at + length) return;
        const opcode = buffer[0] & 15, payload = buffer.subarray(at, at + length);
        buffer = buffer.subarray(at + length);
        if (opcode === 1) ws.texts.push(JSON.parse(payload.toString()));
        if (opcode === 8) {
          ws.closeCode = payload.length >= 2 ? payload.readUInt16BE(0) : 1005;
          ws.onClose(ws.closeCode);
          socket.end();
        }
      }
    });
    socket.on('error', (e) => (open ? ws.onClose(-1) : reject(e)));
    socket.on('close', () => ws.onClose(ws.closeCode ?? -1));
  });
}

async function main() {
  const folder = path.join(scratch, 'panel');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'panel.cfg');
  const line = (x) => `gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, ${x}, 20, 300\r\n`;
  const original = '[Window Titles]\r\nWindow00=Main\r\n; kept as written\r\n[Window00]\r\nsize_mm=640,240\r\n' + line(20);
  fs.writeFileSync(file, original);
  const server = await serve(['--panel', file]);

  await check('only its own address, its own origin and JSON bodies change state', async () => {
    const cases = [
      ['a foreign Host', 'GET', '/api', { Host: 'evil.example' }, undefined, 403],
      ['a foreign Origin', 'POST', '/api/click', { ...json, Origin: 'http://evil.example' },
       '{"module": "cowl_flaps", "x": 1, "y": 1}', 403],
      ['a form post', 'POST', '/api/click', { 'Content-Type': 'text/plain' }, '{"module": "cowl_flaps"}', 415],
      ['its own origin', 'POST', '/api/click', { ...json, Origin: `http://127.0.0.1:${server.port}` },
       '{"module": "cowl_flaps", "x": 100, "y": 100}', 200],
      ['localhost by name', 'GET', '/api', { Host: `localhost:${server.port}` }, undefined, 200],
    ];
    for (const [why, method, p, headers, body, status] of cases) {
      const r = await request(server, method, p, { headers, body });
      assert(r.status === status, `${why}: ${method} ${p} answered ${r.status}, not ${status}: ${r.text}`);
    }
  });

  await check('a body beyond the cap is answered 413; a bad one 400, and nothing changes', async () => {
    const big = await request(server, 'POST', '/api/scenario', { headers: json, body: `{"scenario": "${'x'.repeat(2 << 20)}"}` })
      .catch((e) => ({ status: 0, text: e.message }));
    assert(big.status === 413 || big.status === 0, `a 2 MB body answered ${big.status}`);
    const bad = await request(server, 'POST', '/api/variable', { headers: json, body: '{"token": 74, "value": "high"}' });
    assert(bad.status === 400, `a word for a value answered ${bad.status}`);
    const state = JSON.parse((await request(server, 'GET', '/api/state')).text);
    assert(state.values['74'] !== 'high', 'the value changed');
  });

  await check('a bad channel message closes that channel alone; the server serves on', async () => {
    const good = await channel(server), bad = await channel(server);
    bad.send('{"type": "subscribe", "views": "all of them"}');
    const code = await Promise.race([bad.closed, sleep(10000).then(() => 'none')]);
    assert(code === 1007, `the bad channel closed with ${code}, not 1007`);
    good.send(JSON.stringify({ type: 'request', id: 7, method: 'GET', path: '/api/state' }));
    for (const end = Date.now() + 10000; Date.now() < end && !good.texts.some((m) => m.type === 'reply' && m.id === 7);)
      await sleep(50);
    assert(good.texts.some((m) => m.type === 'reply' && m.id === 7), 'the other channel was not answered');
    assert((await request(server, 'GET', '/api')).status === 200, 'the server stopped answering');
  });

  await check('a panel edit saved through the server changes its one line and keeps a .bak', async () => {
    const move = await request(server, 'POST', '/api/edit',
                               { headers: json, body: '{"edit": "move", "window": 0, "gauge": 0, "x": 60, "y": 20}' });
    assert(move.status === 200, `the move answered ${move.status}: ${move.text}`);
    const save = await request(server, 'POST', '/api/edit', { headers: json, body: '{"edit": "save"}' });
    assert(save.status === 200, `the save answered ${save.status}: ${save.text}`);
    assert(fs.readFileSync(file, 'latin1') === original.replace(line(20), line(60)),
           `the saved file:\n${fs.readFileSync(file, 'latin1')}`);
    assert(fs.readFileSync(file + '.bak', 'latin1') === original, 'no .bak with the original');
  });

  await stop(server);
  await check('the server stops cleanly when told to', async () => {
    assert(server.proc.exitCode === 0, `exit ${server.proc.exitCode} after ${env.STOP_SIGNAL || 'SIGTERM'}`);
    assert(/panelhost serve: stopped/.test(server.output()), `it did not say it stopped:\n${server.output()}`);
  });
}

main().catch((e) => { results.failed++; console.log(`FAIL - ${e.stack || e}`); }).finally(() => {
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed ? 1 : 0);
});
