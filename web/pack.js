// The build's last step for the page (web/program.cmake runs it with node):
//   node pack.js PROGRAM_DIR PAGE_DIR FILE...
// (the FILEs: the page's other files, already in PAGE_DIR) writes into
// PAGE_DIR
// - program.js: the program as Emscripten wrote it (PROGRAM_DIR/trapezoid.js)
//   inside a function, trapezoidProgram, whose text the page also hands to a
//   worker of its own (a worker made from a blob, which a page opened from
//   the file system may make too), and its WebAssembly
//   (PROGRAM_DIR/trapezoid.wasm) inside the same script as base64, so that
//   nothing is fetched: a page opened from the file system may fetch
//   nothing;
// - service-worker.js: web/service-worker.js with the list of the page's
//   files and their version (a digest of them all), so that a new build is a
//   new service worker, which replaces the files kept for offline use.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const [programDir, pageDir, ...others] = process.argv.slice(2);
if (!programDir || !pageDir || others.length === 0) {
  console.error('usage: node pack.js PROGRAM_DIR PAGE_DIR FILE...');
  process.exit(2);
}

const script = fs.readFileSync(path.join(programDir, 'trapezoid.js'), 'utf8');
const wasm = fs.readFileSync(path.join(programDir, 'trapezoid.wasm'));
const program = `// The program, built by Emscripten from the C++ sources (see web/pack.js).
function trapezoidProgram() {
${script}
return createTrapezoid;
}
var trapezoidWasm = '${wasm.toString('base64')}';
`;
const write = (name, text) => {
  // Rewritten only when it changes, so that an unchanged build keeps its date.
  const file = path.join(pageDir, name);
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) fs.writeFileSync(file, text);
};
write('program.js', program);

const worker = 'service-worker.js';
const files = [...others, 'program.js'].sort();
const digest = crypto.createHash('sha256');
for (const name of files) {
  digest.update(`${name}\0`);
  digest.update(fs.readFileSync(path.join(pageDir, name)));
}
const template = fs.readFileSync(path.join(__dirname, worker), 'utf8');
const filled = template
  .replace(/^const version = .*$/m, `const version = '${digest.digest('hex').slice(0, 16)}';`)
  .replace(/^const files = .*$/m, `const files = ${JSON.stringify(files)};`);
if (filled === template) {
  console.error(`pack.js: ${worker} has no version or file list to fill in`);
  process.exit(1);
}
write(worker, filled);
