// What the page's tests and its figures share: the page's folder served as
// a static web server would serve it, on 127.0.0.1, and Debian's Chromium
// (no browser of the driver's own) with a fresh profile and nothing fetched
// in the background.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const pageDir = process.env.TRAPEZOID_PAGE || path.join(root, 'build-web', 'page');
const program = process.env.TRAPEZOID_PROGRAM || path.join(root, 'build', 'trapezoid');
const npmModules = process.env.TRAPEZOID_NPM || path.join(root, 'build-web', 'npm', 'node_modules');
const { chromium } = require(path.join(npmModules, 'playwright-core'));

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves the page's folder (or another, on a given port); resolves to the
// server and its origin.
async function serve(folder = pageDir, port = 0) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => { server.listen(port, '127.0.0.1', resolve); });
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// The browser, its profile a fresh folder in `scratch`, and its home there
// too, so that it leaves nothing in the user's. The driver adds --headless,
// and --no-sandbox where the sandbox is off: only for root, whom Chromium's
// sandbox refuses. `options` add to the context's (a phone's viewport and
// touch).
function launch(scratch, options = {}) {
  const home = fs.mkdtempSync(path.join(scratch, 'home-'));
  return chromium.launchPersistentContext(fs.mkdtempSync(path.join(scratch, 'profile-')), {
    executablePath: '/usr/bin/chromium',
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home },
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
    ...options,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

module.exports = { pageDir, program, serve, launch };
