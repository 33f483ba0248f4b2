// The live panel's page end to end: starts `panelhost serve` with every built module and
// drives the page in headless Chromium through playwright-core, at 1366 x 768: gauges drawn
// from the channel, an idle page sent nothing, clicks, typed values sent once, coalesced slider
// moves, sweeps, search, the keyboard, pause and single step, a saved session replayed by
// `panelhost run`, a loaded scenario, reconnecting, and hot reload of a rebuilt module file; it
// prints (never asserts) latency, frame rate and traffic figures. Checks whose modules are not
// built are skipped, with the reason. Started by run_e2e.sh, which passes paths in the
// environment and installs the driver; uses node and playwright-core only.
//
// The same checks run against the Windows host under Wine (tests/wine/serve_under_wine.sh),
// told so by the environment: MODULE_EXT the module files' extension (.gau), ONLY a pattern
// of the checks to run, STOP_SIGNAL the signal that stops the server cleanly (Wine turns
// SIGINT into Ctrl+C), HOST_SOUND=directsound when the gauges' own DirectSound plays the
// sounds and the page plays none, PATIENCE how many times longer a wait may take.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const env = process.env;
const require = createRequire(path.join(env.WORK, 'package.json'));
const { chromium } = require('playwright-core');

const moduleNames = ['captain_overhead', 'fo_overhead', 'engine_set', 'altimeter_pair', 'cowl_flaps'];
const moduleExt = env.MODULE_EXT || '.so';
const built = new Set(moduleNames.filter((m) => fs.existsSync(path.join(env.MODULE_DIR, m + moduleExt))));
const only = env.ONLY ? new RegExp(env.ONLY) : null;
// How many times longer than natively a wait may take (Wine's first DirectSound device takes
// seconds to make).
const patience = Number(env.PATIENCE) || 1;
const results = { passed: 0, failed: 0, skipped: 0 };
const figures = [];
const servers = [];
let context = null;
let profile = null;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-e2e-'));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
function remember(pid) { if (pid) fs.appendFileSync(env.PIDS, `${pid}\n`); }

async function check(name, needs, body) {
  if (only && !only.test(name)) return;
  const missing = needs.filter((m) => !built.has(m));
  if (missing.length) {
    results.skipped++;
    console.log(`skip - ${name}: ${missing.join(', ')} not built yet`);
    return;
  }
  const started = Date.now();
  try {
    await body();
    results.passed++;
    console.log(`ok - ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    results.failed++;
    console.log(`FAIL - ${name}: ${e.message}`);
  }
}

function assert(condition, message) { if (!condition) throw new Error(message); }

// A figure is recorded and printed at the end; nothing is asserted of it.
function figure(text) {
  figures.push(text);
  console.log(`  figure: ${text}`);
}

function spread(samples) {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)];
  return `median ${at(0.5).toFixed(1)} ms, 95th percentile ${at(0.95).toFixed(1)} ms, ` +
         `min ${s[0].toFixed(1)}, max ${s[s.length - 1].toFixed(1)} (${s.length} trials)`;
}

// Polls until `probe` gives a true value; returns it, or fails after `ms` with `message`.
async function until(probe, ms, message) {
  const end = Date.now() + ms * patience;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(typeof message === 'function' ? await message() : message);
    await sleep(40);
  }
}

// Starts `panelhost serve` (on a free port unless `port` is given) and waits for its address.
async function serve(args, port = 0) {
  const proc = spawn(env.PANELHOST, ['serve', '--port', String(port), '--modules', env.MODULE_DIR, ...args],
                     { stdio: ['ignore', 'pipe', 'pipe'] });
  remember(proc.pid);
  const server = { proc };
  servers.push(server);
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  proc.stderr.on('data', (d) => { out += d; });
  server.url = await until(() => (out.match(/http:\/\/127\.0\.0\.1:\d+\//) || [])[0], 20000,
                           () => `panelhost serve printed no address: ${out}`);
  server.port = Number(server.url.match(/:(\d+)\//)[1]);
  server.output = () => out;
  return server;
}

async function stop(server) {
  server.proc.kill(env.STOP_SIGNAL || 'SIGTERM');
  await Promise.race([new Promise((r) => (server.proc.exitCode !== null ? r() : server.proc.on('exit', r))), sleep(5000)]);
}

// Requests as a script sends them: JSON bodies say so (the server refuses others).
async function api(server, p, body) {
  const res = await fetch(server.url + p.replace(/^\//, ''), body === undefined ? {} :
    { method: 'POST', body: JSON.stringify(body), headers: { 'Content-Type': 'application/json' } });
  return res.json();
}
async function savedSession(server) { return (await fetch(server.url + 'api/scenario')).text(); }

// A page with a record of its channel: every frame it received and sent, and every HTTP request.
async function openPage(url) {
  const page = await context.newPage();
  const wire = { received: 0, receivedBytes: 0, sent: [], http: [], sockets: 0 };
  page.on('websocket', (ws) => {
    wire.sockets++;
    ws.on('framereceived', (f) => { wire.received++; wire.receivedBytes += f.payload.length; });
    ws.on('framesent', (f) => {
      let m = null;
      try { m = JSON.parse(f.payload); } catch (e) { /* not JSON */ }
      wire.sent.push(m || { raw: String(f.payload) });
    });
  });
  page.on('request', (r) => wire.http.push(new URL(r.url()).pathname));
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  await page.goto(url);
  await until(() => page.locator('#status').evaluate((s) => s.textContent.startsWith('live')), 10000,
              'the page did not connect');
  return { page, wire };
}

const requestsTo = (wire, p, token) => wire.sent.filter((m) => m.type === 'request' && m.path === p &&
                                                           (token === undefined || m.body.token === token));

// In the page: a checksum of a gauge's canvas over an area in gauge coordinates.
const regionSum = (page, module, x, y, w, h) =>
  page.evaluate((a) => window.livePanel.regionSum(...a), [module, x, y, w, h]);

async function showCard(page, module) {
  await page.locator(`.card[data-module="${module}"]`).scrollIntoViewIfNeeded();
  // Once in view the page follows the gauge; its picture follows.
  await until(() => page.evaluate((m) => window.livePanel.colours(m) >= 3, module), 5000, `${module} not drawn`);
}

// Where a gauge point lies on the screen: the canvas shows gauge point (originX, originY) first.
async function gaugeToScreen(page, module, x, y) {
  return page.locator(`.card[data-module="${module}"] canvas`).evaluate((c, [x, y]) => {
    const box = c.getBoundingClientRect();
    return { x: box.left + (x - Number(c.dataset.originX) + 0.5) * box.width / c.width,
             y: box.top + (y - Number(c.dataset.originY) + 0.5) * box.height / c.height };
  }, [x, y]);
}

async function clickGauge(page, module, x, y) {
  await showCard(page, module);
  const at = await gaugeToScreen(page, module, x, y);
  await page.mouse.click(at.x, at.y);
}

const valueField = (page, token) => page.locator(`#variables .var[data-token="${token}"] input.value`);

async function typeValue(page, token, value) {
  const field = valueField(page, token);
  await field.scrollIntoViewIfNeeded();
  await field.fill(String(value));
  await field.press('Enter');
}

async function blur(page) { await page.evaluate(() => document.activeElement && document.activeElement.blur()); }

const logged = (page, number) => page.locator(`#log tr[data-kind="key"][data-number="${number}"]`).count();

// Arms the page to time an action: from the moment the page sends its request to `path` until
// the first drawing of `module` after which the area's pixels differ from now. Returns a
// function that waits for the time and gives it (ms).
async function timeToPixels(page, module, area, p) {
  await page.evaluate(([module, area, p]) => {
    const lp = window.livePanel;
    const before = lp.regionSum(module, ...area);
    lp.probe = { sentAt: null, result: null };
    lp.onSend = (path, t) => { if (path === p && lp.probe.sentAt === null) lp.probe.sentAt = t; };
    lp.onDraw = (m, t) => {
      if (m !== module || lp.probe.sentAt === null || lp.probe.result !== null) return;
      if (lp.regionSum(module, ...area) !== before) { lp.probe.result = t - lp.probe.sentAt; lp.onDraw = lp.onSend = null; }
    };
  }, [module, area, p]);
  return () => until(() => page.evaluate(() => window.livePanel.probe.result), 5000,
                     `no changed pixels of ${module} after ${p}`);
}

// Waits for a second in which the page was sent nothing, at most `ms`.
async function quiet(wire, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const before = wire.received;
    await sleep(1000);
    if (wire.received === before) return;
    if (Date.now() > end) throw new Error(`the panel never held still for a second in ${ms} ms`);
  }
}

async function main() {
  const timer = setTimeout(() => { console.log('FAIL - the checks took too long'); finish(1); }, 330000);
  timer.unref();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-e2e-profile-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: env.CHROMIUM,
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1366, height: 768 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-proxy-server'],
  });
  remember(context.browser()?.process?.()?.pid);
  console.log(`modules built: ${[...built].join(', ') || 'none'}`);
  if (!built.size) return;

  const main = await serve([]);
  const { page, wire } = await openPage(main.url);

  await check('the page draws every built gauge from its channel', [], async () => {
    for (const m of built) {
      assert(await page.locator(`.card[data-module="${m}"]`).count() === 1, `no card for ${m}`);
      await showCard(page, m);
    }
    await page.locator('#gauges').evaluate((g) => g.scrollTo(0, 0));
    assert(wire.sockets === 1, `${wire.sockets} channels opened`);
  });

  await check('the variables start where the server says, in their shown units',
              ['altimeter_pair', 'engine_set'], async () => {
    const cases = [
      [74, 'altitude', 'ft', '0'],
      [76, 'altimeter setting', 'inHg', '29.92'],
      [75, 'altimeter setting', 'hPa', '1013.25'],
      [144, 'engine 1 cylinder-head temperature', 'degC', '15'],   // delivered 51.2 on a bent scale
      [147, 'engine 1 oil temperature', 'degC', '15'],
      [152, 'engine 1 manifold pressure', 'inHg', '29.92'],
    ];
    for (const [token, name, unit, shown] of cases) {
      const row = page.locator(`#variables .var[data-token="${token}"]`);
      assert(await row.locator('.name').textContent() === name, `${token}: name ${await row.locator('.name').textContent()}`);
      assert(await row.locator('.unit').textContent() === unit, `${token}: unit`);
      const value = await valueField(page, token).inputValue();
      assert(value === shown, `${token} (${name}) shows ${value}, not ${shown}`);
    }
  });

  await check('integer variables show as integers, codes and frequencies in hex', ['fo_overhead'], async () => {
    for (const [token, shown] of [[38, '0x1200'], [23, '0x1080'], [132, '0']]) {
      const value = await valueField(page, token).inputValue();
      assert(value === shown, `${token} shows ${value}, not ${shown}`);
    }
  });

  await check('an idle open page is sent nothing and sends nothing', [], async () => {
    await quiet(wire, 20000);
    const before = { received: wire.received, sent: wire.sent.length, http: wire.http.length };
    await sleep(3000);
    const frames = wire.received - before.received;
    figure(`idle page: ${frames} frames received and ${wire.sent.length - before.sent} sent in 3 s`);
    assert(frames === 0, `${frames} frames received by an idle page`);
    assert(wire.sent.length === before.sent, 'an idle page sent frames');
    assert(wire.http.length === before.http, 'an idle page made HTTP requests');
    const polled = wire.http.filter((p) => p.startsWith('/api/') && !p.startsWith('/api/sound/'));
    assert(polled.length === 0, `the page made API requests over HTTP: ${polled.join(' ')}`);
  });

  await check('a click on the cowl flap plate logs its key event and changes its pixels', ['cowl_flaps'], async () => {
    // The levers start at CLOSE; TRAIL first, so the picture before OPEN is not the first one.
    await clickGauge(page, 'cowl_flaps', 50, 100);
    await until(() => logged(page, 66066), 3000, 'TRAIL (66066) not logged');
    await sleep(300);
    const before = await regionSum(page, 'cowl_flaps', 0, 0, 140, 117);
    await clickGauge(page, 'cowl_flaps', 100, 100);
    await until(() => logged(page, 66064), 3000, '66064 not in the log');
    const row = await page.locator('#log tr[data-number="66064"]').first().innerText();
    assert(row.includes('0x10210') && row.includes('cowl_flaps'), `log row: ${row}`);
    await until(async () => (await regionSum(page, 'cowl_flaps', 0, 0, 140, 117)) !== before, 3000,
                'the lever picture did not change');
    assert(requestsTo(wire, '/api/click').length === 2, 'the clicks did not go over the channel');
    // The levers start a sound; the page plays it from the module's own resource, unless the
    // gauges' own DirectSound plays it (then the page must not, or it is heard twice).
    if (env.HOST_SOUND === 'directsound') {
      await sleep(500);
      assert(!wire.http.some((p) => p.startsWith('/api/sound/')), 'the page fetched a sound DirectSound plays');
    } else {
      await until(() => wire.http.some((p) => /^\/api\/sound\/cowl_flaps\/\d+$/.test(p)), 3000,
                  async () => `no sound fetched: ${JSON.stringify(await page.evaluate(() => window.livePanel.soundsStarted))}`);
    }
  });

  await check('a click lands on its gauge point at any zoom, with or without the hidden area', ['cowl_flaps'],
              async () => {
    const setOptions = async (zoom, hidden) => {
      await page.locator('#zoom').selectOption(zoom);
      if (await page.locator('#hidden').isChecked() !== hidden) await page.locator('#hidden').click();
      await blur(page);
    };
    const cases = [['2', true], ['0.5', true], ['1.5', false], ['fit', false]];
    try {
      for (const [zoom, hidden] of cases) {
        await setOptions(zoom, hidden);
        const origin = hidden ? '-1' : '0';
        // Scrolled to on every look: the other cards' new pictures can move it out of view again.
        await until(async () => {
                      await page.locator('.card[data-module="cowl_flaps"]').scrollIntoViewIfNeeded();
                      return (await page.locator('.card[data-module="cowl_flaps"] canvas').getAttribute('data-origin-x')) === origin;
                    },
                    5000, async () => `zoom ${zoom}: the picture's origin is not ${origin} (hidden ${await page.locator('#hidden').isChecked()}, ` +
                      `asked for ${JSON.stringify(wire.sent.filter((m) => m.type === 'subscribe').pop())})`);
        // The left lever's CLOSE and OPEN, near their rectangles' lower right corners: a point
        // a few pixels off lands outside them.
        for (const [x, y, number] of [[17, 111, 66065], [107, 111, 66064]]) {
          const before = await logged(page, number);
          await clickGauge(page, 'cowl_flaps', x, y);
          await until(async () => (await logged(page, number)) === before + 1, 3000,
                      `zoom ${zoom}, hidden ${hidden}: the click at ${x},${y} did not log ${number}`);
        }
      }
    } finally {
      await setOptions('fit', false);
    }
  });

  await check('the hover line and the cursor describe the rectangle under the mouse', ['cowl_flaps', 'fo_overhead'],
              async () => {
    const cases = [
      ['cowl_flaps', 100, 100, ['rect 1 at 90,90 20×25', 'cursor 5 hand', 'mouse function'], 'pointer'],
      ['fo_overhead', 119, 57, ['rect 13 at', 'cursor 2 decrease', 'key event 65880 (0x10158)'], 'w-resize'],
      ['fo_overhead', 144, 57, ['rect 14 at', 'cursor 1 increase', 'key event 65879'], 'e-resize'],
      ['fo_overhead', 185, 12, ['rect 1 at', 'cursor 3 push'], 'n-resize'],
      ['fo_overhead', 185, 37, ['rect 2 at', 'cursor 4 pull'], 's-resize'],
      ['fo_overhead', 700, 80, [], 'crosshair'],
    ];
    for (const [module, x, y, parts, css] of cases) {
      await showCard(page, module);
      const at = await gaugeToScreen(page, module, x, y);
      await page.mouse.move(at.x, at.y);
      const text = await page.locator('#hover').textContent();
      // The point named is the one under the mouse, to a pixel (the screen has fractions of one).
      const [, hx, hy] = text.match(new RegExp(`^${module} (-?\\d+),(-?\\d+)`)) || [];
      assert(Math.abs(hx - x) <= 1 && Math.abs(hy - y) <= 1, `${module} ${x},${y}: hover says '${text}'`);
      for (const part of parts) assert(text.includes(part), `${module} ${x},${y}: hover says '${text}', not '${part}'`);
      if (!parts.length) assert(!text.includes('rect'), `${module} ${x},${y}: a rectangle where there is none`);
      const cursor = await page.evaluate(({ x, y }) => getComputedStyle(document.elementFromPoint(x, y)).cursor, at);
      assert(cursor === css, `${module} ${x},${y}: cursor ${cursor}, not ${css}`);
    }
  });

  await check("an engine-1 magneto step on the first officer's overhead shows on the captain's",
              ['fo_overhead', 'captain_overhead'], async () => {
    const state0 = await api(main, '/api/state');
    await showCard(page, 'captain_overhead');
    const before = await regionSum(page, 'captain_overhead', 0, 0, 1023, 85);
    await clickGauge(page, 'fo_overhead', 230, 44);
    const state1 = await until(async () => {
      const s = await api(main, '/api/state');
      return s.magneto && s.magneto.engine1Magneto !== state0.magneto.engine1Magneto && s;
    }, 3000, 'the magneto block did not change');
    await page.locator('.card[data-module="captain_overhead"]').scrollIntoViewIfNeeded();
    await until(async () => (await regionSum(page, 'captain_overhead', 0, 0, 1023, 85)) !== before, 3000,
                "the captain's overhead picture did not change");
    await until(async () => (await page.locator('#magneto').innerText()).includes(
      `engine1Magneto\t${state1.magneto.engine1Magneto}`), 3000, 'the magneto block table did not follow');
  });

  await check('a typed altitude turns the needles; Enter sends it once and leaving the field sends nothing',
              ['altimeter_pair'], async () => {
    await showCard(page, 'altimeter_pair');
    const before = await regionSum(page, 'altimeter_pair', 60, 40, 190, 220);
    const sent = requestsTo(wire, '/api/variable', 74).length;
    await typeValue(page, 74, 1000);
    await valueField(page, 74).press('Tab');
    await until(async () => (await regionSum(page, 'altimeter_pair', 60, 40, 190, 220)) !== before, 5000,
                'the needles did not move');
    await sleep(500);
    const requests = requestsTo(wire, '/api/variable', 74).slice(sent);
    assert(requests.length === 1, `${requests.length} requests for one Enter`);
    assert(requests[0].body.value === 1000, `sent ${JSON.stringify(requests[0].body)}`);
    const sets = (await savedSession(main)).split('\n').filter((l) => l === 'set 74 1000');
    assert(sets.length === 1, `the session has ${sets.length} lines 'set 74 1000'`);
    assert(await valueField(page, 74).inputValue() === '1000', 'the field does not show 1000');
  });

  await check('a typed value that is no number is refused on the page and sends nothing', ['altimeter_pair'],
              async () => {
    const sent = requestsTo(wire, '/api/variable', 74).length;
    await typeValue(page, 74, 'a lot');
    assert(await valueField(page, 74).evaluate((f) => f.classList.contains('bad')), 'the field is not marked');
    await blur(page);
    await sleep(200);
    assert(requestsTo(wire, '/api/variable', 74).length === sent, 'a request was sent');
    assert(await valueField(page, 74).inputValue() === '1000', 'the field did not go back to the value');
  });

  await check('slider moves are coalesced, sent in order, and the last one wins', ['altimeter_pair'], async () => {
    const sent = requestsTo(wire, '/api/variable', 76).length;
    const moves = 40;
    await page.locator('#variables .var[data-token="76"] input[type=range]').evaluate((s, moves) => {
      for (let i = 1; i <= moves; ++i) {
        s.value = String(28 + i * 0.05);
        s.dispatchEvent(new Event('input', { bubbles: true }));
      }
    }, moves);
    const last = 28 + moves * 0.05;
    await until(async () => Math.abs((await api(main, '/api/state')).values['76'] - last) < 1e-9, 5000,
                'the last slider value did not reach the panel');
    await sleep(300);
    const values = requestsTo(wire, '/api/variable', 76).slice(sent).map((m) => m.body.value);
    assert(values.length >= 2 && values.length < moves, `${values.length} requests for ${moves} moves`);
    assert(values.every((v, i) => i === 0 || v > values[i - 1]), `out of order: ${values.join(' ')}`);
    assert(Math.abs(values[values.length - 1] - last) < 1e-9, `the last request sent ${values[values.length - 1]}`);
    await typeValue(page, 76, 29.92);
  });

  await check('a sweep moves a value on its own until it is stopped', ['altimeter_pair'], async () => {
    const row = page.locator('#variables .var[data-token="74"]');
    await row.scrollIntoViewIfNeeded();
    await row.locator('input.from').fill('0');
    await row.locator('input.to').fill('2000');
    await row.locator('input.seconds').fill('3');
    await row.locator('button.sweep-button').click();
    await until(async () => (await row.locator('button.sweep-button').textContent()) === 'stop', 3000,
                'the row does not show the sweep');
    const sent = wire.sent.length;
    const seen = new Set();
    await until(async () => { seen.add(await valueField(page, 74).inputValue()); return seen.size >= 4; }, 5000,
                'the altitude did not move');
    assert(wire.sent.length === sent, 'the page sent requests while the sweep ran');
    await row.locator('button.sweep-button').click();
    await until(async () => (await row.locator('button.sweep-button').textContent()) === 'sweep', 3000,
                'the sweep did not stop');
    assert((await api(main, '/api/state')).sweeps.length === 0, 'the panel still sweeps');
    await typeValue(page, 74, 1000);
  });

  await check('search filters the variables by name, unit or token', [], async () => {
    const { variables } = await api(main, '/api/panel');
    const cases = [
      ['oil', (v) => v.name.includes('oil')],
      ['inhg', (v) => v.unit === 'inHg'],
      ['#74', (v) => v.token === 74],
      ['engine 2 temperature', (v) => v.name.startsWith('engine 2') && v.name.includes('temperature')],
      ['no such variable', () => false],
    ];
    await blur(page);
    await page.keyboard.press('/');
    assert(await page.evaluate(() => document.activeElement.id) === 'search', '/ does not focus the search');
    for (const [words, expected] of cases) {
      await page.locator('#search').fill(words);
      const shown = await page.locator('#variables .var:not([hidden])').evaluateAll(
        (rows) => rows.map((r) => Number(r.dataset.token)));
      const want = variables.filter(expected).map((v) => v.token);
      assert(JSON.stringify(shown) === JSON.stringify(want), `'${words}' shows ${shown.join(' ')}, wants ${want.join(' ')}`);
    }
    await page.locator('#search').press('Escape');
    assert(await page.locator('#variables .var:not([hidden])').count() === variables.length, 'Escape kept a filter');
  });

  await check('keys: + and - zoom, 0 fits the width', ['altimeter_pair'], async () => {
    await blur(page);
    const width = () => page.locator('.card[data-module="altimeter_pair"] canvas').evaluate(
      (c) => c.getBoundingClientRect().width / c.width);
    const room = await page.locator('#gauges').evaluate((g) => g.clientWidth);
    await page.keyboard.press('0');
    const fit = await width();
    assert(fit < 1 && fit * 2599 <= room, `fit shows the altimeter at ${fit}`);
    for (const [key, zoom] of [['+', 1], ['+', 1.5], ['-', 1], ['-', 0.75], ['-', 0.5]]) {
      await page.keyboard.press(key);
      const z = await width();
      assert(Math.abs(z - zoom) < 0.01, `after ${key} the zoom is ${z}, not ${zoom}`);
    }
    await page.keyboard.press('0');
    assert(Math.abs((await width()) - fit) < 0.01, '0 did not fit the width again');
  });

  await check("a gauge's own zoom overrides the page's; a folded gauge is not followed", ['altimeter_pair'], async () => {
    const card = page.locator('.card[data-module="altimeter_pair"]');
    const scale = () => card.locator('canvas').evaluate((c) => c.getBoundingClientRect().width / c.width);
    await card.locator('select').selectOption('2');
    assert(Math.abs((await scale()) - 2) < 0.01, 'the card is not at 200%');
    await page.locator('#zoom').selectOption('0.5');
    assert(Math.abs((await scale()) - 2) < 0.01, "the page's zoom moved the card's own");
    await card.locator('select').selectOption('page');
    assert(Math.abs((await scale()) - 0.5) < 0.01, "the card does not follow the page's zoom again");
    await page.locator('#zoom').selectOption('fit');
    await card.scrollIntoViewIfNeeded();
    // Whether the page asks for the gauge, once the server has confirmed what it asked (pictures
    // sent before that may still be on their way and are not drawn).
    const followed = async (wanted) => {
      const asked = wire.sent.filter((m) => m.type === 'subscribe').pop();
      return asked.views.some((v) => v.module === 'altimeter_pair') === wanted &&
             (await page.evaluate(() => window.livePanel.followed('altimeter_pair'))) === wanted;
    };
    await card.locator('button.fold').click();
    await until(() => followed(false), 3000, 'the folded gauge is still followed');
    const draws = await page.evaluate(() => window.livePanel.stats.draws.altimeter_pair);
    await typeValue(page, 74, 1200);
    await sleep(500);
    assert(await page.evaluate(() => window.livePanel.stats.draws.altimeter_pair) === draws, 'a folded gauge was drawn');
    await card.locator('button.fold').click();
    await until(() => followed(true), 3000, 'the unfolded gauge is not followed');
    // Taken up again, it comes whole, as it stands now.
    await until(async () => (await page.evaluate(() => window.livePanel.stats.draws.altimeter_pair)) > draws, 3000,
                'no picture after unfolding');
    await typeValue(page, 74, 1000);
    await blur(page);
  });

  await check('keys: h shows the hidden area, m outlines the mouse rectangles', ['cowl_flaps'], async () => {
    await showCard(page, 'cowl_flaps');
    await blur(page);
    const canvas = page.locator('.card[data-module="cowl_flaps"] canvas');
    const geometry = () => canvas.evaluate((c) => `${c.width}x${c.height}@${c.dataset.originX},${c.dataset.originY}`);
    const plainGeometry = await geometry();
    await page.keyboard.press('h');
    await until(async () => (await geometry()) !== plainGeometry, 3000, 'the hidden area did not show');
    assert(await page.locator('#hidden').isChecked(), 'the box is not ticked');
    await page.keyboard.press('h');
    await until(async () => (await geometry()) === plainGeometry, 3000, 'the hidden area stayed');
    const before = await regionSum(page, 'cowl_flaps', 0, 0, 300, 117);
    await page.keyboard.press('m');
    await until(async () => (await regionSum(page, 'cowl_flaps', 0, 0, 300, 117)) !== before, 3000,
                'no outlines drawn');
    assert(await page.locator('#mouse').isChecked(), 'the box is not ticked');
    await page.keyboard.press('m');
    await until(async () => (await regionSum(page, 'cowl_flaps', 0, 0, 300, 117)) === before, 3000,
                'the outlines stayed');
  });

  await check('space pauses the panel, . runs exactly one update, space resumes', [], async () => {
    await blur(page);
    const ticks = async () => Number(await page.locator('#ticks').getAttribute('data-ticks'));
    const serverTicks = async () => (await api(main, '/api/state')).ticks;
    await page.keyboard.press(' ');
    await until(async () => (await page.locator('#pause').textContent()) === 'resume', 3000, 'not paused');
    await sleep(300);
    const still = await serverTicks();
    await sleep(400);
    assert(await serverTicks() === still, 'the panel went on while paused');
    // A still panel tells nothing, so the page learns the update it is at from the first step.
    const shown = await ticks();
    await page.keyboard.press('.');
    await until(async () => (await ticks()) !== shown, 3000, '. showed no update');
    const t0 = await ticks();
    assert(t0 === still + 1 && (await serverTicks()) === t0, `the page shows update ${t0}, the panel was at ${still}`);
    for (let i = 1; i <= 2; ++i) {
      await page.keyboard.press('.');
      await until(async () => (await ticks()) === t0 + i, 3000, async () => `. did not show update ${t0 + i} (${await ticks()})`);
      await sleep(300);
      assert(await ticks() === t0 + i && (await serverTicks()) === t0 + i, 'one step ran more than one update');
    }
    await page.keyboard.press(' ');
    await until(async () => (await page.locator('#pause').textContent()) === 'pause', 3000, 'not resumed');
    assert((await api(main, '/api/state')).paused === false, 'the panel is still paused');
  });

  await check('figures: a click on the cowl flap to changed pixels, a typed value to changed pixels',
              ['cowl_flaps', 'altimeter_pair'], async () => {
    const clicks = [];
    for (let i = 0; i < 12; ++i) {
      await showCard(page, 'cowl_flaps');
      const wait = await timeToPixels(page, 'cowl_flaps', [0, 0, 140, 117], '/api/click');
      await clickGauge(page, 'cowl_flaps', i % 2 ? 100 : 5, 100);  // the left lever to OPEN, to CLOSE
      clicks.push(await wait());
      await sleep(150);
    }
    figure(`click to changed pixels: ${spread(clicks)}`);
    const typed = [];
    await showCard(page, 'altimeter_pair');
    for (let i = 0; i < 8; ++i) {
      const wait = await timeToPixels(page, 'altimeter_pair', [60, 40, 190, 220], '/api/variable');
      await typeValue(page, 74, i % 2 ? 1000 : 1500);
      typed.push(await wait());
    }
    await blur(page);
    figure(`typed value to changed pixels: ${spread(typed)}`);
  });

  await check('the saved session replays with panelhost run to the same key events', [], async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save').click()]);
    const file = path.join(scratch, 'session.scn');
    await download.saveAs(file);
    const state = await api(main, '/api/state?since=0');
    const liveKeys = state.events.filter((e) => e.kind === 'key').map((e) => e.number);
    let transcript;
    try {
      transcript = execFileSync(env.PANELHOST, ['run', file, '--modules', env.MODULE_DIR, '--out', scratch],
                                { encoding: 'utf8', timeout: 60000 });
    } catch (e) {
      throw new Error(`panelhost run failed (${e.status}): ${e.stdout || e.message}`);
    }
    const replayed = [...transcript.matchAll(/^ {2}key (\d+) /gm)].map((m) => Number(m[1]));
    assert(JSON.stringify(replayed) === JSON.stringify(liveKeys),
           `live ${liveKeys.join(' ')} but replayed ${replayed.join(' ')}`);
  });

  await check('a loaded scenario runs in the live panel and shows its transcript', ['cowl_flaps'], async () => {
    const file = path.join(scratch, 'levers.scn');
    // Whatever the left lever stands at, TRAIL then CLOSE.
    fs.writeFileSync(file, 'set 76 29.92\nupdate 2\nclick cowl_flaps 50 100\nupdate 1\nclick cowl_flaps 5 100\n');
    await page.locator('#load').setInputFiles(file);
    await until(async () => (await page.locator('#transcript').textContent()).includes('key 66065'), 5000,
                'the transcript shows no 66065');
    assert(await page.locator('#transcript-box').evaluate((d) => d.open), 'the transcript is not open');
    assert((await page.locator('#transcript-result').textContent()).includes('result 0'), 'no result shown');
    await until(() => logged(page, 66065), 3000, '66065 not in the log');
    assert(requestsTo(wire, '/api/scenario').length === 1, 'the scenario did not go over the channel');
  });

  await check('a scenario the live panel does not run is refused whole, with the reason', ['cowl_flaps'], async () => {
    const file = path.join(scratch, 'expect.scn');
    fs.writeFileSync(file, 'click cowl_flaps 100 100\nexpect events 1\n');
    const before = (await api(main, '/api/state')).nextEvent;
    await page.locator('#load').setInputFiles(file);
    await until(async () => (await page.locator('#transcript').textContent()).includes('was not run'), 5000,
                'no refusal shown');
    assert((await page.locator('#transcript').textContent()).includes('line 2'), 'the reason names no line');
    assert((await api(main, '/api/state')).nextEvent === before, 'a step of the refused scenario ran');
  });

  if (env.SCREENSHOT) {
    // A panel in flight: engines running, an altitude set, magnetos on.
    const values = [[76, 29.92], [75, 1013.25], [136, 2250], [171, 2200], [152, 24.5], [187, 24.2], [148, 72], [183, 70], [147, 78], [182, 75],
                    [144, 185], [179, 180], [350, 9], [74, 4500], [109, 4500], [107, 270], [83, 265], [120, 500]];
    for (const [token, v] of values)
      if (await page.locator(`#variables .var[data-token="${token}"]`).count()) await typeValue(page, token, v);
    await blur(page);
    await page.locator('#transcript-box').evaluate((d) => { d.open = false; });
    await page.locator('#search').fill('engine 1');
    await page.locator('#search').dispatchEvent('input');
    if (built.has('cowl_flaps')) {
      await clickGauge(page, 'cowl_flaps', 50, 100);
      await clickGauge(page, 'cowl_flaps', 250, 100);
    }
    await page.locator('#gauges').evaluate((g) => g.scrollTo(0, 0));
    await sleep(1500);
    if (built.has('fo_overhead')) {
      const at = await gaugeToScreen(page, 'fo_overhead', 225, 40);
      await page.mouse.move(at.x, at.y);
    }
    await sleep(300);
    await page.screenshot({ path: env.SCREENSHOT });
    console.log(`screenshot: ${env.SCREENSHOT}`);
    await page.locator('#search').fill('');
    await page.locator('#search').dispatchEvent('input');
  }

  await check('figures: frames a second per moving gauge and bytes a second, every double swept',
              ['altimeter_pair'], async () => {
    // Small enough that every gauge is in view, so the page follows them all.
    await blur(page);
    for (let i = 0; i < 4; ++i) await page.keyboard.press('-');
    const buttons = page.locator('#variables button.sweep-button');
    const count = await buttons.count();
    for (let i = 0; i < count; ++i) await buttons.nth(i).click();
    await until(async () => (await api(main, '/api/state')).sweeps.length === count, 5000, 'not every sweep runs');
    await sleep(1000);
    const take = () => page.evaluate(() => ({ draws: { ...window.livePanel.stats.draws }, bytes: window.livePanel.stats.bytes,
                                              t: performance.now() }));
    const a = await take();
    await sleep(5000);
    const b = await take();
    const seconds = (b.t - a.t) / 1000;
    const rates = Object.keys(b.draws).filter((m) => b.draws[m] > (a.draws[m] || 0))
      .map((m) => `${m} ${((b.draws[m] - (a.draws[m] || 0)) / seconds).toFixed(1)}`);
    const { rate } = await api(main, '/api/panel');
    figure(`${count} doubles swept at ${rate} updates a second: frames a second ${rates.join(', ')}`);
    figure(`bytes received while sweeping: ${Math.round((b.bytes - a.bytes) / seconds / 1024)} kB/s`);
    for (let i = 0; i < count; ++i) if ((await buttons.nth(i).textContent()) === 'stop') await buttons.nth(i).click();
    await until(async () => (await api(main, '/api/state')).sweeps.length === 0, 5000, 'the sweeps did not stop');
    await page.keyboard.press('0');
  });

  await check('the page shows a lost server and takes a fresh hello when it is back', ['cowl_flaps'], async () => {
    const first = await serve(['cowl_flaps']);
    const { page: p, wire: w } = await openPage(first.url);
    await showCard(p, 'cowl_flaps');
    await stop(first);
    await until(() => p.locator('#status').evaluate((s) => s.classList.contains('lost')), 5000, 'no loss shown');
    assert((await p.locator('#status').textContent()).includes('trying again'), 'the status names no retry');
    await sleep(2500);
    const tries = w.sockets;
    const again = await serve(['cowl_flaps'], first.port);
    await until(() => p.locator('#status').evaluate((s) => s.textContent.startsWith('live')), 10000,
                'the page did not connect again');
    figure(`reconnecting: ${tries} connection attempts over the 2.5 s the server was away`);
    const draws = await p.evaluate(() => window.livePanel.stats.draws.cowl_flaps);
    await clickGauge(p, 'cowl_flaps', 100, 100);
    await until(() => logged(p, 66064), 3000, 'no click after reconnecting');
    await until(async () => (await p.evaluate(() => window.livePanel.stats.draws.cowl_flaps)) > draws, 3000,
                'no picture after reconnecting');
    await p.close();
    await stop(again);
  });

  await check('a rebuilt module is reloaded in place; a broken one keeps the old build', ['altimeter_pair'],
              async () => {
    const dir = path.join(scratch, 'watched');
    fs.mkdirSync(dir);
    const file = path.join(dir, 'altimeter_pair.so');
    const original = fs.readFileSync(path.join(env.MODULE_DIR, 'altimeter_pair.so'));
    fs.writeFileSync(file, original);
    const status = path.join(dir, 'build-status');
    fs.writeFileSync(status, 'ok\n');
    const watched = await serve([file, '--watch', '--build-status', status]);
    const { page: p } = await openPage(watched.url);
    const card = p.locator('.card[data-module="altimeter_pair"]');
    await until(async () => (await card.getAttribute('data-generation')) === '1', 10000, 'no build 1 card');
    await showCard(p, 'altimeter_pair');
    const needlesOf = async () => (await api(watched, '/api/state')).modules[0].elements.filter((e) => 'angle' in e);
    // The page may be a few frames behind the panel: a picture counts once it holds still.
    const settled = async (differentFrom) => {
      let last = null;
      return until(async () => {
        const now = await regionSum(p, 'altimeter_pair', 60, 40, 190, 220);
        const still = now === last && now !== differentFrom;
        last = now;
        if (!still) await sleep(400);
        return still && now;
      }, 10000, 'the altimeter picture did not settle');
    };
    const zeroFeet = await settled(null);
    const atZero = JSON.stringify(await needlesOf());
    await typeValue(p, 74, 1000);
    // The long needle turns a whole turn for 1000 feet, at most 6 degrees an update.
    const atRest = JSON.stringify(await until(async () => {
      const n = await needlesOf();
      return JSON.stringify(n) !== atZero && n.every((e) => e.angle === e.value) && n;
    }, 10000, 'the needles did not come to rest at 1000 feet'));

    // Another build of the same module: the same code with bytes after its end.
    const writtenAt = Date.now();
    fs.writeFileSync(file, Buffer.concat([original, Buffer.from('another build')]));
    await until(async () => (await card.getAttribute('data-generation')) === '2', 5000, 'the page did not switch');
    figure(`hot reload: build 2 on the page ${Date.now() - writtenAt} ms after the file was written`);
    assert((await card.locator('.notice').textContent()).includes('build 2'), 'no reload notice on the card');
    await until(async () => (await card.locator('canvas').getAttribute('data-generation')) === '2', 3000,
                'no picture of build 2');
    assert(await valueField(p, 74).inputValue() === '1000', 'the altitude was lost');
    await until(async () => JSON.stringify(await needlesOf()) === atRest, 3000,
                'build 2 does not stand its needles at 1000 feet');
    await settled(zeroFeet);

    // The rebuild loop tells of a failed build: the card and the status bar show the
    // compiler's first lines until a build succeeds.
    fs.writeFileSync(status, 'failed\nmodules: altimeter_pair\naltimeter/laws.cpp:12:1: error: expected \';\'\n');
    await until(async () => (await card.locator('.error').textContent()).includes('laws.cpp:12:1: error'), 5000,
                'no failed build shown on the card');
    assert((await p.locator('#status').textContent()).includes('build failed (altimeter_pair)'),
           'no failed build on the status bar');
    assert((await card.locator('.notice').textContent()) === '', 'the reload notice stays beside a failed build');
    fs.writeFileSync(status, 'ok\n');
    await until(async () => (await card.locator('.error').textContent()) === '', 5000,
                'the failed build is still shown after one that succeeded');
    assert((await p.locator('#status').textContent()).startsWith('live'), 'the status bar does not say live again');

    fs.writeFileSync(file, 'this is not a module');
    await until(async () => (await card.locator('.error').textContent()).includes('keeps running'), 5000,
                'no error shown for the broken file');
    assert((await card.getAttribute('data-generation')) === '2', 'the broken file replaced build 2');
    const s0 = await api(watched, '/api/state');
    await sleep(500);
    const s1 = await api(watched, '/api/state');
    assert(s1.modules[0].updates > s0.modules[0].updates, 'build 2 stopped updating');
    assert(s1.values['74'] === 1000, 'the altitude was lost');
    await p.close();
  });

  await check('serve --panel shows the aircraft\'s windows with their gauges in place, clicks mapped through', [...built],
              async () => {
    const panelFile = path.join(env.PANEL_DIR, 'panel.cfg');
    const served = await serve(['--panel', panelFile]);
    const { page: p, wire: w } = await openPage(served.url);
    const main = p.locator('.card[data-module="window 0"]');
    assert(await main.count() === 1, 'no card for the main window');
    await main.scrollIntoViewIfNeeded();
    await until(() => p.evaluate(() => window.livePanel.colours('window 0') >= 3), 5000, 'the main window not drawn');
    const canvas = main.locator('canvas');
    assert(await canvas.evaluate((c) => c.width === 1600 && c.height === 640), 'the main window is not 1600 x 640');
    assert(await p.locator('.card[data-module="window 1"]').evaluate((c) => c.classList.contains('folded')),
           'the overhead window, hidden at start, is not folded');
    // The cowl flap plate sits at 650, 512 in the main window at its own size: its left
    // lever's OPEN lettering at gauge point 100, 100.
    const before = await regionSum(p, 'window 0', 650, 512, 300, 117);
    const at = await canvas.evaluate((c, [x, y]) => {
      const box = c.getBoundingClientRect();
      return { x: box.left + (x + 0.5) * box.width / c.width, y: box.top + (y + 0.5) * box.height / c.height };
    }, [750, 612]);
    await p.mouse.click(at.x, at.y);
    await until(() => logged(p, 66064), 3000, 'the window click did not reach the cowl flaps (66064 not logged)');
    await until(async () => (await regionSum(p, 'window 0', 650, 512, 300, 117)) !== before, 3000,
                'the lever in the window did not move');
    const sent = requestsTo(w, '/api/click').pop();
    assert(sent && sent.body.window === 0, `the click went as ${JSON.stringify(sent)}`);
    const saved = await savedSession(served);
    // The window is shown reduced to fit: the point comes back within a pixel or two.
    assert(/^panel .*panel\.cfg$/m.test(saved) && /^click window 0 7(4[89]|5[0-2]) 61[0-4]$/m.test(saved),
           `saved session:\n${saved}`);
    await p.close();
    await stop(served);
  });

  await check('an aircraft folder whose panel names gauges the host cannot run: placeholders, the file\'s warnings listed',
              ['cowl_flaps'], async () => {
    const aircraft = path.join(scratch, 'Aircraft', 'Twin');
    fs.mkdirSync(path.join(aircraft, 'Panel'), { recursive: true });
    fs.writeFileSync(path.join(aircraft, 'Panel', 'PANEL.CFG'),
                     '[Window Titles]\r\nWindow00=Main\r\n[Views]\r\nVIEW_FORWARD_DIR=1,0,0\r\n' +
                     '[Window00]\r\nsize_mm=640,240\r\ngauge00=LVLD\\Stock!Overhead, 20, 20, 200, 100\r\n' +
                     'gauge01=cowl_flaps, 300, 20, 300\r\n');
    const served = await serve(['--panel', aircraft]);
    const { page: p } = await openPage(served.url);
    const main = p.locator('.card[data-module="window 0"]');
    await until(async () => (await main.count()) === 1, 5000, 'no card for the main window');
    await until(() => p.evaluate(() => window.livePanel.colours('window 0') >= 3), 5000, 'the main window not drawn');
    assert(/1 not loaded \(placeholders\)/.test(await main.textContent()), 'the card does not count its placeholder');
    const box = p.locator('#panel-box');
    assert(await box.isVisible(), 'the panel file box is not shown');
    const text = await p.locator('#panel-warnings').textContent();
    assert(/PANEL\.CFG:3: \[Views\] is not read by the host/.test(text) &&
           /PANEL\.CFG:7: gauge LVLD\\Stock!Overhead: no such module; shown as a placeholder/.test(text),
           `the panel file box says:\n${text}`);
    await p.close();
    await stop(served);
  });

  await check('edit layout: a dragged gauge is saved as its one line with a .bak, arrows move it, a conflict offers reload',
              ['cowl_flaps'], async () => {
    // An author's file: CR LF, a comment, a key the host does not read.
    const folder = path.join(scratch, 'edit');
    fs.mkdirSync(folder, { recursive: true });
    const file = path.join(folder, 'panel.cfg');
    const line = (x, y) => `gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, ${x}, ${y}, 300\r\n`;
    const original = '[Window Titles]\r\nWindow00=Main\r\n; the flaps, low on the left\r\n[Window00]\r\n' +
                     'size_mm=640,240\r\nmystery_key=7\r\n' + line(20, 20);
    fs.writeFileSync(file, original);
    const served = await serve(['--panel', file]);
    const { page: p, wire: w } = await openPage(served.url);
    const main = p.locator('.card[data-module="window 0"]');
    await main.scrollIntoViewIfNeeded();
    await until(() => p.evaluate(() => window.livePanel.colours('window 0') >= 3), 5000, 'the main window not drawn');
    const placed = async () => (await api(served, '/api/panel')).windows[0].lines[0];
    const state = () => main.locator('.edit-state').textContent();

    await main.locator('.edit-toggle').click();
    await until(async () => (await main.locator('.edit-gauge').count()) === 1, 3000, 'no gauge outlined in edit mode');
    const canvas = main.locator('canvas');
    const screen = (x, y) => canvas.evaluate((c, [x, y]) => {
      const box = c.getBoundingClientRect();
      return { x: box.left + x * box.width / c.width, y: box.top + y * box.height / c.height };
    }, [x, y]);
    const from = await screen(170, 78), to = await screen(210, 108);
    await p.mouse.move(from.x, from.y);
    await p.mouse.down();
    await p.mouse.move(to.x, to.y, { steps: 5 });
    await p.mouse.up();
    await until(async () => (await placed()).x !== 20, 3000, 'the drag sent no move');
    assert(requestsTo(w, '/api/click').length === 0, 'a press in edit mode clicked the gauge');
    const moved = await placed();
    assert(Math.abs(moved.x - 60) <= 2 && Math.abs(moved.y - 50) <= 2, `dragged to ${moved.x},${moved.y}`);
    await until(async () => /1 unsaved line/.test(await state()), 3000, 'the page does not show the unsaved edit');
    assert(fs.readFileSync(file, 'latin1') === original, 'the file changed before the save');
    const leavingAsks = () => p.evaluate(() => {
      const e = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert(await leavingAsks(), 'leaving with an unsaved edit does not ask');

    await main.locator('.edit-save').click();
    await until(async () => (await state()) === 'saved', 3000, 'the save is not shown');
    assert(fs.readFileSync(file, 'latin1') === original.replace(line(20, 20), line(moved.x, moved.y)),
           `the saved file differs by more than the gauge's line:\n${fs.readFileSync(file, 'latin1')}`);
    assert(fs.readFileSync(file + '.bak', 'latin1') === original, 'panel.cfg.bak does not hold the original');
    assert(await main.locator('.edit-save').isDisabled(), 'save is offered with nothing unsaved');
    assert(!(await leavingAsks()), 'leaving with everything saved asks');

    await p.keyboard.down('Shift');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.up('Shift');
    await until(async () => (await placed()).x === moved.x + 10, 3000, 'Shift+ArrowRight did not move by 10');
    await p.keyboard.press('ArrowUp');
    await until(async () => (await placed()).y === moved.y - 1, 3000, 'ArrowUp did not move by 1');

    // Undo takes back the arrow moves, the latest first; redo does the latest again.
    await main.locator('.edit-undo').click();
    await until(async () => (await placed()).y === moved.y, 3000, 'undo did not take back ArrowUp');
    await main.locator('.edit-undo').click();
    await until(async () => (await placed()).x === moved.x, 3000, 'undo did not take back Shift+ArrowRight');
    await main.locator('.edit-redo').click();
    await until(async () => (await placed()).x === moved.x + 10, 3000, 'redo did not move the gauge again');
    await main.locator('.edit-redo').click();
    await until(async () => (await placed()).y === moved.y - 1, 3000, 'redo did not move the gauge up again');
    await until(() => main.locator('.edit-redo').isDisabled(), 3000, 'redo offered with nothing undone');

    // The corner handle of the selected gauge, 300 wide (117 high by its picture): the aspect
    // is kept, so only the width is written; Shift frees the height.
    const corner = await until(() => main.locator('.edit-handle').boundingBox().catch(() => null), 3000,
                               'the selected gauge has no corner handle');
    const drag = { x: corner.x + corner.width / 2, y: corner.y + corner.height / 2 };
    const [ux, uy] = await canvas.evaluate((c) => {
      const box = c.getBoundingClientRect();
      return [box.width / c.width, box.height / c.height];
    });
    await p.mouse.move(drag.x, drag.y);
    await p.mouse.down();
    await p.mouse.move(drag.x - 60 * ux, drag.y - 40 * uy, { steps: 5 });
    await p.mouse.up();
    await until(async () => (await placed()).width !== 300, 3000, 'the corner handle sent no size');
    const sized = await placed();
    assert(Math.abs(sized.width - 240) <= 2 && !sized.height && sized.x === moved.x + 10,
           `resized with the aspect kept to ${JSON.stringify(sized)}`);
    await main.locator('.edit-undo').click();
    await until(async () => (await placed()).width === 300, 3000, 'undo did not take back the resize');
    const again = await until(() => main.locator('.edit-handle').boundingBox().catch(() => null), 3000, 'no handle');
    await p.mouse.move(again.x + again.width / 2, again.y + again.height / 2);
    await p.keyboard.down('Shift');
    await p.mouse.down();
    await p.mouse.move(again.x + again.width / 2 - 60 * ux, again.y + again.height / 2 - 27 * uy, { steps: 5 });
    await p.mouse.up();
    await p.keyboard.up('Shift');
    await until(async () => (await placed()).width !== 300, 3000, 'the corner handle with Shift sent no size');
    const free = await placed();
    assert(Math.abs(free.width - 240) <= 2 && Math.abs(free.height - 90) <= 2, `resized freely to ${JSON.stringify(free)}`);

    // Another program writes the file while those edits are unsaved.
    const elsewhere = original + '; touched elsewhere\r\n';
    fs.writeFileSync(file, elsewhere);
    await main.locator('.edit-save').click();
    const message = main.locator('.edit-message');
    await until(async () => /changed on disk/.test(await message.textContent()), 3000,
                async () => `no conflict shown: ${await message.textContent()}`);
    assert(fs.readFileSync(file, 'latin1') === elsewhere, 'a refused save wrote the file');
    await main.locator('.edit-reload').click();
    await until(async () => (await state()) === 'saved' && (await placed()).x === 20, 3000,
                'reload from disk did not drop the edits');
    await p.close();
    await stop(served);
  });

  await check('edit layout: a gauge added from the list snaps into place, a delete is undone, a second page follows',
              ['cowl_flaps', 'engine_set'], async () => {
    const folder = path.join(scratch, 'add');
    fs.mkdirSync(folder, { recursive: true });
    const file = path.join(folder, 'panel.cfg');
    const original = '[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=640,240\r\n' +
                     'gauge00=Stock!Clock, 400, 40, 100, 100\r\ngauge01=engine_set, 20, 20, 75\r\n';
    fs.writeFileSync(file, original);
    const served = await serve(['--panel', file]);
    const { page: p } = await openPage(served.url);
    const { page: other } = await openPage(served.url);
    await p.bringToFront();  // a page behind another gets its pointer events late
    const main = p.locator('.card[data-module="window 0"]');
    const otherMain = other.locator('.card[data-module="window 0"]');
    await main.scrollIntoViewIfNeeded();
    await until(() => p.evaluate(() => window.livePanel.colours('window 0') >= 2), 5000, 'the main window not drawn');
    const lines = async () => (await api(served, '/api/panel')).windows[0].lines;

    await main.locator('.edit-toggle').click();
    await main.locator('.edit-add summary').click();
    const entry = main.locator('.catalogue-entry[data-module="cowl_flaps"]');
    await until(async () => (await entry.count()) === 1, 5000, 'the cowl flap plate is not in the list');
    await until(() => entry.locator('img').evaluate((i) => i.complete && i.naturalWidth > 0), 3000,
                'the plate has no picture in the list');
    assert(/40×16/.test(await entry.textContent()), `the list shows ${await entry.textContent()}`);
    await entry.click();
    await until(async () => (await lines()).length === 3, 3000, 'the plate was not added');
    const panelNow = await api(served, '/api/panel');
    assert(panelNow.windows[0].gauges[2].module === 'cowl_flaps' && !panelNow.windows[0].gauges[2].placeholder,
           'the added plate does not run');
    await until(async () => (await main.locator('.edit-gauge.selected').count()) === 1, 3000, 'the added gauge is not selected');
    await until(async () => /1 unsaved line/.test(await otherMain.locator('.edit-state').textContent()), 3000,
                'the second page does not see the add');

    // Dragged right until its left edge nears the clock's: it snaps there, a guide line shown.
    const canvas = main.locator('canvas');
    const screen = (x, y) => canvas.evaluate((c, [x, y]) => {
      const box = c.getBoundingClientRect();
      return { x: box.left + x * box.width / c.width, y: box.top + y * box.height / c.height };
    }, [x, y]);
    const added = (await lines())[2];
    const from = await screen(added.x + 5, added.y + 5), to = await screen(added.x + 5 + 97, added.y + 5);
    await p.mouse.move(from.x, from.y);
    await p.mouse.down();
    await p.mouse.move(to.x, to.y, { steps: 6 });
    assert(await main.locator('.edit-guide.vertical').count() >= 1, 'no guide line while snapping');
    if (env.SCREENSHOT) {
      const shot = path.join(path.dirname(env.SCREENSHOT), 'panel-editor.png');
      await main.screenshot({ path: shot });
      console.log(`screenshot: ${shot}`);
    }
    await p.mouse.up();
    await until(async () => (await lines())[2].x !== added.x, 3000, 'the drag sent no move');
    assert((await lines())[2].x === 400, `dragged to ${(await lines())[2].x}, not snapped to the clock's edge at 400`);
    assert(await main.locator('.edit-guide').count() === 0, 'guide lines left after the drag');

    await p.keyboard.press('Delete');
    await until(async () => (await lines()).length === 2, 3000, 'Delete did not remove the plate');
    await until(async () => (await otherMain.locator('.edit-state').textContent()) === 'saved', 3000,
                'the second page does not see the removal');
    await p.keyboard.press('Control+z');
    await until(async () => (await lines()).length === 3 && (await lines())[2].x === 400, 3000, 'Ctrl+Z did not bring it back');

    await main.locator('.edit-add summary').click();
    await main.locator('.edit-typed').fill('Gauges\\Other!Dial');
    await main.locator('.edit-typed').press('Enter');
    await until(async () => (await lines()).length === 4, 3000, 'the typed gauge was not added');
    assert((await api(served, '/api/panel')).windows[0].gauges[3].placeholder, 'the typed gauge is not a placeholder');
    await main.locator('.edit-undo').click();
    await until(async () => (await lines()).length === 3, 3000, 'undo did not take the typed gauge back');

    await other.bringToFront();
    await other.locator('.card[data-module="window 0"] .edit-toggle').click();
    await otherMain.locator('.edit-save').click();
    await until(async () => (await main.locator('.edit-state').textContent()) === 'saved', 3000, 'the save is not shown');
    const saved = fs.readFileSync(file, 'latin1');
    assert(saved === original + 'gauge02=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 400, ' + (await lines())[2].y + '\r\n',
           `the saved file differs by more than the plate's line:\n${saved}`);
    await other.close();
    await p.close();
    await stop(served);
  });
}

async function finish(code) {
  for (const s of servers) if (s.proc.exitCode === null) s.proc.kill('SIGTERM');
  await Promise.race([Promise.all(servers.map((s) => new Promise((r) => {
    if (s.proc.exitCode !== null) r(); else s.proc.on('exit', r);
  }))), sleep(5000)]);
  for (const s of servers) if (s.proc.exitCode === null) s.proc.kill('SIGKILL');
  if (context) await Promise.race([context.close().catch(() => {}), sleep(5000)]);
  fs.rmSync(scratch, { recursive: true, force: true });
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  if (figures.length) {
    console.log(`figures (recorded, not checked; load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}):`);
    for (const f of figures) console.log(`  ${f}`);
  }
  console.log(`${results.passed} passed, ${results.failed} failed, ${results.skipped} skipped`);
  process.exit(code || (results.failed ? 1 : 0));
}

main().then(() => finish(0), (e) => { console.log(`FAIL - ${e.stack || e}`); results.failed++; finish(1); });
