// The live panel's page script: one WebSocket to panelhost serve brings the panel's description,
// its state as deltas and the changed areas of each gauge the page follows, and carries the
// page's actions; nothing is polled. Plain browser JavaScript; talks only to the serving
// program (/api/live, and /api/scenario and /api/sound for downloads and sounds).
'use strict';

// ---- small helpers ----

const $ = (id) => document.getElementById(id);
const el = (tag, props = {}, ...children) => {
  const e = Object.assign(document.createElement(tag), props);
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
};
const hex = (n) => '0x' + (n >>> 0).toString(16).toUpperCase();

// A number as a person reads it: whole numbers as they are, others to seven significant digits
// (so a delivered 29.92 shows as 29.92, not 29.919999999999998).
function plain(x) {
  if (typeof x !== 'number') return String(x);
  if (Number.isInteger(x)) return String(x);
  return String(Number(x.toPrecision(7)));
}

// CSS cursor and meaning of each mouse rectangle cursor number.
const cursors = { 1: 'e-resize', 2: 'w-resize', 3: 'n-resize', 4: 's-resize', 5: 'pointer' };
const cursorMeaning = { 1: 'increase', 2: 'decrease', 3: 'push', 4: 'pull', 5: 'hand' };

const zoomLevels = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4];
const keys = [['+ −', 'zoom'], ['0', 'fit width'], ['h', 'hidden area'], ['m', 'mouse rectangles'],
              ['space', 'pause'], ['.', 'one update'], ['/', 'search variables']];

// What the page remembers between visits: its options, each gauge's own zoom and fold.
const ui = Object.assign({ zoom: 'fit', hidden: false, mouse: false, sound: true, cardZoom: {}, folded: {} },
                         JSON.parse(localStorage.getItem('livePanel.v2') || '{}'));
const rememberUi = () => localStorage.setItem('livePanel.v2', JSON.stringify(ui));

// ---- the variables' scales: delivered values are linear between the points, in the shown unit ----

function onScale(points, x, from, to) {
  if (!points || points.length < 2) return x;
  let i = 1;
  while (i + 1 < points.length && x > points[i][from]) ++i;
  const a = points[i - 1], b = points[i];
  return a[to] + (x - a[from]) * (b[to] - a[to]) / (b[from] - a[from]);
}
const shownOf = (v, delivered) => onScale(v.scale, delivered, 1, 0);
const deliveredOf = (v, shown) => onScale(v.scale, shown, 0, 1);

// The value as the row shows it: integers as integers, in hex where the variable's notation is
// hexadecimal (frequencies and codes); doubles in the shown unit; "nan", "inf", "-inf" as sent.
function shownText(v, delivered) {
  if (typeof delivered !== 'number') return String(delivered);
  if (v.form === 'integer') return v.notation === 'hexadecimal' ? hex(delivered) : String(delivered);
  return plain(shownOf(v, delivered));
}

// ---- what the page knows ----

let panel = null;                 // the latest description (hello or panel message)
const state = { ticks: 0, updates: 0, values: {}, modules: new Map(), events: [], magneto: null, sweeps: [],
                paused: false };
const cards = new Map();          // module name -> its card
const views = new Map();          // view id -> card
const rows = new Map();           // token -> its variable row
const audio = new Map();          // "module/id" -> Audio

// What the page did, for a look from the console or a test.
const stats = { bytes: 0, messages: 0, pictures: 0, draws: {}, sent: [], badAreas: 0 };
window.livePanel = {
  stats, soundsStarted: [], onDraw: null, onSend: null,
  get panel() { return panel; },
  get state() { return state; },
  // A checksum of a gauge's canvas over an area in gauge coordinates; null before a picture.
  regionSum(module, x, y, w, h) {
    const c = cards.get(module);
    if (!c || !c.canvas.width) return null;
    const x0 = Math.max(0, x - c.origin[0]), y0 = Math.max(0, y - c.origin[1]);
    const x1 = Math.min(c.canvas.width, x - c.origin[0] + w), y1 = Math.min(c.canvas.height, y - c.origin[1] + h);
    if (x1 <= x0 || y1 <= y0) return null;
    const d = c.context.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    let sum = 0;
    for (let i = 0; i < d.length; i += 4) sum = (sum * 31 + d[i] * 3 + d[i + 1] * 5 + d[i + 2] * 7) % 1000000007;
    return sum;
  },
  // Whether the page follows a gauge, as the server last confirmed.
  followed(module) { return [...views.values()].some((c) => c.name === module); },
  // How many different colours a gauge's canvas shows (up to `enough`).
  colours(module, enough = 16) {
    const c = cards.get(module);
    if (!c || !c.canvas.width) return 0;
    const d = c.context.getImageData(0, 0, c.canvas.width, c.canvas.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length && seen.size < enough; i += 4 * 97) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  },
};

// ---- the channel ----

const link = { ws: null, open: false, nextId: 1, pending: new Map(), attempt: 0, retryAt: 0, timer: null,
               subscribed: null };

function setStatus(text, kind) {
  $('status').textContent = text;
  $('status').className = 'status' + (kind ? ' ' + kind : '');
}

function connect() {
  clearTimeout(link.timer);
  link.timer = null;
  setStatus(link.attempt ? `connecting again (try ${link.attempt + 1})…` : 'connecting…', 'waiting');
  const ws = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/api/live`);
  ws.binaryType = 'arraybuffer';
  link.ws = ws;
  ws.onmessage = (ev) => {
    if (link.ws !== ws) return;
    stats.messages++;
    if (typeof ev.data === 'string') {
      stats.bytes += ev.data.length;
      let m;
      try { m = JSON.parse(ev.data); } catch (e) { return; }
      onText(m);
    } else {
      stats.bytes += ev.data.byteLength;
      onPicture(ev.data);
    }
  };
  ws.onclose = (ev) => {
    if (link.ws !== ws) return;
    link.ws = null;
    link.open = false;
    link.subscribed = null;
    document.body.classList.add('offline');
    for (const p of link.pending.values()) p.reject(new Error('the connection to panelhost serve was lost'));
    link.pending.clear();
    // Back off: a quarter second, doubling to five seconds between tries.
    const wait = Math.min(5000, 250 * 2 ** Math.min(link.attempt, 5));
    link.attempt++;
    link.retryAt = Date.now() + wait;
    // A channel the server closed says why (too many pages open, a message it could not read).
    const why = ev.reason ? `panelhost serve closed the connection: ${ev.reason}` : 'no connection to panelhost serve';
    setStatus(`${why}; trying again in ${Math.ceil(wait / 1000)} s`, 'lost');
    link.timer = setTimeout(connect, wait);
  };
}

// An action over the channel; resolves with {status, body}.
function request(method, path, body) {
  return new Promise((resolve, reject) => {
    if (!link.open) { reject(new Error('not connected to panelhost serve')); return; }
    const id = link.nextId++;
    link.pending.set(id, { resolve, reject });
    const t = performance.now();
    stats.sent.push({ path, t });
    if (stats.sent.length > 200) stats.sent.splice(0, 100);
    if (window.livePanel.onSend) window.livePanel.onSend(path, t, body);
    link.ws.send(JSON.stringify({ type: 'request', id, method, path, body }));
  });
}

async function post(path, body) {
  const r = await request('POST', path, body);
  if (r.status >= 400) throw new Error((r.body && r.body.error) || `answered ${r.status}`);
  return r.body;
}

function onText(m) {
  switch (m.type) {
    case 'hello':
      link.open = true;
      link.attempt = 0;
      link.subscribed = null;
      document.body.classList.remove('offline');
      applyPanel(m.panel);
      applyWholeState(m.state);
      liveStatus();
      subscribe();
      break;
    case 'state': applyDelta(m); break;
    case 'panel': applyPanel(m.panel); subscribe(); break;
    case 'views':
      views.clear();
      for (const v of m.views) {
        const c = cards.get(v.window !== undefined ? windowKey(v.window) : v.module);
        if (c) views.set(v.id, c);
      }
      break;
    case 'reply': {
      const p = link.pending.get(m.id);
      if (p) { link.pending.delete(m.id); p.resolve({ status: m.status, body: m.body }); }
      break;
    }
    case 'error':
      // Before a hello (too many pages open, say) the status says why; after, the hover line.
      if (link.open) hoverText(`panelhost serve: ${m.error}`, true); else setStatus(m.error, 'lost');
      break;
  }
}

// A card counts as in view when it is within 120 pixels of the gauges area; measured here
// rather than kept from the intersection observer, whose news can come after a zoom or a
// fold has already moved the cards.
function inView(c) {
  const area = $('gauges').getBoundingClientRect();
  const box = c.card.getBoundingClientRect();
  const margin = 120;
  return box.bottom >= area.top - margin && box.top <= area.bottom + margin &&
         box.right >= area.left - margin && box.left <= area.right + margin;
}

// The views the page wants now: every unfolded gauge in view, none while the page is hidden.
// Sent only when that set or the options change, so a still page asks nothing.
let subscribeTimer = null;
function subscribe() {
  clearTimeout(subscribeTimer);
  subscribeTimer = null;
  if (!link.open) return;
  const wanted = [];
  if (!document.hidden)
    for (const c of cards.values()) {
      if (c.folded || !inView(c)) continue;
      wanted.push(c.window !== undefined ? { window: c.window, mouse: ui.mouse }
                                         : { module: c.name, hidden: ui.hidden, mouse: ui.mouse });
    }
  const key = JSON.stringify(wanted);
  if (key === link.subscribed) return;
  link.subscribed = key;
  link.ws.send(JSON.stringify({ type: 'subscribe', views: wanted }));
}
const subscribeSoon = () => { if (!subscribeTimer) subscribeTimer = setTimeout(subscribe, 60); };

// ---- pictures ----

async function inflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8ClampedArray(await new Response(stream).arrayBuffer());
}

// A picture message: the areas' pixels, one deflate stream for all, are inflated at once, and
// drawn in the order the messages came, per view, each after the one before it.
function onPicture(buffer) {
  const d = new DataView(buffer);
  if (d.byteLength < 26 || d.getUint8(0) !== 0x50) return;
  const pic = { flags: d.getUint8(1), view: d.getUint16(2, true), originX: d.getInt32(4, true),
                originY: d.getInt32(8, true), width: d.getUint32(12, true), height: d.getUint32(16, true),
                update: d.getUint32(20, true), areas: [] };
  const count = d.getUint16(24, true);
  let at = 26;
  for (let i = 0; i < count && at + 12 <= d.byteLength; ++i, at += 12)
    pic.areas.push({ x: d.getInt32(at, true), y: d.getInt32(at + 4, true), width: d.getUint16(at + 8, true),
                     height: d.getUint16(at + 10, true) });
  const card = views.get(pic.view);
  if (!card) return;
  stats.pictures++;
  // The areas' pixels one after the other: each area's share of the inflated bytes.
  const pixels = (count ? inflate(new Uint8Array(buffer, at)) : Promise.resolve(new Uint8ClampedArray(0))).then((all) => {
    let from = 0;
    return pic.areas.map((a) => {
      const size = a.width * a.height * 4;
      const px = all.subarray(from, from + size);
      from += size;
      return px;
    });
  });
  // A view let go while its areas were inflating is not drawn: the card follows it no more,
  // and taken up again it comes whole.
  card.queue = card.queue.then(() => pixels).then((list) => { if (views.get(pic.view) === card) card.draw(pic, list); })
    .catch((e) => { stats.badAreas++; console.warn('picture not drawn', e); });
}

// ---- gauge cards ----

class Card {
  constructor(m) {
    this.name = m.name;
    this.window = m.window;  // a window of the aircraft's panel; undefined for a gauge
    this.info = m;
    this.origin = [0, 0];
    this.queue = Promise.resolve();
    this.folded = !!ui.folded[m.name];
    this.canvas = el('canvas', { width: 0, height: 0 });
    this.context = this.canvas.getContext('2d');
    this.overlay = el('div', { className: 'overlay' });
    this.frame = el('div', { className: 'frame' }, this.canvas, this.overlay);
    this.title = el('span', { className: 'gauge' });
    this.build = el('span', { className: 'build' });
    this.size = el('span', { className: 'build' });
    this.zoom = el('select', { title: "this gauge's zoom" },
      el('option', { value: 'page', textContent: 'page zoom' }), el('option', { value: 'fit', textContent: 'fit width' }),
      ...zoomLevels.map((z) => el('option', { value: String(z), textContent: `${z * 100}%` })));
    this.zoom.value = ui.cardZoom[m.name] || 'page';
    this.fold = el('button', { className: 'fold', type: 'button', title: 'fold: stop following this gauge' });
    this.notice = el('div', { className: 'notice' });
    this.error = el('div', { className: 'error' });
    this.card = el('div', { className: 'card' },
      el('div', { className: 'card-head' }, this.fold, el('b', { textContent: m.name }), this.title, this.build,
         this.size, el('span', { className: 'spacer' }), this.zoom),
      this.error, this.notice, el('div', { className: 'stage' }, this.frame));
    this.card.dataset.module = m.name;
    this.fold.addEventListener('click', () => this.setFolded(!this.folded));
    this.zoom.addEventListener('change', () => {
      if (this.zoom.value === 'page') delete ui.cardZoom[this.name]; else ui.cardZoom[this.name] = this.zoom.value;
      rememberUi();
      this.layout();
    });
    if (this.window !== undefined) this.editor = new LayoutEditor(this);
    this.frame.addEventListener('click', (ev) => { if (!this.editor || !this.editor.on) this.click(ev); });
    this.frame.addEventListener('mousemove', (ev) => this.hover(ev));
    this.frame.addEventListener('mouseleave', () => hoverText(''));
    this.setFolded(this.folded, true);
    this.describe(m);
  }

  setFolded(folded, quiet) {
    this.folded = folded;
    this.card.classList.toggle('folded', folded);
    this.fold.textContent = folded ? '▸' : '▾';
    if (quiet) return;
    if (folded) ui.folded[this.name] = true; else delete ui.folded[this.name];
    rememberUi();
    subscribeSoon();
  }

  // The module as the description has it: name, build, error, rectangles.
  describe(m) {
    const before = this.info;
    this.info = m;
    this.title.textContent = m.gauge;
    this.title.title = m.gauge;
    this.build.textContent = m.window !== undefined ? '' : `build ${m.generation}`;
    this.card.dataset.generation = m.generation;
    const failed = buildFailure(m);
    this.error.textContent = [m.error, failed].filter(Boolean).join('\n');
    if (failed) this.notice.textContent = '';
    if (before !== m && before.generation !== m.generation) {
      this.notice.textContent = `rebuilt module loaded: build ${m.generation} at ${new Date().toLocaleTimeString()}`;
      this.card.classList.remove('flash');
      void this.card.offsetWidth;  // restarts the flash
      this.card.classList.add('flash');
    }
    this.placeRects();
    if (this.editor) this.editor.describe();
  }

  // The rectangles over the picture, placed in fractions of it so zooming moves them along.
  placeRects() {
    const w = this.canvas.width, h = this.canvas.height;
    this.overlay.replaceChildren();
    if (!w || !h) return;
    for (const r of this.info.rects || []) {
      const d = el('div', { className: 'rect' });
      d.style.left = `${(r.x - this.origin[0]) / w * 100}%`;
      d.style.top = `${(r.y - this.origin[1]) / h * 100}%`;
      d.style.width = `${r.width / w * 100}%`;
      d.style.height = `${r.height / h * 100}%`;
      d.style.cursor = cursors[r.cursor] || 'crosshair';
      d.rect = r;
      this.overlay.append(d);
    }
  }

  scale() {
    const mode = this.zoom.value === 'page' ? ui.zoom : this.zoom.value;
    if (mode !== 'fit') return Number(mode) || 1;
    // Fit: as wide as the gauges' area allows, never above the picture's own size.
    const room = $('gauges').clientWidth - 16 - 16;
    return this.canvas.width ? Math.min(1, room / this.canvas.width) : 1;
  }

  layout() {
    const s = this.scale();
    this.frame.style.width = `${this.canvas.width * s}px`;
    this.frame.style.height = `${this.canvas.height * s}px`;
    this.frame.classList.toggle('sharp', s >= 1);
    this.size.textContent = this.canvas.width ? `${this.canvas.width}×${this.canvas.height} · ${Math.round(s * 100)}%` : '';
    subscribeSoon();  // a new size can bring cards into view or push them out
  }

  draw(pic, pixels) {
    this.card.classList.toggle('nopicture', (pic.flags & 2) !== 0);
    if (pic.flags & 2) return;
    if ((pic.flags & 1) || pic.width !== this.canvas.width || pic.height !== this.canvas.height ||
        pic.originX !== this.origin[0] || pic.originY !== this.origin[1]) {
      // A whole picture: new geometry, the canvas starts again.
      this.canvas.width = pic.width;
      this.canvas.height = pic.height;
      this.origin = [pic.originX, pic.originY];
      this.canvas.dataset.originX = pic.originX;
      this.canvas.dataset.originY = pic.originY;
      this.canvas.dataset.generation = this.info.generation;
      this.layout();
      this.placeRects();
      if (this.editor) this.editor.describe();
    }
    pic.areas.forEach((a, i) => {
      const px = pixels[i];
      if (px.length !== a.width * a.height * 4 || !a.width || !a.height) { stats.badAreas++; return; }
      this.context.putImageData(new ImageData(px, a.width, a.height), a.x - this.origin[0], a.y - this.origin[1]);
    });
    this.canvas.dataset.update = pic.update;
    stats.draws[this.name] = (stats.draws[this.name] || 0) + 1;
    if (window.livePanel.onDraw) window.livePanel.onDraw(this.name, performance.now(), pic);
  }

  // The gauge point under the mouse: the canvas' first pixel shows gauge point origin.
  point(ev) {
    const box = this.canvas.getBoundingClientRect();
    return [this.origin[0] + Math.floor((ev.clientX - box.left) * this.canvas.width / box.width),
            this.origin[1] + Math.floor((ev.clientY - box.top) * this.canvas.height / box.height)];
  }

  hover(ev) {
    const [x, y] = this.point(ev);
    const target = ev.target.closest && ev.target.closest('.rect');
    hoverText(`${this.name} ${x},${y}` + (target ? ` · ${describeRect(target.rect)}` : ''));
  }

  async click(ev) {
    if (!this.canvas.width) return;
    const [x, y] = this.point(ev);
    try {
      const r = await post('/api/click', this.window !== undefined ? { window: this.window, x, y }
                                                                     : { module: this.name, x, y });
      const sent = r.events.filter((e) => e.kind !== 'sound').map((e) => `${e.kind} ${e.number} (${e.hex})${e.name ? ' ' + e.name : ''}`);
      hoverText(`clicked ${this.name} ${x},${y}: ` + (r.rect ? `rect ${r.rect}` : 'no rectangle') +
                (sent.length ? ` → ${sent.join(', ')}` : ''));
    } catch (e) {
      hoverText(`click ${this.name} ${x},${y}: ${e.message}`, true);
    }
  }
}

// ---- editing a window's layout ----

// How near (screen pixels) a dragged edge comes to another gauge's edge or centre, or the
// window's, before it snaps to it.
const snapDistance = 6;

// A window card's edit mode: gauges picked by their areas, dragged (snapping to the other
// gauges' edges and centres, guide lines shown; Alt drags freely) or moved by the arrow keys,
// resized by the corner (the aspect kept; Shift frees it), typed exactly, added from the list
// of gauges the host can run or as any FILE!NAME, removed; every change is a `panel` step sent
// as POST /api/edit, and the window the server draws again is the one shown. Undo and redo are
// the panel's own, shared by every card and page. Only the dragged gauge's picture follows the
// pointer here, until the release sends the edit.
class LayoutEditor {
  constructor(card) {
    this.card = card;
    this.on = false;
    this.selected = null;  // the gaugeNN number
    this.toSelect = null;  // a gauge just added, selected once the window lists it
    this.toggle = el('button', { type: 'button', className: 'edit-toggle', textContent: 'edit layout',
                                 title: 'pick, drag and type the gauges\' places; save writes panel.cfg' });
    this.layer = el('div', { className: 'edit-layer' });
    this.ghost = el('canvas', { className: 'ghost' });
    this.guides = [];
    this.fields = {};
    const field = (name) => (this.fields[name] = el('input', { type: 'number', step: '1', size: 5, title: name,
                                                                className: 'edit-field', name }));
    const button = (text, className, title) => el('button', { type: 'button', textContent: text, className, title });
    this.save = button('save', 'edit-save', 'write the edits over panel.cfg, keeping the file as it was as panel.cfg.bak');
    this.undoButton = button('undo', 'edit-undo', 'take back the latest edit of the panel file (Ctrl+Z)');
    this.redoButton = button('redo', 'edit-redo', 'make the edit taken back again (Ctrl+Y)');
    this.removeButton = button('remove', 'edit-remove', 'remove the selected gauge\'s line (Delete)');
    this.state = el('span', { className: 'edit-state' });
    this.message = el('div', { className: 'edit-message' });
    this.typedName = el('input', { type: 'text', className: 'edit-typed', placeholder: 'FILE!NAME', size: 18,
                                   title: 'any gauge, as a gauge line names it; one the host cannot run is a placeholder' });
    this.list = el('div', { className: 'catalogue' });
    this.adding = el('details', { className: 'edit-add' }, el('summary', { textContent: 'add gauge' }),
      el('div', { className: 'catalogue-box' }, this.list,
         el('div', { className: 'catalogue-typed' }, this.typedName, button('add as typed', 'edit-add-typed', 'add a line naming this gauge'))));
    this.bar = el('div', { className: 'edit-bar' },
      el('label', { textContent: 'X ' }, field('x')), el('label', { textContent: 'Y ' }, field('y')),
      el('label', { textContent: 'W ' }, field('width')), el('label', { textContent: 'H ' }, field('height')),
      this.removeButton, this.undoButton, this.redoButton, this.save, this.state, this.adding, this.message);
    card.card.querySelector('.card-head .spacer').after(this.toggle);
    card.error.before(this.bar);
    card.frame.append(this.layer);
    this.toggle.addEventListener('click', () => this.setOn(!this.on));
    this.save.addEventListener('click', () => this.send({ edit: 'save' }));
    this.undoButton.addEventListener('click', () => this.send({ edit: 'undo' }));
    this.redoButton.addEventListener('click', () => this.send({ edit: 'redo' }));
    this.removeButton.addEventListener('click', () => this.remove());
    this.adding.addEventListener('toggle', () => { if (this.adding.open) this.showList(); });
    this.bar.querySelector('.edit-add-typed').addEventListener('click', () => {
      if (this.typedName.value.trim()) this.add(this.typedName.value.trim());
    });
    this.typedName.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' && this.typedName.value.trim()) this.add(this.typedName.value.trim());
    });
    for (const name of ['x', 'y', 'width', 'height'])
      this.fields[name].addEventListener('change', () => this.typed(name));
    this.layer.addEventListener('pointerdown', (ev) => this.press(ev));
    this.setOn(false);
  }

  setOn(on) {
    this.on = on;
    this.card.card.classList.toggle('editing', on);
    this.toggle.classList.toggle('on', on);
    if (!on) this.select(null);
    this.describe();
  }

  // The window's gauges with their lines, as the latest description has them.
  gauges() {
    const w = this.card.info.layout;
    if (!w) return [];
    return w.gauges.map((g) => ({ ...g, place: w.lines.find((l) => l.number === g.number) }));
  }

  gauge(number) { return this.gauges().find((g) => g.number === number); }

  describe() {
    const edits = (panel && panel.edits) || {};
    this.toggle.hidden = !edits.editable;
    this.save.disabled = !edits.edited;
    this.undoButton.disabled = !edits.undo;
    this.redoButton.disabled = !edits.redo;
    this.state.textContent = edits.edited ? `${edits.changedLines} unsaved line${edits.changedLines === 1 ? '' : 's'}`
                                          : 'saved';
    this.card.card.dataset.unsaved = edits.edited ? '1' : '0';
    this.layer.replaceChildren();
    if (!this.on) return;
    const w = this.card.canvas.width, h = this.card.canvas.height;
    if (!w || !h) return;
    if (this.toSelect !== null && this.gauge(this.toSelect)) [this.selected, this.toSelect] = [this.toSelect, null];
    if (this.selected !== null && !this.gauge(this.selected)) this.selected = null;
    for (const g of this.gauges()) {
      const box = el('div', { className: 'edit-gauge' + (g.number === this.selected ? ' selected' : '') +
                                         (g.placeholder ? ' placeholder' : '') });
      box.dataset.gauge = g.number;
      box.style.left = `${g.area.x / w * 100}%`;
      box.style.top = `${g.area.y / h * 100}%`;
      box.style.width = `${g.area.width / w * 100}%`;
      box.style.height = `${g.area.height / h * 100}%`;
      if (g.number === this.selected) box.append(el('div', { className: 'edit-handle', title: 'drag to resize; Shift frees the aspect' }));
      this.layer.append(box);
    }
    const g = this.selected !== null && this.gauge(this.selected);
    for (const name of ['x', 'y', 'width', 'height']) {
      const f = this.fields[name];
      f.disabled = !g;
      if (document.activeElement !== f) f.value = g && g.place && (g.place[name] || name === 'x' || name === 'y') ? g.place[name] : '';
    }
    this.removeButton.disabled = !g;
  }

  select(number) {
    this.selected = number;
    this.describe();
  }

  // The gauge under a window point: the last listed whose area holds it, as clicks find it.
  at(x, y) {
    const list = this.gauges();
    for (let i = list.length - 1; i >= 0; --i) {
      const a = list[i].area;
      if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height) return list[i];
    }
    return null;
  }

  // Window design units per screen pixel: the window's picture is one pixel a unit.
  unitsPerPixel() {
    const box = this.card.canvas.getBoundingClientRect();
    return [this.card.canvas.width / box.width, this.card.canvas.height / box.height];
  }

  // Where a dragged gauge's edges (`edges(delta)` gives its left, centre and right, or top,
  // middle and bottom, moved by delta) come within the snap distance of a line of the others
  // or of the window: the delta that lays the nearest pair on one another, and that line.
  snap(delta, edges, lines, unitsPerPixel) {
    let best = null;
    for (const edge of edges(delta))
      for (const line of lines) {
        const d = line - edge;
        if (Math.abs(d) <= snapDistance * unitsPerPixel && (!best || Math.abs(d) < Math.abs(best.d))) best = { d, line };
      }
    return best ? { delta: delta + best.d, line: best.line } : { delta, line: null };
  }

  // The lines gauges snap to: every other gauge's edges and centre, and the window's.
  snapLines(except) {
    const xs = [0, this.card.canvas.width / 2, this.card.canvas.width];
    const ys = [0, this.card.canvas.height / 2, this.card.canvas.height];
    for (const g of this.gauges()) {
      if (g.number === except) continue;
      const a = g.area;
      xs.push(a.x, a.x + a.width / 2, a.x + a.width);
      ys.push(a.y, a.y + a.height / 2, a.y + a.height);
    }
    return [xs, ys];
  }

  // The guide lines of a snap, across the whole window.
  showGuides(x, y) {
    for (const g of this.guides) g.remove();
    this.guides = [];
    const w = this.card.canvas.width, h = this.card.canvas.height;
    if (x !== null) this.guides.push(el('div', { className: 'edit-guide vertical', style: `left: ${x / w * 100}%` }));
    if (y !== null) this.guides.push(el('div', { className: 'edit-guide horizontal', style: `top: ${y / h * 100}%` }));
    this.layer.append(...this.guides);
  }

  press(ev) {
    const box = this.card.canvas.getBoundingClientRect();
    const [ux, uy] = this.unitsPerPixel();
    const g = this.at((ev.clientX - box.left) * ux, (ev.clientY - box.top) * uy);
    // The selected gauge's corner handle resizes it; anywhere else on a gauge moves it.
    const resizing = ev.target.classList.contains('edit-handle') && this.selected !== null;
    if (resizing) return this.resize(ev, this.gauge(this.selected));
    this.select(g ? g.number : null);
    if (!g || !g.place) return;
    // The gauge's picture, cut from the window's, follows the pointer.
    const a = g.area, w = this.card.canvas.width, h = this.card.canvas.height;
    const [xs, ys] = this.snapLines(g.number);
    let moved = [0, 0];
    this.track(ev, g, (dx, dy, e) => {
      let mx = Math.round(dx * ux), my = Math.round(dy * uy), guideX = null, guideY = null;
      if (!e.altKey) {
        const sx = this.snap(mx, (d) => [a.x + d, a.x + d + a.width / 2, a.x + d + a.width], xs, ux);
        const sy = this.snap(my, (d) => [a.y + d, a.y + d + a.height / 2, a.y + d + a.height], ys, uy);
        [mx, my, guideX, guideY] = [Math.round(sx.delta), Math.round(sy.delta), sx.line, sy.line];
      }
      moved = [mx, my];
      this.showGuides(guideX, guideY);
      this.ghost.style.left = `${(a.x + moved[0]) / w * 100}%`;
      this.ghost.style.top = `${(a.y + moved[1]) / h * 100}%`;
    }, () => {
      if (moved[0] || moved[1]) this.move(g.number, g.place.x + moved[0], g.place.y + moved[1]);
    });
  }

  // Dragging the corner: the gauge's picture stretched to the new size follows the pointer,
  // its right and bottom edges snapping as a drag's do. The aspect is kept (the height follows
  // the width) unless Shift is held. The release sends `panel size` in whole design units: the
  // width alone where the line gives no height and the aspect is kept, else both.
  resize(ev, g) {
    if (!g || !g.place) return;
    const [ux, uy] = this.unitsPerPixel();
    const a = g.area, w = this.card.canvas.width, h = this.card.canvas.height;
    const [xs, ys] = this.snapLines(g.number);
    const was = [Math.round(g.size.width), Math.round(g.size.height)];
    // Design units of the line per unit of the drawn area.
    const kx = g.size.width / a.width, ky = g.size.height / a.height;
    let size = was, free = false;
    this.track(ev, g, (dx, dy, e) => {
      free = e.shiftKey;
      let right = a.x + a.width + dx * ux, bottom = a.y + a.height + dy * uy, guideX = null, guideY = null;
      if (!e.altKey) {
        const sx = this.snap(right, (v) => [v], xs, ux);
        [right, guideX] = [sx.delta, sx.line];
        if (free) {
          const sy = this.snap(bottom, (v) => [v], ys, uy);
          [bottom, guideY] = [sy.delta, sy.line];
        }
      }
      const width = Math.max(1, Math.round((right - a.x) * kx));
      const height = free ? Math.max(1, Math.round((bottom - a.y) * ky)) : Math.max(1, Math.round(width * was[1] / was[0]));
      size = [width, height];
      this.showGuides(guideX, guideY);
      this.ghost.style.width = `${a.width * size[0] / g.size.width / w * 100}%`;
      this.ghost.style.height = `${a.height * size[1] / g.size.height / h * 100}%`;
    }, () => {
      if (size[0] === was[0] && size[1] === was[1]) return;
      this.size(g.number, size[0], free || g.place.height ? size[1] : undefined);
    });
  }

  // One drag from the pointer press `ev`: the gauge's picture, cut from the window's, is laid
  // over it at its place and size; `follow(dx, dy, event)` is told how far the pointer moved
  // (screen pixels) at each move and at the release, and `done()` is called when the pointer
  // is let go (not when the drag is cancelled).
  track(ev, g, follow, done) {
    ev.preventDefault();
    this.layer.setPointerCapture(ev.pointerId);
    const a = g.area, w = this.card.canvas.width, h = this.card.canvas.height;
    this.ghost.width = Math.max(1, Math.round(a.width));
    this.ghost.height = Math.max(1, Math.round(a.height));
    this.ghost.getContext('2d').drawImage(this.card.canvas, a.x, a.y, a.width, a.height, 0, 0, a.width, a.height);
    Object.assign(this.ghost.style, { left: `${a.x / w * 100}%`, top: `${a.y / h * 100}%`,
                                      width: `${a.width / w * 100}%`, height: `${a.height / h * 100}%` });
    const start = [ev.clientX, ev.clientY];
    const moving = (e) => {
      follow(e.clientX - start[0], e.clientY - start[1], e);
      if (!this.ghost.isConnected) this.layer.append(this.ghost);
    };
    const release = (e) => {
      this.layer.removeEventListener('pointermove', moving);
      this.layer.removeEventListener('pointerup', release);
      this.layer.removeEventListener('pointercancel', release);
      moving(e);
      this.ghost.remove();
      this.showGuides(null, null);
      if (e.type === 'pointerup') done();
    };
    this.layer.addEventListener('pointermove', moving);
    this.layer.addEventListener('pointerup', release);
    this.layer.addEventListener('pointercancel', release);
  }

  // The line as sent is the line from now on here, so a key pressed again before the server's
  // next description moves on from it rather than from where the gauge was.
  move(number, x, y) {
    const g = this.gauge(number);
    const body = { edit: 'move', window: this.card.window, gauge: number, x, y };
    if (g && g.place) Object.assign(g.place, { x, y });
    this.describe();
    return this.send(body);
  }

  size(number, width, height) {
    const body = { edit: 'size', window: this.card.window, gauge: number, width };
    if (height !== undefined) body.height = height;
    return this.send(body);
  }

  remove() {
    if (this.selected === null) return;
    const number = this.selected;
    this.selected = null;
    this.send({ edit: 'remove', window: this.card.window, gauge: number });
  }

  // The list of gauges to add, read afresh each time it opens: a gauge's picture, module,
  // name and default size; a click adds it to this window.
  async showList() {
    this.list.replaceChildren(el('span', { textContent: 'reading the gauges…' }));
    const r = await request('GET', '/api/catalogue').catch((e) => ({ status: 0, body: { error: e.message } }));
    if (r.status >= 400 || !r.body || !Array.isArray(r.body.gauges)) {
      this.list.replaceChildren(el('span', { className: 'error', textContent: (r.body && r.body.error) || 'no list' }));
      return;
    }
    const usable = r.body.gauges.filter((g) => !g.why), others = r.body.gauges.filter((g) => g.why);
    const entries = usable.map((g) => {
      const entry = el('button', { type: 'button', className: 'catalogue-entry', title: `${g.module}!${g.gauge}\n${g.file}` },
        el('img', { src: g.picture, alt: '' }), el('b', { textContent: g.module }),
        el('span', { textContent: `${g.width}×${g.height}${g.running ? ' · running' : ''}` }));
      entry.dataset.module = g.module;
      entry.addEventListener('click', () => this.add(`${g.module}!${g.gauge}`, g));
      return entry;
    });
    if (!usable.length) entries.push(el('span', { textContent: 'no gauge the host can run was found' }));
    if (others.length)
      entries.push(el('span', { className: 'catalogue-others', textContent: `${others.length} other file${others.length === 1 ? '' : 's'} not added`,
                                title: others.map((g) => g.why).join('\n') }));
    this.list.replaceChildren(...entries);
  }

  // A new line for `label` in the middle of the window (its default size known from the list,
  // else the placeholder's), selected once the window shows it.
  async add(label, known) {
    const w = this.card.canvas.width || 0, h = this.card.canvas.height || 0;
    const width = known ? known.width : 100, height = known ? known.height : 100;
    const body = { edit: 'add', window: this.card.window, module: label,
                   x: Math.max(0, Math.round((w - width) / 2)), y: Math.max(0, Math.round((h - height) / 2)) };
    const r = await this.send(body);
    if (r && r.body && r.body.added) {
      this.toSelect = r.body.added.gauge;
      this.adding.open = false;
      this.typedName.value = '';
      this.describe();
    }
  }

  // The arrow keys move the selected gauge by one design unit, ten with Shift; Delete removes it.
  key(ev) {
    if (!this.on || this.selected === null) return false;
    const g = this.gauge(this.selected);
    if (!g || !g.place) return false;
    if (ev.key === 'Delete') { this.remove(); return true; }
    const step = ev.shiftKey ? 10 : 1;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[ev.key];
    if (!d) return false;
    this.move(g.number, g.place.x + d[0], g.place.y + d[1]);
    return true;
  }

  // Ctrl+Z takes the latest edit back, Ctrl+Y or Ctrl+Shift+Z makes it again.
  historyKey(ev) {
    if (!this.on) return false;
    const k = ev.key.toLowerCase();
    if (k === 'z' && !ev.shiftKey) this.send({ edit: 'undo' });
    else if (k === 'y' || (k === 'z' && ev.shiftKey)) this.send({ edit: 'redo' });
    else return false;
    return true;
  }

  typed(name) {
    const g = this.selected !== null && this.gauge(this.selected);
    if (!g) return;
    const value = (f) => Math.round(Number(this.fields[f].value));
    if (name === 'x' || name === 'y') {
      this.move(g.number, value('x'), value('y'));
    } else {
      this.size(g.number, value('width'), this.fields.height.value !== '' ? value('height') : undefined);
    }
  }

  // An edit sent; the windows come back with the panel's next description. A save refused
  // because the file changed on disk offers to read it again or to write over it.
  async send(body) {
    this.message.replaceChildren();
    this.message.classList.remove('error');
    const r = await request('POST', '/api/edit', body).catch((e) => ({ status: 0, body: { error: e.message } }));
    if (r.status < 400) {
      if (body.edit === 'save') this.message.textContent = 'saved; the file as it was is kept beside it as .bak';
      return r;
    }
    this.message.classList.add('error');
    this.message.append((r.body && r.body.error) || `answered ${r.status}`);
    if (r.status === 409) {
      const reload = el('button', { type: 'button', textContent: 'reload from disk', className: 'edit-reload' });
      const overwrite = el('button', { type: 'button', textContent: 'overwrite', className: 'edit-overwrite' });
      reload.addEventListener('click', () => this.send({ edit: 'revert' }));
      overwrite.addEventListener('click', () => this.send({ edit: 'save', force: true }));
      this.message.append(' ', reload, ' ', overwrite);
    }
    return r;
  }
}

// Leaving the page with edits not saved asks first.
window.addEventListener('beforeunload', (ev) => {
  if (panel && panel.edits && panel.edits.edited) {
    ev.preventDefault();
    ev.returnValue = '';
  }
});

function describeRect(r) {
  const c = cursorMeaning[r.cursor] ? `${r.cursor} ${cursorMeaning[r.cursor]}` : `${r.cursor}${r.cursorName ? ' ' + r.cursorName : ''}`;
  return `rect ${r.number} at ${r.x},${r.y} ${r.width}×${r.height} · cursor ${c} · ${r.action}`;
}

function hoverText(text, error) {
  const h = $('hover');
  h.classList.toggle('error', !!error);
  if (text) { h.textContent = text; return; }
  // With nothing to say, the line lists the keys.
  const parts = ['point at a gauge for its coordinates and rectangles · keys:'];
  keys.forEach(([key, what], i) => parts.push(i ? ' · ' : ' ', el('kbd', { textContent: key }), ` ${what}`));
  h.replaceChildren(el('span', { className: 'keys' }, ...parts));
}

const observer = new IntersectionObserver(() => subscribeSoon(), { root: $('gauges'), rootMargin: '120px' });
$('gauges').addEventListener('scroll', subscribeSoon, { passive: true });

new ResizeObserver(() => { for (const c of cards.values()) c.layout(); }).observe($('gauges'));

// ---- the description: cards, rectangles, variable rows ----

const windowKey = (n) => `window ${n}`;

// A window of the aircraft's panel as a card's description: its gauges' mouse rectangles in
// the window's design units, which its picture shows one to a pixel.
function windowInfo(w) {
  const rects = [];
  for (const g of w.gauges)
    for (const r of g.rects)
      rects.push({ number: r.number, cursor: r.cursor, cursorName: '', x: r.rect.x, y: r.rect.y, width: r.rect.width,
                   height: r.rect.height, action: `${g.module} rect ${r.number}` });
  const place = ['top left', 'top centre', 'top right', 'middle left', 'centre', 'middle right', 'bottom left',
                 'bottom centre', 'bottom right'][w.position] || '';
  // Gauges the host cannot run are drawn as placeholders; the card says how many.
  const placeholders = w.gauges.filter((g) => g.placeholder).length;
  return { name: windowKey(w.number), window: w.number, generation: 0, error: w.error || '', rects,
           gauge: `${w.title || w.section || 'untitled'}${w.ident ? ' · ' + w.ident : ''} · ${place}` +
                  `${w.visible ? '' : ' · hidden at start'}${w.opens === false ? ' · not opened by the simulator' : ''}` +
                  `${placeholders ? ` · ${placeholders} not loaded (placeholders)` : ''}`,
           position: w.position, visible: w.visible, layout: w };
}

// What the latest build the rebuild loop told of says about this card's module: the
// compiler's first error lines while it fails (for every card when the loop could not tell
// which module failed), nothing once a build succeeded.
function buildFailure(m) {
  const b = panel && panel.build;
  if (!b || !b.failed || m.window !== undefined) return '';
  if (b.modules.length && !b.modules.includes(m.name)) return '';
  return `the latest build failed; build ${m.generation} keeps running:\n${b.log}`;
}

// The status bar: live, unless the latest build failed or a module was refused.
function liveStatus() {
  if (!link.open || !panel) return;
  const b = panel.build;
  const refused = panel.modules.filter((m) => m.error).map((m) => m.name);
  if (b && b.failed) {
    const first = (b.log.split('\n').find((l) => l.trim()) || '').slice(0, 160);
    setStatus(`build failed${b.modules.length ? ' (' + b.modules.join(', ') + ')' : ''}: ${first}`, 'lost');
  } else if (refused.length) {
    setStatus(`not loaded: ${refused.join(', ')} (see the card); the previous build keeps running`, 'lost');
  } else {
    setStatus(`live · ${panel.rate} updates/s${panel.watch ? ' · watching files' : ''}`);
  }
}

function applyPanel(p) {
  panel = p;
  const infos = [...(p.windows || []).map(windowInfo), ...p.modules];
  const names = new Set(infos.map((m) => m.name));
  for (const [name, c] of cards)
    if (!names.has(name)) { observer.unobserve(c.card); c.card.remove(); cards.delete(name); }
  for (const m of infos) {
    let c = cards.get(m.name);
    if (!c) {
      c = new Card(m);
      cards.set(m.name, c);
      // Windows first, in the order of their places on the screen (top rows first), then
      // the gauges one by one.
      if (m.window !== undefined) {
        c.card.classList.add('window');
        c.card.style.order = String(m.position);
        if (!m.visible && ui.folded[m.name] === undefined) c.setFolded(true, true);
      } else {
        c.card.style.order = '10';
      }
      $('gauges').append(c.card);
      observer.observe(c.card);
    } else {
      c.describe(m);
    }
  }
  buildVariables(p.variables);
  showPanelWarnings(p);
  liveStatus();
}

// The served panel file's warnings, each with its line, as `panelhost lint` lists them.
function showPanelWarnings(p) {
  const list = p.panelWarnings || [];
  $('panel-box').hidden = !p.panelFile;
  $('panel-count').textContent = p.panelFile ? `· ${list.length} warning${list.length === 1 ? '' : 's'}` : '';
  $('panel-warnings').textContent = list.length ? list.join('\n') : `${p.panelFile}: nothing to say`;
}

function readersText(v) {
  return (v.readers || []).map((r) => r.readVariable ? `${r.module} (reads it itself)` :
                                                       `${r.module} element${r.elements.length > 1 ? 's' : ''} ${r.elements.join(', ')}`).join('; ');
}

function buildVariables(list) {
  const seen = new Set();
  let before = null;
  for (const v of list) {
    seen.add(v.token);
    let row = rows.get(v.token);
    if (!row) {
      row = makeRow(v);
      rows.set(v.token, row);
    }
    row.info = v;
    row.name.title = `${v.name}${v.unit ? ' (' + v.unit + ')' : ''}, token ${v.token}, ${v.form}: read by ${readersText(v)}`;
    // Rows stay in the description's order.
    if (before ? before.div.nextSibling !== row.div : $('variables').firstChild !== row.div)
      before ? before.div.after(row.div) : $('variables').prepend(row.div);
    before = row;
    if (state.values[v.token] !== undefined) showValue(row);
  }
  for (const [token, row] of rows) if (!seen.has(token)) { row.div.remove(); rows.delete(token); }
  filterVariables();
}

// One row: name, unit and token; the value in the shown unit, typed and sent with Enter; a slider
// over the variable's range; for doubles a sweep.
function makeRow(v) {
  const row = { info: v, editing: false, dragging: false, sweeping: false, busy: false, next: undefined };
  row.name = el('span', { className: 'name', textContent: v.name });
  row.value = el('input', { className: 'value', type: 'text', spellcheck: false, autocomplete: 'off' });
  row.help = 'type a value and press Enter' + (v.form === 'integer' ? ' (a whole number, or 0x… in hex)' :
                                               ' (in ' + (v.unit || 'the shown unit') + '; nan, inf, -inf too)');
  row.value.title = row.help;
  const line1 = el('div', { className: 'line' }, row.name, v.unit ? el('span', { className: 'unit', textContent: v.unit }) : null,
                   el('span', { className: 'token', textContent: `#${v.token}` }), row.value);
  row.div = el('div', { className: 'var' }, line1);
  row.div.dataset.token = v.token;
  row.search = `${v.name} ${v.unit} #${v.token} ${v.token}`.toLowerCase();

  row.value.addEventListener('input', () => { row.editing = true; row.value.classList.add('editing'); });
  row.value.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      sendTyped(row);
    } else if (ev.key === 'Escape') {
      row.value.blur();
    }
  });
  // Leaving the field sends nothing: what was typed and not sent goes back to the value.
  row.value.addEventListener('blur', () => { stopEditing(row); showValue(row); });

  const hasRange = typeof v.low === 'number' && typeof v.high === 'number' && v.high > v.low;
  const line2 = [];
  if (hasRange && !(v.form === 'integer' && v.notation === 'hexadecimal')) {
    row.slider = el('input', { type: 'range', min: v.low, max: v.high, step: v.form === 'integer' ? 1 : 'any',
                               title: `${plain(v.low)} to ${plain(v.high)} ${v.unit}` });
    row.slider.addEventListener('pointerdown', () => { row.dragging = true; });
    const release = () => { row.dragging = false; };
    row.slider.addEventListener('pointerup', release);
    row.slider.addEventListener('pointercancel', release);
    row.slider.addEventListener('change', release);
    row.slider.addEventListener('input', () => {
      const shown = Number(row.slider.value);
      sendValue(row, v.form === 'integer' ? Math.round(shown) : deliveredOf(v, shown));
    });
    line2.push(row.slider);
  }
  if (v.form === 'double' && hasRange) {
    row.from = el('input', { type: 'number', className: 'from', value: v.low, step: 'any', title: 'sweep from' });
    row.to = el('input', { type: 'number', className: 'to', value: v.high, step: 'any', title: 'sweep to' });
    row.seconds = el('input', { type: 'number', className: 'seconds', value: 10, min: 0.1, step: 'any',
                                title: 'seconds from one end to the other and back' });
    row.sweep = el('button', { type: 'button', className: 'sweep-button', textContent: 'sweep' });
    row.sweep.addEventListener('click', () => toggleSweep(row));
    line2.push(el('span', { className: 'sweep' }, row.from, '→', row.to, row.seconds, 's', row.sweep));
  }
  if (line2.length) row.div.append(el('div', { className: 'line' }, ...line2));
  return row;
}

function stopEditing(row) {
  row.editing = false;
  row.value.classList.remove('editing', 'bad');
}

// Enter sends what was typed, once: doubles in the shown unit are turned into delivered values;
// integers and the texts nan, inf and -inf go as typed, for the server to read as a scenario does.
function sendTyped(row) {
  const v = row.info;
  const text = row.value.value.trim();
  let value;
  if (v.form === 'integer' || /^(nan|inf|-inf)$/.test(text)) {
    value = text;
  } else {
    const shown = text === '' ? NaN : Number(text);
    if (!Number.isFinite(shown)) {
      row.value.classList.add('bad');
      hoverText(`${v.name}: '${text}' is not a number`, true);
      return;
    }
    value = deliveredOf(v, shown);
  }
  stopEditing(row);
  sendValue(row, value);
}

// At most one request in flight per variable; a value given meanwhile waits, and only the latest
// waiting one is sent after it, so the last value given always wins and values go in order.
function sendValue(row, value) {
  if (row.busy) { row.next = value; return; }
  row.busy = true;
  post('/api/variable', { token: row.info.token, value })
    .then(() => row.value.classList.remove('bad'),
          (e) => { row.value.classList.add('bad'); hoverText(`${row.info.name} (#${row.info.token}): ${e.message}`, true); })
    .finally(() => {
      row.busy = false;
      if (row.next !== undefined) {
        const next = row.next;
        row.next = undefined;
        sendValue(row, next);
      }
    });
}

async function toggleSweep(row) {
  const v = row.info;
  try {
    if (row.sweeping) {
      await post('/api/sweep', { token: v.token, stop: true });
    } else {
      const from = Number(row.from.value), to = Number(row.to.value), seconds = Number(row.seconds.value);
      await post('/api/sweep', { token: v.token, from: deliveredOf(v, from), to: deliveredOf(v, to), seconds });
    }
  } catch (e) {
    hoverText(`sweep ${v.name} (#${v.token}): ${e.message}`, true);
  }
}

function showValue(row) {
  const value = state.values[row.info.token];
  if (value === undefined) return;
  const text = shownText(row.info, value);
  if (!row.editing && row.value.value !== text) row.value.value = text;
  // Where the scale is not one to one, the delivered value is in the tooltip.
  if (row.info.form === 'double' && typeof value === 'number' && shownOf(row.info, value) !== value)
    row.value.title = `delivered ${plain(value)} · ${row.help}`;
  if (row.slider && !row.dragging && typeof value === 'number') {
    const shown = row.info.form === 'integer' ? value : shownOf(row.info, value);
    if (Number(row.slider.value) !== shown) row.slider.value = shown;
  }
}

function showSweeps() {
  const running = new Map(state.sweeps.map((s) => [s.token, s]));
  for (const [token, row] of rows) {
    const s = running.get(token);
    row.sweeping = !!s;
    row.div.classList.toggle('sweeping', row.sweeping);
    if (!row.sweep) continue;
    row.sweep.textContent = s ? 'stop' : 'sweep';
    if (s) {
      for (const [input, value] of [[row.from, shownOf(row.info, s.from)], [row.to, shownOf(row.info, s.to)],
                                    [row.seconds, s.seconds]])
        if (document.activeElement !== input) input.value = plain(value);
    }
  }
}

function filterVariables() {
  const words = $('search').value.toLowerCase().split(/\s+/).filter(Boolean);
  let shown = 0;
  for (const row of rows.values()) {
    const match = words.every((w) => row.search.includes(w));
    row.div.hidden = !match;
    if (match) shown++;
  }
  $('variable-count').textContent = words.length ? `${shown} of ${rows.size}` : `${rows.size}`;
}

// ---- the state: whole at hello, then deltas ----

function applyWholeState(s) {
  state.ticks = s.ticks;
  state.updates = s.updates;
  state.values = s.values || {};
  state.modules = new Map();
  for (const m of s.modules || []) mergeModule(m);
  state.events = [];
  $('log').tBodies[0].replaceChildren();
  logEvents(s.events || [], false);
  state.magneto = s.magneto;
  state.sweeps = s.sweeps || [];
  setPaused(!!s.paused);
  for (const row of rows.values()) showValue(row);
  showSweeps();
  showMagneto();
  showCounters();
  showModuleStateSoon();
}

function applyDelta(d) {
  if ('ticks' in d) state.ticks = d.ticks;
  if ('updates' in d) state.updates = d.updates;
  if (d.values) {
    Object.assign(state.values, d.values);
    for (const token of Object.keys(d.values)) {
      const row = rows.get(Number(token));
      if (row) showValue(row);
    }
  }
  if (d.modules) for (const m of d.modules) mergeModule(m);
  if (d.events) logEvents(d.events, true);
  if ('magneto' in d) { state.magneto = d.magneto; showMagneto(); }
  if (d.sweeps) { state.sweeps = d.sweeps; showSweeps(); }
  if ('paused' in d) setPaused(d.paused);
  showCounters();
  if (d.modules) showModuleStateSoon();
}

function mergeModule(m) {
  let known = state.modules.get(m.name);
  if (!known) state.modules.set(m.name, known = { elements: new Map() });
  for (const key of ['generation', 'error', 'installed', 'updates']) if (key in m) known[key] = m[key];
  for (const e of m.elements || []) known.elements.set(e.number, e);
  // A reload or a failed one shows on the card at once; the panel message brings the rest.
  const c = cards.get(m.name);
  if (c && (c.info.generation !== known.generation || (c.info.error || '') !== (known.error || '')))
    c.describe(Object.assign({}, c.info, { generation: known.generation, error: known.error }));
}

function logEvents(events, live) {
  const body = $('log').tBodies[0];
  const fresh = [];
  for (const e of events) {
    state.events.push(e);
    const number = el('td', { className: 'num' }, e.kind === 'sound' ? `${e.number}` : `${e.number} ${e.hex}`);
    if (e.name) number.append(el('div', { className: 'name', textContent: e.name }));
    const tr = el('tr', {}, el('td', { className: 'num', textContent: e.seq }), el('td', { className: 'num', textContent: e.update }),
                  el('td', { textContent: e.kind }), number, el('td', { textContent: e.module }), el('td', { textContent: e.source }));
    tr.dataset.kind = e.kind;
    tr.dataset.number = e.number;
    fresh.push(tr);
    if (live && e.kind === 'sound') playSound(e);
  }
  body.prepend(...fresh.reverse());
  while (body.rows.length > 500) body.deleteRow(-1);
  if (state.events.length > 2000) state.events.splice(0, state.events.length - 2000);
  $('log-count').textContent = state.events.length ? `${state.events[state.events.length - 1].seq + 1}` : '';
}

function playSound(e) {
  window.livePanel.soundsStarted.push(`${e.module}/${e.number}`);
  if (!ui.sound) return;
  const key = `${e.module}/${e.number}`;
  let a = audio.get(key);
  if (!a) { a = new Audio(`/api/sound/${encodeURIComponent(e.module)}/${e.number}`); audio.set(key, a); }
  a.currentTime = 0;  // each start plays the sound from its beginning, as a rewound buffer does
  a.play().catch(() => {});
}

function showMagneto() {
  const block = state.magneto;
  $('magneto-none').hidden = !!block;
  $('magneto').tBodies[0].replaceChildren(...Object.entries(block || {}).map(([k, v]) =>
    el('tr', {}, el('td', { textContent: k }), el('td', { className: 'num', textContent: plain(v) }))));
}

let stateFrame = 0;
function showModuleStateSoon() {
  if (stateFrame || !$('state-box').open) return;
  stateFrame = requestAnimationFrame(showModuleState);
}

function showModuleState() {
  stateFrame = 0;
  const parts = [];
  for (const [name, m] of state.modules) {
    const kinds = new Map(((cards.get(name) || {}).info?.elements || []).map((e) => [e.number, e]));
    const trs = [...m.elements.values()].map((s) => {
      const e = kinds.get(s.number) || {};
      const what = 'text' in s ? `"${s.text}" (${plain(s.value)})` : 'state' in s ? `state ${plain(s.state)}` :
                   'angle' in s ? `value ${plain(s.value)} · angle ${Number(s.angle).toFixed(2)}` :
                   'x' in s ? `x ${plain(s.x)} · y ${plain(s.y)}` : '';
      return el('tr', {}, el('td', { className: 'num', textContent: '#' + s.number }), el('td', { textContent: e.kind || '' }),
                el('td', { className: 'num', textContent: e.image ?? '' }), el('td', { textContent: what }));
    });
    parts.push(el('h3', { textContent: `${name} · build ${m.generation} · ${m.updates} updates${m.installed === false ? ' · not installed' : ''}` }),
               el('table', {}, ...trs));
  }
  $('state').replaceChildren(...parts);
}

function showCounters() {
  $('ticks').textContent = state.ticks;
  $('ticks').dataset.ticks = state.ticks;
  $('ticks').title = `${state.updates} module updates so far`;
}

// Bytes a second the page receives, looked at once a second (the page's own clock: it asks the
// server nothing).
let lastBytes = 0;
setInterval(() => {
  const rate = stats.bytes - lastBytes;
  lastBytes = stats.bytes;
  const text = rate ? `↓ ${rate >= 10240 ? Math.round(rate / 1024) + ' kB' : rate + ' B'}/s` : '';
  if ($('traffic').textContent !== text) $('traffic').textContent = text;
}, 1000);

// ---- pause and step ----

function setPaused(paused) {
  state.paused = paused;
  $('pause').textContent = paused ? 'resume' : 'pause';
  $('pause').classList.toggle('on', paused);
  $('step').disabled = !paused;
  $('rate').textContent = paused ? 'paused' : '';
  $('rate').className = paused ? 'paused' : '';
}

async function togglePause() {
  try {
    const r = await post('/api/pause', { paused: !state.paused });
    setPaused(r.paused);
  } catch (e) { hoverText(`pause: ${e.message}`, true); }
}

async function stepOnce() {
  if (!state.paused) { hoverText('the panel is running: pause it (space) to step it', true); return; }
  try { await post('/api/step', {}); } catch (e) { hoverText(`step: ${e.message}`, true); }
}

// ---- options, files, keys ----

function setZoom(z) {
  ui.zoom = z;
  $('zoom').value = String(z);
  rememberUi();
  for (const c of cards.values()) c.layout();
}

function zoomStep(direction) {
  const current = ui.zoom === 'fit' ? 1 : Number(ui.zoom);
  let i = zoomLevels.findIndex((z) => z >= current);
  if (i < 0) i = zoomLevels.length - 1;
  if (ui.zoom === 'fit') i = direction > 0 ? zoomLevels.indexOf(1) : zoomLevels.indexOf(0.5);
  else i = Math.max(0, Math.min(zoomLevels.length - 1, i + direction));
  setZoom(zoomLevels[i]);
}

function setOption(name, on) {
  ui[name] = on;
  $(name).checked = on;
  rememberUi();
  subscribe();
}

async function loadScenario(file) {
  const text = await file.text();
  $('transcript-box').open = true;
  $('transcript').textContent = `running ${file.name}…`;
  $('transcript-result').textContent = '';
  try {
    const r = await post('/api/scenario', { scenario: text });
    $('transcript').textContent = r.transcript;
    $('transcript-result').textContent = `${file.name}: result ${r.result}`;
  } catch (e) {
    $('transcript').textContent = `${file.name} was not run: ${e.message}`;
    $('transcript-result').textContent = `${file.name}: refused`;
  }
}

function setupControls() {
  $('zoom').value = String(ui.zoom);
  for (const id of ['hidden', 'mouse', 'sound']) {
    $(id).checked = !!ui[id];
    $(id).addEventListener('change', () => setOption(id, $(id).checked));
  }
  $('zoom').addEventListener('change', () => setZoom($('zoom').value === 'fit' ? 'fit' : Number($('zoom').value)));
  $('pause').addEventListener('click', togglePause);
  $('step').addEventListener('click', stepOnce);
  $('search').addEventListener('input', filterVariables);
  $('search').addEventListener('keydown', (ev) => { if (ev.key === 'Escape') { $('search').value = ''; filterVariables(); $('search').blur(); } });
  $('load').addEventListener('change', async () => {
    const file = $('load').files[0];
    if (file) await loadScenario(file);
    $('load').value = '';
  });
  $('state-box').addEventListener('toggle', showModuleStateSoon);
  document.addEventListener('visibilitychange', subscribe);
  document.addEventListener('keydown', (ev) => {
    const t = ev.target;
    if (ev.defaultPrevented ||
        (t instanceof HTMLElement && (t.isContentEditable || t.matches('textarea, select, input:not([type=checkbox]):not([type=range])'))))
      return;
    if ((ev.ctrlKey || ev.metaKey) && !ev.altKey) {
      for (const c of cards.values())
        if (c.editor && c.editor.historyKey(ev)) { ev.preventDefault(); return; }
      return;
    }
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    // Space and Enter keep their own meaning on a button or tick box.
    if ((ev.key === ' ' || ev.key === 'Enter') && t instanceof HTMLElement && t.matches('button, input, a, summary')) return;
    for (const c of cards.values())
      if (c.editor && c.editor.key(ev)) { ev.preventDefault(); return; }
    switch (ev.key) {
      case '+': case '=': zoomStep(1); break;
      case '-': case '_': zoomStep(-1); break;
      case '0': setZoom('fit'); break;
      case 'h': setOption('hidden', !ui.hidden); break;
      case 'm': setOption('mouse', !ui.mouse); break;
      case ' ': togglePause(); break;
      case '.': stepOnce(); break;
      case '/': $('search').focus(); $('search').select(); break;
      default: return;
    }
    ev.preventDefault();
  });
}

setupControls();
hoverText('');
connect();
