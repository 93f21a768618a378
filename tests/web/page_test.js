// The page in headless Chromium, held against the Linux program: the same
// keys give the same screen (the Linux program's in a terminal emulator of
// the same columns, the page's in its widget: 80 columns on a laptop's
// screen, fewer on a phone's), each area's picture is the one --plot writes,
// and a chosen file of problems gives the same output bytes. Then the page
// on a phone (390 by 844, touch), a tablet (768 by 1024) and a laptop (1280
// by 800): its layout, its buttons, copying, the keyboard's way out of the
// terminal, what a screen reader gets, a long file's run apart from the
// page, the end told in words, the page opened from the file system, and
// offline. The page is served from 127.0.0.1 and may ask no other host for
// anything, nor show an error.
//
//   node --test tests/web/
// with TRAPEZOID_PAGE (default build-web/page), TRAPEZOID_PROGRAM (the Linux
// program, default build/trapezoid), TRAPEZOID_NPM (the installed npm
// packages, default build-web/npm/node_modules) and, for the pictures of
// doc/web-page.md, TRAPEZOID_SCREENSHOT (a PNG file to write: the laptop's;
// the phone's beside it, its name ending in -phone.png).
'use strict';

const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { pageDir, program, serve, launch } = require('./browser');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'trapezoid-page-'));
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

let server;
let origin;
let browser; // a laptop's screen, 1280 by 800
let phone = null; // a phone's, 390 by 844, by touch (made by the first test that needs it)
const served = []; // every request the browsers made
const problems = []; // console errors and page errors
const phoneSize = { width: 390, height: 844 };

function watch(context) {
  context.on('request', (request) => { served.push(request.url()); });
}

before(async () => {
  ({ server, origin } = await serve());
  browser = await launch(scratch);
  // Every wait of the driver (for a function, an event) fails only once it
  // has waited longer than a busy machine ever takes.
  browser.setDefaultTimeout(300000);
  watch(browser);
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
});

const copies = []; // servers of copies of the page, stopped at the end whatever the tests did
after(async () => {
  for (const copy of copies) {
    if (copy.listening) {
      copy.closeAllConnections();
      copy.close();
    }
  }
  if (browser) await browser.close();
  if (phone) await phone.close();
  if (server) server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function phoneContext() {
  if (phone === null) {
    phone = await launch(scratch, { viewport: phoneSize, hasTouch: true, isMobile: true });
    phone.setDefaultTimeout(300000);
    watch(phone);
  }
  return phone;
}

// A page of `context` at `url`, once the program waits for its first key.
async function openPage(context = browser, url = `${origin}/`) {
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => { problems.push(`page: ${error.message}`); });
  await page.goto(url);
  await page.evaluate(() => window.trapezoid.idle());
  return page;
}
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);

// A key as a person types it into the widget.
async function press(page, key) {
  const named = {
    '\r': 'Enter', '\x7f': 'Backspace', '\x1b': 'Escape', '\x03': 'Control+c', '\x04': 'Control+d', '\x1a': 'Control+z',
  };
  if (named[key]) {
    await page.keyboard.press(named[key]);
  } else {
    await page.keyboard.type(key);
  }
  await page.evaluate(() => window.trapezoid.idle());
}

// The screen's rows, trailing blanks and empty rows left out.
function rowsOf(text) {
  const rows = text.split('\n').map((row) => row.replace(/\s+$/, ''));
  while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
  return rows.join('\n');
}

// The Linux program in a terminal emulator of `columns` by 24 with the same
// keys, one at a time: its screen (with what scrolled off) and exit code.
function tmux(socket, ...words) {
  // In UTF-8 whatever the environment says, so that wide characters show.
  const env = { ...process.env, LC_ALL: 'C.UTF-8' };
  return childProcess.execFileSync('tmux', ['-u', '-S', socket, '-f', '/dev/null', ...words], { encoding: 'utf8', env });
}
// Waits until `holds()` does; fails once `progress()` (what the wait looks
// at) has not changed for a minute, so that a slow machine that moves on
// never fails by its speed.
async function waitUntil(holds, progress, what) {
  let before = progress();
  let still = Date.now();
  while (!(await holds())) {
    const now = progress();
    if (now !== before) {
      before = now;
      still = Date.now();
    } else if (Date.now() - still > 60000) {
      throw new Error(`${what}: not in a minute without progress`);
    }
    await sleep(2);
  }
}

// What the process table tells of the program `pid` (its main thread): the
// bytes it has read, and whether it waits for a key with nothing pending
// (blocked in pselect without a time-out: a lone Esc already taken as Esc,
// which the wait after it decides). The number of pselect6 by processor.
const pselect6 = { x64: '270', arm64: '72', ia32: '308' }[process.arch];
function readSoFar(pid) {
  try {
    return Number(/rchar:\s*(\d+)/.exec(fs.readFileSync(`/proc/${pid}/io`, 'utf8'))[1]);
  } catch {
    return -1; // ended
  }
}
function waitsForAKey(pid) {
  let call;
  try {
    call = fs.readFileSync(`/proc/${pid}/task/${pid}/syscall`, 'utf8').trim().split(' ');
  } catch {
    return false;
  }
  return call.length > 5 && (pselect6 === undefined || call[0] === pselect6) && call[5] === '0x0';
}

// Keys one at a time: each once the program has read the one before and
// waits for the next (or has ended), not after a fixed pause. Done once it
// has ended or waits for a key and, where the caller knows the screen to
// expect (the page's), once the emulator's screen shows it, or has stopped
// changing without it (the comparison then tells the difference).
async function onLinux(keys, columns = 80, expected = undefined) {
  const name = `linux-${Math.random().toString(36).slice(2)}`;
  const socket = path.join(scratch, name); // the emulator's server, in the scratch folder
  tmux(socket, 'new-session', '-d', '-x', String(columns), '-y', '24', '-s', 'run', 'sleep 1000');
  try {
    tmux(socket, 'set-option', '-g', 'status', 'off');
    tmux(socket, 'set-option', '-g', 'remain-on-exit', 'on');
    tmux(socket, 'set-option', '-g', 'history-limit', '1000');
    const statusFile = `${socket}.status`;
    tmux(socket, 'respawn-pane', '-k', '-t', 'run', '-e', 'LC_ALL=C.UTF-8',
      `'${program}'; echo $? >'${statusFile}'`);
    const capture = () => tmux(socket, 'capture-pane', '-p', '-S', '-', '-E', '-', '-t', 'run')
      .split('\n').filter((row) => !row.startsWith('Pane is dead')).join('\n');
    const ended = () => fs.existsSync(statusFile);
    // The program, the one child of the pane's shell.
    const shell = tmux(socket, 'display-message', '-p', '-t', 'run', '#{pane_pid}').trim();
    const children = () => {
      try {
        return fs.readFileSync(`/proc/${shell}/task/${shell}/children`, 'utf8').trim();
      } catch {
        return '';
      }
    };
    await waitUntil(() => ended() || children() !== '', capture, 'the program never started');
    const pid = children().split(' ')[0];
    await waitUntil(() => ended() || waitsForAKey(pid), capture, 'the first prompt never waited for a key');
    for (const key of keys) {
      const before = readSoFar(pid);
      tmux(socket, 'send-keys', '-t', 'run', '-H', ...[...Buffer.from(key)].map((b) => b.toString(16)));
      const taken = () => ended() || readSoFar(pid) < 0 ||
        (readSoFar(pid) >= before + Buffer.byteLength(key) && waitsForAKey(pid));
      await waitUntil(taken, capture, `the key ${JSON.stringify(key)} never taken`);
    }
    const done = () => (ended() || waitsForAKey(pid)) && (expected === undefined || rowsOf(capture()) === expected);
    await waitUntil(done, capture, 'the expected screen').catch(() => {});
    const status = ended() ? fs.readFileSync(statusFile, 'utf8').trim() : '';
    return { screen: rowsOf(capture()), exitCode: status === '' ? null : Number(status) };
  } finally {
    tmux(socket, 'kill-server');
  }
}

async function inPage(keys, context = browser) {
  const page = await openPage(context);
  const columns = await page.evaluate(() => window.trapezoid.columns);
  for (const key of keys) await press(page, key);
  const result = await page.evaluate(() => ({ screen: window.trapezoid.screen, exitCode: window.trapezoid.exitCode }));
  await page.close();
  return { screen: rowsOf(result.screen), exitCode: result.exitCode, columns };
}

const keysOf = (text) => [...text]; // one key for each character

// Each transcript: its keys, and the exit code the program ends with (null:
// it still waits for a key).
const transcripts = {
  'Enter, an area, a count of 0': {
    keys: keysOf('1\r3\r10\r0\r1\r0\r'), exitCode: 0, shows: / The approximate area is      10\.68\n/,
  },
  'Backspace': { keys: keysOf('12\x7f\x7f5\r7.5\x7f\r3\x7f4\r'), exitCode: null },
  'Esc clears the line': { keys: keysOf('123\x1b4\r9\x1b\x1b8\r2\r'), exitCode: null },
  'wide characters, erased and kept': {
    keys: keysOf('漢字\x7f\x7f1\r😀２\r'), exitCode: 106, shows: / Input Reft Point : 😀２\nRuntime error 106 at /,
  },
  'a combining mark, erased with its character': { keys: keysOf('1e\u0301\x7f\r2\r3\r'), exitCode: null },
  // The count's line wraps into a second row; Backspace erases back into the first.
  'Backspace across a row boundary': {
    keys: keysOf(`1\r3\r${' '.repeat(70)}7${'9'.repeat(20)}${'\x7f'.repeat(20)}\r`), exitCode: null,
  },
  // Of the 130 keys the first 126 are kept: the count is 12.
  'a line of 130 characters': { keys: keysOf(`1\r3\r${' '.repeat(124)}123456\r`), exitCode: null },
  'equal points, then swapped ones': { keys: keysOf('2\r2\r4\r1\r3\r'), exitCode: null },
  'a negative count': { keys: keysOf('0\r1\r-5\r2\r'), exitCode: null },
  'a number of the wrong form': { keys: keysOf('1\r2x\r'), exitCode: 106, shows: /2x\nRuntime error 106 at / },
  'Ctrl-C is the break': { keys: keysOf('1\r2\x03'), exitCode: 255, shows: / Input Reft Point : 2\^C$/ },
  'Ctrl-D on an empty line ends input': { keys: keysOf('1\r3\r2\r\x04'), exitCode: 0 },
  'Ctrl-D inside a problem': { keys: keysOf('1\r\x04'), exitCode: 100 },
};

for (const [name, transcript] of Object.entries(transcripts)) {
  test(`the same screen as the Linux program: ${name}`, async () => {
    const page = await inPage(transcript.keys);
    assert.equal(page.columns, 80); // a laptop's screen gives the widget 80 columns
    const linux = await onLinux(transcript.keys, 80, page.screen);
    assert.equal(page.screen, linux.screen);
    assert.match(page.screen, transcript.shows || /^\n Input Left Point : /);
    assert.equal(linux.exitCode, transcript.exitCode);
    assert.equal(page.exitCode, transcript.exitCode);
  });
}

// On a phone the widget has fewer columns, and the program draws to them:
// the same screen as the Linux program's in a terminal of those columns.
for (const name of ['Enter, an area, a count of 0', 'Backspace across a row boundary', 'a line of 130 characters',
  'wide characters, erased and kept', 'equal points, then swapped ones', 'a number of the wrong form',
  'Ctrl-C is the break']) {
  test(`on a phone, the same screen as the Linux program in as many columns: ${name}`, async () => {
    const transcript = transcripts[name];
    const page = await inPage(transcript.keys, await phoneContext());
    assert.ok(page.columns >= 30 && page.columns < 50, `${page.columns} columns`);
    const linux = await onLinux(transcript.keys, page.columns, page.screen);
    assert.equal(page.screen, linux.screen);
    assert.equal(linux.exitCode, transcript.exitCode);
    assert.equal(page.exitCode, transcript.exitCode);
  });
}

// The words of each end (web/page.js), as the status line shows them.
const ends = {
  count: 'The program ended: a count of 0 sections ends it. Exit code 0.',
  input: 'The program ended: the input ended (End input or Ctrl+D on an empty line, or Ctrl+Z then Enter). Exit code 0.',
  file: 'The program ended: the file ended after its last problem. Exit code 0.',
  100: 'The program stopped: the input ended in the middle of a problem, before its three numbers, runtime error 100. Exit code 100.',
  file100: 'The program stopped: the file ended in the middle of a problem, before its three numbers, runtime error 100. Exit code 100.',
  106: 'The program stopped: a line did not start with a number of the form it reads (such as 12.5, -3 or 1e3), runtime error 106. Exit code 106.',
  205: 'The program stopped: a result was too large for its numbers (2^127, about 1.7·10^38, or more), runtime error 205. Exit code 205.',
  break: 'The program was stopped by a break (Break, Stop or Ctrl+C). Exit code 255.',
};

test('the page tells how the program ended and starts it again', async () => {
  const page = await openPage();
  const ending = () => page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    going: !document.getElementById('break').disabled,
    exitCode: window.trapezoid.exitCode,
  }));
  assert.deepEqual(await ending(), { status: 'Running: type into the terminal.', going: true, exitCode: null });
  for (const key of keysOf('0\r1\r2\r1\r2x\r')) await press(page, key);
  assert.equal(await page.evaluate(() => document.getElementById('picture').hidden), false);
  assert.deepEqual(await ending(), { status: ends[106], going: false, exitCode: 106 });
  await page.click('#again');
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(await page.evaluate(() => document.getElementById('picture').hidden), true);
  assert.equal(rowsOf(await page.evaluate(() => window.trapezoid.screen)), '\n Input Left Point :');
  // No suspending in a page: Ctrl-Z on an empty line marks the end of input.
  await page.keyboard.press('Control+z');
  await press(page, '\r');
  assert.deepEqual(await ending(), { status: ends.input, going: false, exitCode: 0 });
  assert.equal(rowsOf(await page.evaluate(() => window.trapezoid.screen)), '\n Input Left Point : ^Z');
  await page.close();
});

// Each end the dialogue can have, typed and from a file, told in the status
// line in words beside its number (issue 30's list: a count of 0, the end of
// input, each runtime error, the break). Runtime error 101, an output that
// cannot be written, cannot happen in the page, whose output always takes
// what is written: it has no test here (its words are in web/page.js).
const endings = [
  ['a count of 0, typed', { keys: '1\r3\r2\r0\r1\r0\r' }, 0, ends.count],
  ['a count of 0 at once', { keys: '0\r1\r0\r' }, 0, ends.count],
  ['Ctrl-D on an empty line', { keys: '1\r3\r2\r\x04' }, 0, ends.input],
  ['End input on an empty line', { keys: '1\r3\r2\r', button: '#end-input' }, 0, ends.input],
  // On Linux Ctrl-Z suspends: no Linux program to hold this one against.
  ['Ctrl-Z then Enter', { keys: '\x1a\r', pageOnly: true }, 0, ends.input],
  ['the input ended inside a problem', { keys: '1\r3\r\x04' }, 100, ends[100]],
  ['a number of the wrong form', { keys: '1\r3\rten\r' }, 106, ends[106]],
  ['an area too large', { keys: '1e12\r1e13\r1\r' }, 205, ends[205]],
  ['Ctrl-C', { keys: '1\r\x03' }, 255, ends.break],
  ['Break', { keys: '1\r', button: '#break' }, 255, ends.break],
  ['a file ending in a count of 0', { file: '1\n3\n2\n0\n1\n0\n' }, 0, ends.count],
  ['a file ending in a count of 0 without a final newline', { file: '1\n3\n2\n0\n1\n0' }, 0, ends.count],
  ['a file ending after a problem', { file: '1\n3\n2\n' }, 0, ends.file],
  ['a file ending inside a problem', { file: '1\n3\n2\n4\n' }, 100, ends.file100],
  ['a file with a number of the wrong form', { file: '1\n3\nten\n' }, 106, ends[106]],
  ['a file with an area too large', { file: '1e12\n1e13\n1\n' }, 205, ends[205]],
];
for (const [name, how, exitCode, words] of endings) {
  test(`the status line tells the end: ${name}`, async () => {
    const page = await openPage();
    if (how.file) {
      await page.evaluate((text) => window.trapezoid.runFile(text), how.file);
      await page.waitForFunction(() => window.trapezoid.exitCode !== null);
      assert.equal(linuxOutput(how.file).exitCode, exitCode);
    } else {
      for (const key of keysOf(how.keys)) await press(page, key);
      if (how.button) await page.click(how.button);
      await page.evaluate(() => window.trapezoid.idle());
      if (!how.pageOnly) assert.equal((await onLinux(keysOf(how.keys + (how.button === '#break' ? '\x03' : how.button ? '\x04' : '')))).exitCode, exitCode);
    }
    assert.equal(await page.evaluate(() => window.trapezoid.exitCode), exitCode);
    assert.equal(await status(page), words);
    await page.close();
  });
}

// The SVG the Linux program's --plot writes for one problem.
function plotOnLinux(left, right, sections) {
  const file = path.join(scratch, `picture-${left}-${right}-${sections}.svg`);
  childProcess.execFileSync(program, ['--plot', file], { input: `${left}\n${right}\n${sections}\n0\n1\n0\n` });
  return fs.readFileSync(file, 'utf8');
}

test('the picture after each area is the one --plot writes', async () => {
  const page = await openPage();
  assert.equal(await page.evaluate(() => window.trapezoid.picture), null);
  for (const [left, right, sections] of [[0, 1, 2], [1e-3, 2e-3, 1], [-2.5, 10, 65535], [4, -1, 7]]) {
    for (const key of keysOf(`${left}\r${right}\r${sections}\r`)) await press(page, key);
    // The picture is replaced at most ten times a second, as --plot does: one
    // held back comes once its time has come.
    const expected = plotOnLinux(left, right, sections);
    await page.waitForFunction((svg) => window.trapezoid.picture === svg, expected).catch(() => {});
    const picture = await page.evaluate(() => window.trapezoid.picture);
    assert.equal(picture, expected);
    // Shown in the page itself: its title and description are the picture's.
    const title = /<title id="title">[^<]*<\/title>/.exec(picture)[0];
    await page.waitForFunction((t) => document.querySelector('#picture svg')?.outerHTML.includes(t), title)
      .catch(() => {});
    const shown = await page.evaluate(() => document.querySelector('#picture svg').outerHTML);
    assert.ok(shown.includes(title), shown.slice(0, 200));
  }
  if (process.env.TRAPEZOID_SCREENSHOT) {
    await page.screenshot({ path: process.env.TRAPEZOID_SCREENSHOT });
  }
  await page.close();
});

// A chosen file of problems, its output saved from the page.
async function runFile(contents) {
  const page = await openPage();
  const file = path.join(scratch, 'problems.txt');
  fs.writeFileSync(file, contents);
  await page.setInputFiles('#problems', file);
  await page.waitForFunction(() => window.trapezoid.exitCode !== null);
  const download = page.waitForEvent('download');
  await page.click('#save');
  const saved = path.join(scratch, 'saved.txt');
  await (await download).saveAs(saved);
  const result = { output: fs.readFileSync(saved), exitCode: await page.evaluate(() => window.trapezoid.exitCode) };
  await page.close();
  return result;
}

function linuxOutput(contents) {
  const run = childProcess.spawnSync(program, [], { input: contents, maxBuffer: 1 << 30 });
  return { output: run.stdout, exitCode: run.status };
}

test('a chosen file of problems gives the Linux output bytes', async () => {
  // Problems of every kind, from a fixed seed: swapped and equal points, a
  // negative count, a problem split over blank lines, then a count of 0.
  let seed = 7;
  const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
  let contents = '2\n2\n4\n1\n-3\n5\n\n  0.5\n\n1.5\n65535\n';
  for (let i = 0; i < 300; i += 1) {
    const left = Math.trunc(random() * 20000 - 10000) / 10;
    contents += `${left}\n${left + Math.trunc(random() * 5000) / 7}\n${1 + Math.trunc(random() * 65535)}\n`;
  }
  contents += '0\n1\n0\n';
  for (const input of [contents, '1\n2\n3\n4\n5\n6x\n', '1\n2\n3\n0\n']) {
    const page = await runFile(input);
    const linux = linuxOutput(input);
    assert.equal(page.exitCode, linux.exitCode);
    assert.ok(page.output.equals(linux.output), `output differs for ${JSON.stringify(input.slice(0, 40))}`);
  }
});

// The page's layout on each screen: nothing wider than the screen, the
// terminal inside it at a readable size, the buttons on it, the picture
// beside the dialogue and in view on a laptop, below it elsewhere.
const screens = {
  phone: phoneSize, tablet: { width: 768, height: 1024 }, laptop: { width: 1280, height: 800 },
};
const layout = (page) => page.evaluate(() => {
  const rect = (element) => {
    const { left, right, top, bottom, width } = element.getBoundingClientRect();
    return { left, right, top, bottom, width };
  };
  return {
    width: window.innerWidth,
    height: window.innerHeight,
    scrollWidth: document.documentElement.scrollWidth,
    scrollY: window.scrollY,
    columns: window.trapezoid.columns,
    terminal: rect(document.querySelector('#terminal .xterm-screen')),
    fontSize: parseFloat(getComputedStyle(document.querySelector('#terminal .xterm-rows')).fontSize),
    buttons: ['break', 'end-input', 'again', 'problems'].map((id) => rect(document.getElementById(id))),
    picture: rect(document.querySelector('#picture svg')),
  };
});
for (const [name, size] of Object.entries(screens)) {
  test(`the layout on a ${name}'s screen (${size.width} by ${size.height})`, async () => {
    const page = name === 'phone' ? await openPage(await phoneContext()) : await browser.newPage();
    if (name !== 'phone') {
      await page.setViewportSize(size);
      await page.goto(`${origin}/`);
      await page.evaluate(() => window.trapezoid.idle());
    }
    for (const key of keysOf('1\r3\r10\r')) await press(page, key);
    await page.evaluate(() => window.scrollTo(0, 0));
    const at = await layout(page);
    assert.equal(at.width, size.width);
    assert.ok(at.scrollWidth <= at.width, `the page is ${at.scrollWidth} px wide`);
    assert.ok(at.terminal.left >= 0 && at.terminal.right <= at.width, JSON.stringify(at.terminal));
    assert.ok(at.fontSize >= 14, `text of ${at.fontSize} px`);
    for (const button of at.buttons) assert.ok(button.left >= 0 && button.right <= at.width, JSON.stringify(button));
    assert.ok(at.picture.right <= at.width && at.picture.left >= 0, JSON.stringify(at.picture));
    if (name === 'laptop') {
      assert.equal(at.columns, 80);
      // Beside the dialogue, all of it in view without scrolling.
      assert.ok(at.picture.left >= at.terminal.right, JSON.stringify(at));
      assert.ok(at.picture.top >= 0 && at.picture.bottom <= at.height, JSON.stringify(at.picture));
    } else {
      assert.ok(at.picture.top >= at.terminal.bottom, JSON.stringify(at));
      assert.ok(at.picture.width >= Math.min(at.width - 40, 400), JSON.stringify(at.picture));
      assert.equal(at.columns, name === 'tablet' ? 80 : at.columns);
    }
    if (name === 'phone') {
      // The keyboard of numbers, and the page's own minus and Enter, by touch.
      assert.equal(await page.evaluate(() => document.querySelector('#terminal textarea').getAttribute('inputmode')), 'decimal');
      await page.tap('#key-minus');
      await page.keyboard.type('2');
      await page.tap('#key-enter');
      await page.evaluate(() => window.trapezoid.idle());
      assert.match(rowsOf(await page.evaluate(() => window.trapezoid.screen)), / Input Left Point : -2\n Input Reft Point :$/);
      if (process.env.TRAPEZOID_SCREENSHOT) {
        await page.screenshot({ path: process.env.TRAPEZOID_SCREENSHOT.replace(/(\.png)?$/, '-phone.png') });
      }
      // Turned on its side: the terminal reflows to its new width, the line
      // typed so far kept.
      await page.keyboard.type('12');
      await page.setViewportSize({ width: size.height, height: size.width });
      await page.waitForFunction(() => window.trapezoid.columns > 60);
      await press(page, '3');
      const turned = await layout(page);
      assert.ok(turned.scrollWidth <= turned.width, `the page is ${turned.scrollWidth} px wide`);
      assert.match(rowsOf(await page.evaluate(() => window.trapezoid.screen)), / Input Reft Point : 123$/);
      await press(page, '\r');
      assert.match(rowsOf(await page.evaluate(() => window.trapezoid.screen)), / How many sections do you want :$/);
    }
    await page.close();
  });
}

test('the buttons break, end the input and start again', async () => {
  const page = await openPage();
  for (const key of keysOf('1\r')) await press(page, key);
  await page.click('#break');
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), 255);
  assert.match(rowsOf(await page.evaluate(() => window.trapezoid.screen)), / Input Reft Point : \^C$/);
  // Start again, also in the middle of a problem.
  await page.click('#again');
  await page.evaluate(() => window.trapezoid.idle());
  for (const key of keysOf('1\r3\r')) await press(page, key);
  await page.click('#again');
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(rowsOf(await page.evaluate(() => window.trapezoid.screen)), '\n Input Left Point :');
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), null);
  // End input on a line with text does what Ctrl-D does there.
  for (const key of keysOf('1\r2')) await press(page, key);
  await page.click('#end-input');
  await page.evaluate(() => window.trapezoid.idle());
  const shown = rowsOf(await page.evaluate(() => window.trapezoid.screen));
  const linux = await onLinux(keysOf('1\r2\x04'), 80, shown);
  assert.equal(shown, linux.screen);
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), linux.exitCode);
  // The terminal keeps the focus: the keys still go to the dialogue.
  await press(page, '\r');
  await page.click('#end-input');
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), 100);
  await page.close();
});

test('Ctrl+C with text selected copies it, and the program goes on', async () => {
  const page = await openPage();
  for (const key of keysOf('1\r3\r10\r')) await press(page, key);
  // The answer's row selected with the mouse, from its first character to
  // its last.
  const row = page.locator('#terminal .xterm-rows > div', { hasText: 'The approximate area is' });
  const box = await row.boundingBox();
  const columns = await page.evaluate(() => window.trapezoid.columns);
  const cell = box.width / columns;
  await page.mouse.move(box.x + cell * 1.2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + cell * 35.8, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.press('Control+c');
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'The approximate area is      10.68');
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), null);
  assert.match(rowsOf(await page.evaluate(() => window.trapezoid.screen)), /10\.68\n\n Input Left Point :$/);
  // Without a selection it is the break, as before.
  await page.mouse.click(box.x + cell * 60, box.y - box.height * 4);
  await press(page, '\x03');
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), 255);
  await page.close();
});

test('Tab and Shift+Tab leave the terminal, which shows its focus', async () => {
  const page = await openPage();
  const focused = () => page.evaluate(() => ({
    id: document.activeElement.id,
    inTerminal: document.getElementById('terminal').contains(document.activeElement),
    ring: getComputedStyle(document.getElementById('terminal')).outlineStyle,
  }));
  assert.deepEqual(await focused(), { id: '', inTerminal: true, ring: 'solid' });
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(), { id: 'break', inTerminal: false, ring: 'none' });
  await page.keyboard.press('Shift+Tab');
  assert.equal((await focused()).inTerminal, true);
  await press(page, '5');
  assert.equal(rowsOf(await page.evaluate(() => window.trapezoid.screen)), '\n Input Left Point : 5');
  await page.keyboard.press('Shift+Tab');
  assert.equal((await focused()).inTerminal, false);
  await page.close();
});

test('a screen reader gets the dialogue, the picture\'s own description and the status', async () => {
  const page = await openPage();
  for (const key of keysOf('1\r3\r10\r')) await press(page, key);
  const picture = await page.evaluate(() => window.trapezoid.picture);
  const title = /<title id="title">([^<]*)<\/title>/.exec(picture)[1];
  const desc = /<desc id="desc">([^<]*)<\/desc>/.exec(picture)[1];
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const words = (text) => text.replace(/\s+/g, ' ').trim();
  const named = (text) => nodes.filter((node) => !node.ignored && node.name && words(String(node.name.value)) === text);
  for (const line of ['Input Left Point : 1', 'Input Reft Point : 3', 'How many sections do you want : 10',
    'The approximate area is 10.68', 'Input Left Point :']) {
    assert.ok(named(line).length > 0, line);
  }
  assert.ok(nodes.some((node) => node.role && node.role.value === 'log'), 'the log of the dialogue');
  const image = nodes.find((node) => node.role && node.role.value === 'image' && node.name && node.name.value === title);
  assert.ok(image, `an image named ${title}`);
  assert.equal(image.description && image.description.value, desc);
  const statusNode = nodes.find((node) => node.role && node.role.value === 'status');
  assert.ok(statusNode, 'a status line');
  await page.close();
});

// A file of `count` problems of `sections` each, then a count of 0.
function problemsFile(count, sections) {
  let text = '';
  for (let i = 0; i < count; i += 1) text += `${-i / 7}\n${5 + i / 3}\n${sections}\n`;
  return `${text}0\n1\n0\n`;
}

// In a worker; and where the browser makes none, on the page's thread,
// which the run gives way to every 20 ms.
for (const where of ['in a worker', 'without workers']) {
test(`a long file runs apart from the page, shows its progress and stops by Break: ${where}`, async () => {
  const page = await browser.newPage();
  page.on('pageerror', (error) => { problems.push(`page: ${error.message}`); });
  if (where === 'without workers') await page.addInitScript(() => { delete window.Worker; });
  await page.goto(`${origin}/`);
  await page.evaluate(() => window.trapezoid.idle());
  // Longer than any machine takes to show the progress below: Break ends it.
  const contents = problemsFile(100000, 65535);
  const file = path.join(scratch, 'long.txt');
  fs.writeFileSync(file, contents);
  // The page's own 10 ms timer, counted while the file runs: a page the run
  // blocked would count its firings only after the run.
  await page.evaluate(() => {
    window.firings = 0;
    window.timer = setInterval(() => {
      if (window.trapezoid.exitCode === null) window.firings += 1;
    }, 10);
  });
  await page.setInputFiles('#problems', file);
  await page.waitForFunction(() => window.firings >= 20);
  // Progress, seen twice, and growing.
  const read = () => page.evaluate(() => Number(document.getElementById('progress').value));
  await page.waitForFunction(() => Number(document.getElementById('progress').value) > 0);
  const first = await read();
  await page.waitForFunction((before) => Number(document.getElementById('progress').value) > before, first);
  assert.match(await page.evaluate(() => document.getElementById('progress-text').textContent),
    /^[\d,.]+ (bytes|MB) of [\d,.]+ (bytes|MB) read\.$/);
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), null);
  await page.click('#break');
  await page.waitForFunction(() => window.trapezoid.exitCode !== null);
  await page.evaluate(() => clearInterval(window.timer));
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), 255);
  assert.equal(await status(page), ends.break);
  // The output so far, then the break's note, as the program writes them.
  const download = page.waitForEvent('download');
  await page.click('#save');
  const saved = path.join(scratch, 'stopped.txt');
  await (await download).saveAs(saved);
  const output = fs.readFileSync(saved);
  const linux = linuxOutput(contents).output;
  assert.ok(output.length > 1000 && output.length < linux.length, `${output.length} bytes`);
  assert.equal(output.subarray(output.length - 4).toString(), '^C\r\n');
  assert.ok(output.subarray(0, output.length - 4).equals(linux.subarray(0, output.length - 4)));
  assert.match(rowsOf(await page.evaluate(() => window.trapezoid.screen)), /\^C$/);
  await page.close();
});
}

test('a file with a large output: the screen shows its tail, Save keeps it all', async () => {
  const page = await openPage();
  const contents = problemsFile(40000, 1);
  await page.evaluate((text) => window.trapezoid.runFile(text), contents);
  await page.waitForFunction(() => window.trapezoid.exitCode !== null);
  await page.evaluate(() => window.trapezoid.idle());
  const linux = linuxOutput(contents);
  const output = Buffer.from(await page.evaluate(() => Array.from(window.trapezoid.output)));
  assert.equal(await page.evaluate(() => window.trapezoid.exitCode), linux.exitCode);
  assert.ok(output.equals(linux.output), `${output.length} bytes against ${linux.output.length}`);
  const screen = await page.evaluate(() => window.trapezoid.screen);
  const rows = screen.split('\n');
  assert.ok(rows.length <= 1024 + 1, `${rows.length} rows`);
  // Its last rows are the output's last lines (wrapped at 80 columns).
  const flat = (text) => text.replace(/\s+/g, '');
  const lastLines = linux.output.subarray(linux.output.length - 2000).toString();
  assert.ok(flat(screen).endsWith(flat(lastLines)), rows.slice(-6).join('\n'));
  await page.close();
});

test('the page opened from the file system: the dialogue and a file run', async () => {
  const page = await openPage(browser, `file://${pageDir}/index.html`);
  for (const key of keysOf('1\r3\r10\r')) await press(page, key);
  assert.match(await page.evaluate(() => window.trapezoid.screen), / The approximate area is {6}10\.68\n/);
  const contents = problemsFile(30, 100);
  await page.evaluate((text) => window.trapezoid.runFile(text), contents);
  await page.waitForFunction(() => window.trapezoid.exitCode !== null);
  const output = Buffer.from(await page.evaluate(() => Array.from(window.trapezoid.output)));
  assert.ok(output.equals(linuxOutput(contents).output));
  assert.equal(await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.controller), null);
  await page.close();
});

let copyOrigin = null; // the served copy of the offline test
test('after one visit the page runs offline, also at an address with a query, and a new build replaces it', async () => {
  // A copy of the page on a server of its own, which is then stopped.
  const copy = path.join(scratch, 'copy');
  fs.cpSync(pageDir, copy, { recursive: true });
  let copied = await serve(copy);
  copies.push(copied.server);
  copyOrigin = copied.origin;
  const port = copied.server.address().port;
  const page = await openPage(browser, `${copied.origin}/`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const cdp = await page.context().newCDPSession(page);
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  const stop = async () => {
    copied.server.closeAllConnections();
    await new Promise((resolve) => { copied.server.close(resolve); });
  };
  await stop();
  for (const address of ['/', '/?left=1&right=3', '/index.html?x']) {
    await page.goto(`${copyOrigin}${address}`);
    await page.evaluate(() => window.trapezoid.idle());
    for (const key of keysOf('1\r3\r10\r')) await press(page, key);
    assert.match(await page.evaluate(() => window.trapezoid.screen), / The approximate area is {6}10\.68\n/, address);
  }
  // A new build: another style, another version of the service worker.
  fs.appendFileSync(path.join(copy, 'page.css'), '\n#status { color: rgb(1, 2, 3); }\n');
  const worker = path.join(copy, 'service-worker.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/^const version = .*$/m, "const version = 'next';"));
  copied = await serve(copy, port); // the same origin again
  copies.push(copied.server);
  const colour = () => page.evaluate(() => getComputedStyle(document.getElementById('status')).color);
  await page.reload();
  // The new version kept, the old one dropped.
  const kept = () => page.evaluate(async () => (await caches.keys()).filter((name) => name.startsWith('trapezoid ')));
  for (let names = await kept(); !(names.length === 1 && names[0].endsWith(' next')); names = await kept()) {
    await sleep(50);
  }
  await page.reload();
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(await colour(), 'rgb(1, 2, 3)');
  await stop();
  await page.reload();
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(await colour(), 'rgb(1, 2, 3)');
  await page.close();
});

test('the page asks no other host and shows no error', () => {
  assert.ok(served.length > 0);
  const ours = [origin, copyOrigin].filter((o) => o !== null)
    .flatMap((o) => [`${o}/`, `blob:${o}/`]).concat([`file://${pageDir}/`, 'blob:null/']);
  for (const url of served) {
    assert.ok(ours.some((prefix) => url.startsWith(prefix)), url);
  }
  assert.deepEqual(problems, []);
});
