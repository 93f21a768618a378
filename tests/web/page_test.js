// The page in headless Chromium, held against the Linux program: the same
// keys give the same screen (the Linux program's in a terminal emulator, the
// page's in its widget), each area's picture is the one --plot writes, and a
// chosen file of problems gives the same output bytes. The page is served
// from 127.0.0.1 and may ask no other host for anything, nor show an error.
//
//   node --test tests/web/
// with TRAPEZOID_PAGE (default build-web/page), TRAPEZOID_PROGRAM (the Linux
// program, default build/trapezoid), TRAPEZOID_NPM (the installed npm
// packages, default build-web/npm/node_modules) and, for the picture of
// doc/web-page.md, TRAPEZOID_SCREENSHOT (a PNG file to write).
'use strict';

const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { program, serve, launch } = require('./browser');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'trapezoid-page-'));
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

let server;
let origin;
let browser;
const served = []; // every request the browser made
const problems = []; // console errors and page errors

before(async () => {
  ({ server, origin } = await serve());
  browser = await launch(scratch);
  browser.on('request', (request) => { served.push(request.url()); });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function openPage() {
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => { problems.push(`page: ${error.message}`); });
  await page.goto(`${origin}/`);
  await page.evaluate(() => window.trapezoid.idle());
  return page;
}

// A key as a person types it into the widget.
async function press(page, key) {
  const named = { '\r': 'Enter', '\x7f': 'Backspace', '\x1b': 'Escape', '\x03': 'Control+c', '\x04': 'Control+d' };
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

// The Linux program in a terminal emulator of 80 by 24 with the same keys,
// one at a time: its screen (with what scrolled off) and exit code.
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
// waits for the next (or has ended), not after a fixed pause; done once it
// has ended or waits for a key, and its screen shows `expected` (the
// page's), or has stopped changing without it.
async function onLinux(keys, expected) {
  const name = `linux-${Math.random().toString(36).slice(2)}`;
  const socket = path.join(scratch, name); // the emulator's server, in the scratch folder
  tmux(socket, 'new-session', '-d', '-x', '80', '-y', '24', '-s', 'run', 'sleep 1000');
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
    // The screen as the emulator shows it once it has caught up with the
    // program's last output, and the status once the program has ended and
    // its status file is written; a screen that differs is told by the
    // comparison after a minute without change.
    const done = () => rowsOf(capture()) === expected && (ended() || waitsForAKey(pid));
    await waitUntil(done, capture, 'the expected screen').catch(() => {});
    const status = ended() ? fs.readFileSync(statusFile, 'utf8').trim() : '';
    return { screen: rowsOf(capture()), exitCode: status === '' ? null : Number(status) };
  } finally {
    tmux(socket, 'kill-server');
  }
}

async function inPage(keys) {
  const page = await openPage();
  for (const key of keys) await press(page, key);
  const result = await page.evaluate(() => ({ screen: window.trapezoid.screen, exitCode: window.trapezoid.exitCode }));
  await page.close();
  return { screen: rowsOf(result.screen), exitCode: result.exitCode };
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
    const linux = await onLinux(transcript.keys, page.screen);
    assert.equal(page.screen, linux.screen);
    assert.match(page.screen, transcript.shows || /^\n Input Left Point : /);
    assert.equal(linux.exitCode, transcript.exitCode);
    assert.equal(page.exitCode, transcript.exitCode);
  });
}

test('the page tells how the program ended and starts it again', async () => {
  const page = await openPage();
  const ending = () => page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    again: !document.getElementById('ended').hidden,
    exitCode: window.trapezoid.exitCode,
  }));
  assert.deepEqual(await ending(), { status: 'Running: type into the terminal.', again: false, exitCode: null });
  for (const key of keysOf('0\r1\r2\r1\r2x\r')) await press(page, key);
  assert.equal(await page.evaluate(() => document.getElementById('picture').hidden), false);
  assert.deepEqual(await ending(),
    { status: 'The program ended by runtime error 106. Exit code 106.', again: true, exitCode: 106 });
  await page.click('#again');
  await page.evaluate(() => window.trapezoid.idle());
  assert.equal(await page.evaluate(() => document.getElementById('picture').hidden), true);
  assert.equal(rowsOf(await page.evaluate(() => window.trapezoid.screen)), '\n Input Left Point :');
  // No suspending in a page: Ctrl-Z on an empty line marks the end of input.
  await page.keyboard.press('Control+z');
  await press(page, '\r');
  assert.deepEqual(await ending(),
    { status: 'The program ended: a count of 0, or the end of input. Exit code 0.', again: true, exitCode: 0 });
  assert.equal(rowsOf(await page.evaluate(() => window.trapezoid.screen)), '\n Input Left Point : ^Z');
  await page.close();
});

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
    await page.waitForFunction((svg) => window.trapezoid.picture === svg, expected, { timeout: 300000 })
      .catch(() => {});
    assert.equal(await page.evaluate(() => window.trapezoid.picture), expected);
    const shown = await page.evaluate(() => document.getElementById('picture').src);
    assert.match(shown, /^blob:/);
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
  await page.waitForFunction(() => window.trapezoid.exitCode !== null, null, { timeout: 300000 });
  const download = page.waitForEvent('download');
  await page.click('#save');
  const saved = path.join(scratch, 'saved.txt');
  await (await download).saveAs(saved);
  const result = { output: fs.readFileSync(saved), exitCode: await page.evaluate(() => window.trapezoid.exitCode) };
  await page.close();
  return result;
}

function linuxOutput(contents) {
  const run = childProcess.spawnSync(program, [], { input: contents });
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

test('the page asks no other host and shows no error', () => {
  assert.ok(served.length > 0);
  for (const url of served) {
    assert.ok(url.startsWith(`${origin}/`) || url.startsWith(`blob:${origin}/`), url);
  }
  assert.deepEqual(problems, []);
});
