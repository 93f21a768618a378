// That Asyncify leaves the area alone in the page's program: no function of
// the given libraries (the area's, the number type's) is instrumented in the
// program built with its names kept, whatever the functions are called; and
// each pattern of the list that keeps them out matches some function, so
// that a rename cannot leave it matching nothing.
//
//   node asyncify_check.js PROGRAM.wasm REMOVE-LIST WASM-DIS NM LIBRARY...
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');

const [wasm, list, wasmDis, nm, ...libraries] = process.argv.slice(2);
const run = (command, args) =>
  childProcess.execFileSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 30 });

// Each function of the program and whether it reads Asyncify's state (the
// global that asyncify_stop_unwind clears first): every instrumented
// function does, after each call that may unwind.
const text = run(wasmDis, [wasm]);
const state = /\n \(func \$asyncify_stop_unwind\n\s*\(global\.set \$(\S+)/.exec(text);
if (!state) throw new Error(`${wasm}: no Asyncify state found`);
const readsState = new RegExp(`global\\.get \\$${state[1].replace(/\$/g, '\\$')}(?![\\w$])`);
// Names as the text gives them: characters outside an identifier as \hh.
const unescape = (name) => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
const functions = text.split('\n (func $').slice(1).map((body) => ({
  name: unescape(body.slice(0, body.search(/[\s)]/))),
  instrumented: readsState.test(body),
}));

// The functions the libraries define, by their demangled names.
const defined = new Set();
for (const line of run(nm, ['--defined-only', '--demangle', ...libraries]).split('\n')) {
  const symbol = /^[0-9a-f]+ [TtWw] (.+)$/.exec(line);
  if (symbol) defined.add(symbol[1]);
}

const failures = [];
const ours = functions.filter((f) => defined.has(f.name));
if (ours.length < 5) failures.push(`only ${ours.length} of the libraries' functions found in ${wasm}`);
if (!functions.some((f) => f.instrumented)) failures.push('no function instrumented at all: the check sees nothing');
for (const f of ours) if (f.instrumented) failures.push(`instrumented: ${f.name}`);
const patterns = fs.readFileSync(list, 'utf8').split('\n').filter((line) => line.trim() !== '');
for (const pattern of patterns) {
  const wildcard = new RegExp(`^${pattern.split('*').map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.*')}$`);
  if (!functions.some((f) => wildcard.test(f.name))) failures.push(`the pattern ${pattern} matches no function`);
}

if (failures.length > 0) {
  console.log(failures.join('\n'));
  console.log('0 passed, 1 failed');
  process.exit(1);
}
console.log(`${ours.length} functions of the area and the number type, none instrumented; ` +
  `${patterns.length} patterns, each matching`);
console.log('1 passed, 0 failed');
