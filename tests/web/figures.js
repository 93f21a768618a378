// The page's figures: the weight of each file (and gzipped), the time from
// loading the page to the program's first prompt, the area of 65535 sections
// in the page against the Linux program (a file of such problems, one job
// each, runs taken in turn), how far the page stays free while a file of
// 2,000 such problems runs (a 10 ms timer's firings during the run), and the
// browser's memory after a session.
//
//   node tests/web/figures.js [runs]        (default 5 runs of each)
// with the same variables as page_test.js.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const { pageDir, program, serve, launch } = require('./browser');

const runs = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const min = (values) => Math.min(...values);

async function main() {
  console.log(`processor: ${os.cpus()[0].model}`);
  console.log('page weight (bytes, gzipped -9):');
  let total = 0;
  let totalGzipped = 0;
  for (const name of fs.readdirSync(pageDir).sort()) {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    totalGzipped += gzipped;
    console.log(`  ${name.padEnd(16)} ${String(bytes.length).padStart(8)} ${String(gzipped).padStart(8)}`);
  }
  console.log(`  ${'all'.padEnd(16)} ${String(total).padStart(8)} ${String(totalGzipped).padStart(8)}`);

  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'trapezoid-figures-'));
  const { server, origin } = await serve();
  const browser = await launch(scratch);
  try {
    const page = await browser.newPage();
    const firstPrompts = [];
    for (let i = 0; i < runs; i += 1) {
      await page.goto(`${origin}/`);
      await page.waitForFunction(() => window.trapezoid.firstPrompt !== null);
      firstPrompts.push(await page.evaluate(() => window.trapezoid.firstPrompt));
    }
    console.log(`load to first prompt (ms): median ${median(firstPrompts).toFixed(1)}, min ${min(firstPrompts).toFixed(1)}`);

    // 200 problems of 65535 sections each, then a count of 0.
    let problems = '';
    for (let i = 0; i < 200; i += 1) problems += `${-i / 3}\n${10 + i}\n65535\n`;
    problems += '0\n1\n0\n';
    const file = path.join(scratch, 'problems.txt');
    fs.writeFileSync(file, problems);
    const inPage = [];
    const native = [];
    for (let i = 0; i < runs; i += 1) {
      const started = process.hrtime.bigint();
      childProcess.execFileSync(program, ['--jobs', '1'], { input: problems });
      native.push(Number(process.hrtime.bigint() - started) / 1e6);
      inPage.push(await page.evaluate((text) => new Promise((resolve) => {
        const started = performance.now();
        window.trapezoid.runFile(text);
        const wait = () => {
          if (window.trapezoid.exitCode !== null) resolve(performance.now() - started);
          else setTimeout(wait, 0);
        };
        wait();
      }), problems));
    }
    const ratios = inPage.map((ms, i) => ms / native[i]);
    console.log(`200 areas of 65535 sections (ms): page median ${median(inPage).toFixed(1)} min ${min(inPage).toFixed(1)}; ` +
      `Linux program median ${median(native).toFixed(1)} min ${min(native).toFixed(1)}; ` +
      `ratio page/Linux median ${median(ratios).toFixed(2)} min ${min(ratios).toFixed(2)}`);

    // 2,000 problems of 65535 sections: the page's own 10 ms timer, counted
    // while the file runs, against the firings the run's time would give.
    let many = '';
    for (let i = 0; i < 2000; i += 1) many += `${-i / 7}\n${5 + i / 3}\n65535\n`;
    many += '0\n1\n0\n';
    const blocking = [];
    for (let i = 0; i < runs; i += 1) {
      blocking.push(await page.evaluate((text) => new Promise((resolve) => {
        let firings = 0;
        const timer = setInterval(() => { firings += 1; }, 10);
        const started = performance.now();
        window.trapezoid.runFile(text);
        const wait = () => {
          if (window.trapezoid.exitCode !== null) {
            clearInterval(timer);
            resolve({ ms: performance.now() - started, firings });
          } else {
            setTimeout(wait, 0);
          }
        };
        wait();
      }), many));
    }
    const mid = [...blocking].sort((a, b) => a.ms - b.ms)[Math.floor(blocking.length / 2)];
    console.log(`a file of 2,000 problems of 65535 sections: median run ${mid.ms.toFixed(0)} ms, ` +
      `a 10 ms timer fired ${mid.firings} times (${Math.floor(mid.ms / 10)} at most)`);

    // A session: the dialogue with a few problems and their pictures.
    await page.goto(`${origin}/`);
    await page.evaluate(() => window.trapezoid.idle());
    for (const keys of ['0\r1\r2\r', '4\r-1\r7\r', '-2.5\r10\r65535\r']) {
      await page.evaluate((k) => window.trapezoid.type(k), keys);
      await page.evaluate(() => window.trapezoid.idle());
    }
    const cdp = await browser.newCDPSession(page);
    await cdp.send('Performance.enable');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const metric = (name) => metrics.find((m) => m.name === name).value;
    // The browser's processes (those of this profile), each counted by its
    // proportional share of the pages it shares with the others.
    const pids = childProcess.execFileSync('ps', ['-eo', 'pid=,args='], { encoding: 'utf8' })
      .split('\n').filter((line) => line.includes(scratch)).map((line) => line.trim().split(/\s+/)[0]);
    const pss = pids.reduce((sum, pid) => {
      try {
        const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
        return sum + Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      } catch {
        return sum;
      }
    }, 0);
    console.log(`memory after a session: JS heap used ${(metric('JSHeapUsedSize') / 1048576).toFixed(1)} MiB ` +
      `of ${(metric('JSHeapTotalSize') / 1048576).toFixed(1)} MiB; the browser's ${pids.length} processes ` +
      `${(pss / 1024).toFixed(0)} MiB (proportional set size)`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
