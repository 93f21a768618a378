// The page's side of the program: the terminal widget, the keys typed into
// it and the page's buttons for them, the picture of the last problem, a
// chosen file of problems run as standard input in a worker of its own, the
// end of a run told in words, and the page kept for offline use.
//
// For tests and for users' own scripts the page has one object,
// window.trapezoid:
//   trapezoid.screen     the terminal's text: its rows (scrolled-off ones
//                        too), trailing blanks and empty rows left out
//   trapezoid.columns    the terminal's columns, the program's width
//   trapezoid.exitCode   the program's exit code once it has ended, else null
//   trapezoid.type(keys) types keys as the widget sends them ("\r" Enter,
//                        "\x7f" Backspace, "\x1b" Esc, "\x03" Ctrl-C,
//                        "\x04" Ctrl-D)
//   trapezoid.idle()     a promise: the program waits for a key, or has
//                        ended, and all its output is on the screen
//   trapezoid.picture    the SVG text of the last picture, or null
//   trapezoid.output     the output of a chosen file once the run ended, as
//                        bytes (what "Save the output" saves), or null
//   trapezoid.runFile(bytes)  runs bytes (a string or a Uint8Array) as a
//                        file of problems
//   trapezoid.stop()     stops a file's run as a break does (Stop)
//   trapezoid.restart()  starts the dialogue again
//   trapezoid.firstPrompt  milliseconds from the page's start to the
//                        program's first wait for a key
'use strict';

// A chosen file's run, apart from the page: in a worker made from a blob
// (this function's own text, after the program's), or, where the browser
// makes no worker, on the page's thread, talking through a message port all
// the same. `scope` is the worker's global scope or that port. The program
// gives way to the scope's messages every 20 ms (at its next look for a
// break, platform/web/terminal_io.cpp), so that a stop is seen there; the
// page is sent what is new at most every 100 ms: the progress, the bytes for
// the screen, the last picture; and at the end all of the output, in one
// buffer.
function runFileApart(scope, createTrapezoid) {
  'use strict';

  let input = null;
  let at = 0;
  let output = new Uint8Array(1 << 16); // standard output, grown by doubling
  let outputLength = 0;
  let screen = []; // what both streams wrote since the last message
  let picture = null;
  let stopped = false;
  let gaveWay = performance.now();
  let sent = 0;
  const encoder = new TextEncoder();

  const keep = (bytes) => {
    if (outputLength + bytes.length > output.length) {
      let size = output.length * 2;
      while (size < outputLength + bytes.length) size *= 2;
      const grown = new Uint8Array(size);
      grown.set(output.subarray(0, outputLength));
      output = grown;
    }
    output.set(bytes, outputLength);
    outputLength += bytes.length;
  };
  const send = () => {
    const length = screen.reduce((n, part) => n + part.length, 0);
    const bytes = new Uint8Array(length);
    let offset = 0;
    for (const part of screen) {
      bytes.set(part, offset);
      offset += part.length;
    }
    screen = [];
    scope.postMessage({ type: 'progress', read: at, screen: bytes, picture }, [bytes.buffer]);
    picture = null;
    sent = performance.now();
  };
  const page = {
    readsKeys: () => false,
    columns: () => 80,
    takeResized: () => false,
    write(fd, bytes) {
      if (fd === 1) keep(bytes);
      screen.push(bytes);
    },
    read(capacity) {
      const bytes = input.subarray(at, at + capacity);
      at += bytes.length;
      return bytes;
    },
    awaitKeys: () => Promise.resolve(new Uint8Array(0)),
    dropKeys() {},
    picture(bytes) { picture = bytes; },
    breakState() {
      if (stopped) return 1;
      return performance.now() - gaveWay >= 20 ? 2 : 0;
    },
    giveWay() {
      if (performance.now() - sent >= 100) send();
      return new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          gaveWay = performance.now();
          resolve();
        };
        channel.port2.postMessage(null);
      });
    },
  };
  const isExit = (reason) => reason && reason.name === 'ExitStatus';
  if (typeof self !== 'undefined' && scope === self) {
    self.addEventListener('unhandledrejection', (event) => {
      if (isExit(event.reason)) event.preventDefault();
    });
  }
  scope.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'stop') {
      stopped = true;
      return;
    }
    input = message.input;
    const line = (text) => { screen.push(encoder.encode(`${text}\r\n`)); };
    createTrapezoid({
      arguments: ['--jobs', '1', '--plot', 'picture.svg'],
      trapezoidPage: page,
      print: line,
      printErr: line,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(message.wasm, imports).then((instance) => receive(instance, message.wasm));
        return {};
      },
      onExit(code) {
        send();
        const whole = output.buffer;
        scope.postMessage({ type: 'ended', code, output: whole, length: outputLength }, [whole]);
      },
    }).catch((reason) => {
      if (!isExit(reason)) scope.postMessage({ type: 'failed', reason: String(reason) });
    });
  };
}

(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const $ = (id) => document.getElementById(id);
  const session = $('session');
  const terminalBox = $('terminal');
  const loading = $('loading');
  const statusLine = $('status');
  const breakButton = $('break');
  const endButton = $('end-input');
  const againButton = $('again');
  const problemsInput = $('problems');
  const progressLine = $('progress-line');
  const progressBar = $('progress');
  const progressText = $('progress-text');
  const stopButton = $('stop');
  const saveLink = $('save');
  const pictureSide = $('picture-side');
  const pictureBox = $('picture');
  const pictureCaption = $('picture-caption');

  // What this browser lacks, told in words, and nothing run.
  function cannotRun(reason) {
    loading.hidden = true;
    session.setAttribute('aria-busy', 'false');
    statusLine.textContent = `The program cannot run here: ${reason}`;
  }
  if (typeof WebAssembly !== 'object') {
    cannotRun('this browser has no WebAssembly. A current Chrome, Edge, Firefox or Safari has it.');
    return;
  }
  // The program is built with WebAssembly's 128-bit vectors (SIMD): a
  // function returning one, which a browser without them does not take.
  const hasVectors = WebAssembly.validate(new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11,
  ]));
  if (!hasVectors) {
    cannotRun('this browser lacks the 128-bit vectors of WebAssembly (SIMD), which every current '
      + 'browser has. Please update it.');
    return;
  }
  if (typeof Terminal !== 'function' || typeof Unicode11Addon !== 'object'
      || typeof trapezoidProgram !== 'function' || typeof trapezoidWasm !== 'string') {
    cannotRun('a file of the page is missing (xterm.js, addon-unicode11.js or program.js). '
      + 'Copy the whole folder, with every file in it, and open its index.html.');
    return;
  }

  // The WebAssembly, inside program.js, compiled once for every run.
  const wasm = (() => {
    const text = atob(trapezoidWasm);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
    return WebAssembly.compile(bytes);
  })();
  const createTrapezoid = trapezoidProgram();

  const narrow = () => window.innerWidth < 600;
  const term = new Terminal({
    cols: 80,
    rows: 24,
    scrollback: 1000,
    fontFamily: 'monospace',
    fontSize: narrow() ? 14 : 15,
    allowProposedApi: true,
  });
  // The columns of wide characters as Unicode 11 gives them, nearer the
  // program's own table than the widget's default.
  term.loadAddon(new Unicode11Addon.Unicode11Addon());
  term.unicode.activeVersion = '11';
  term.open(terminalBox);
  term.textarea.setAttribute('aria-label', "The program's input: type numbers, each followed by Enter");

  // On a touch screen, the keyboard of numbers (digits, point, minus where
  // it has them; the page's own buttons give minus and Enter), and letters
  // at a touch of "abc".
  const touch = window.matchMedia('(pointer: coarse)').matches;
  const lettersButton = $('key-letters');
  const setKeyboard = (letters) => {
    term.textarea.setAttribute('inputmode', letters ? 'text' : 'decimal');
    term.textarea.setAttribute('enterkeyhint', 'enter');
    lettersButton.setAttribute('aria-pressed', String(letters));
    lettersButton.textContent = letters ? '123' : 'abc';
  };
  if (touch) setKeyboard(false);

  // The program's end leaves the module by an exception (its exit status)
  // that may surface after a resumed wait: it is the end, not an error.
  const isExit = (reason) => reason && reason.name === 'ExitStatus';
  window.addEventListener('unhandledrejection', (event) => {
    if (isExit(event.reason)) event.preventDefault();
  });
  window.addEventListener('error', (event) => {
    if (isExit(event.error)) event.preventDefault();
  });

  // The dialogue for assistive technology: the widget's rows are hidden from
  // it (and its own screen-reader mode would refuse text that touch
  // keyboards insert), so the page keeps a log of the dialogue's lines, a
  // live region: each line once complete, and the line the program waits
  // on (its prompt) when the wait begins, so that each new line is read out
  // but not each key.
  const log = $('dialogue-log');
  let logged = 0; // the buffer's lines (unwrapped) the log has complete
  let logPending = null; // the log's entry of the line not yet complete
  function clearLog() {
    log.replaceChildren();
    logged = 0;
    logPending = null;
  }
  function logLine(text, complete) {
    const shown = text;
    if (logPending !== null) {
      if (logPending.textContent !== shown) logPending.textContent = shown;
      if (complete) logPending = null;
      return;
    }
    if (text === '') return; // an empty row is no line to read
    const entry = document.createElement('div');
    entry.textContent = shown;
    log.append(entry);
    while (log.childElementCount > 500) log.firstElementChild.remove();
    if (!complete) logPending = entry;
  }
  function syncLog() {
    const buffer = term.buffer.active;
    const cursor = buffer.baseY + buffer.cursorY;
    let y = Math.max(logged, cursor - 1000);
    while (y <= cursor) {
      let text = buffer.getLine(y) ? buffer.getLine(y).translateToString(true) : '';
      let next = y + 1;
      while (next < buffer.length && buffer.getLine(next) && buffer.getLine(next).isWrapped) {
        text += buffer.getLine(next).translateToString(true);
        next += 1;
      }
      const complete = next <= cursor;
      if (complete || logPending === null) logLine(text.replace(/\s+$/, ''), complete);
      if (!complete) break;
      y = next;
      logged = y;
    }
  }
  // Once what was written before is on the screen.
  const afterWrites = (then) => {
    writing += 1;
    term.write('', () => {
      writing -= 1;
      then();
    });
  };

  let run = null; // the run on the screen now
  let writing = 0; // writes not yet on the screen
  let firstPrompt = null;
  let saveUrl = null;

  function show(bytes) {
    writing += 1;
    term.write(bytes, () => { writing -= 1; });
  }

  // The widget as wide as its room, 80 columns at most: the program's
  // width. A change while a line is edited redraws it, as a resized
  // terminal does.
  const padding = 4;
  function cellWidth() {
    const dimensions = term._core && term._core._renderService && term._core._renderService.dimensions;
    if (dimensions && dimensions.css && dimensions.css.cell.width > 0) return dimensions.css.cell.width;
    const probe = document.createElement('span');
    probe.style.cssText = `position:absolute;visibility:hidden;font-family:monospace;font-size:${term.options.fontSize}px`;
    probe.textContent = 'W'.repeat(100);
    document.body.append(probe);
    const width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    return width;
  }
  function fit() {
    const size = narrow() ? 14 : 15;
    if (term.options.fontSize !== size) term.options.fontSize = size;
    const cell = cellWidth();
    if (!(cell > 0)) return;
    document.documentElement.style.setProperty('--terminal-width', `${Math.ceil(cell * 80) + 2 * padding}px`);
    const room = terminalBox.clientWidth - 2 * padding;
    const columns = Math.max(10, Math.min(80, Math.floor(room / cell)));
    if (columns !== term.cols) {
      term.resize(columns, term.rows);
      if (run !== null && run.wake !== null) {
        run.resized = true;
        run.wake(true);
      } else if (run !== null) {
        run.resized = true;
      }
    }
    fitPicture();
  }

  // The picture as large as the screen shows whole: beside the dialogue
  // from the top of the page's main part, below it on its own.
  function fitPicture() {
    const svg = pictureBox.querySelector('svg');
    if (svg === null) return;
    const box = svg.viewBox.baseVal;
    if (!box || !(box.width > 0 && box.height > 0)) return;
    const beside = Math.abs(pictureSide.offsetTop - session.offsetTop) < 8;
    const top = beside ? pictureSide.getBoundingClientRect().top + window.scrollY : 0;
    const room = window.innerHeight - top - pictureCaption.offsetHeight - 24;
    pictureBox.style.maxWidth = `${Math.max(160, Math.floor((room * box.width) / box.height))}px`;
  }

  const noPicture = pictureCaption.textContent;
  function clearPicture() {
    pictureBox.replaceChildren();
    pictureBox.hidden = true;
    pictureCaption.textContent = noPicture;
  }
  // The SVG itself in the page, so that its own title and description are
  // the picture's accessible name and description.
  function showPicture(bytes) {
    const parsed = new DOMParser().parseFromString(decoder.decode(bytes), 'image/svg+xml');
    const svg = parsed.documentElement;
    if (svg.namespaceURI !== 'http://www.w3.org/2000/svg' || svg.localName !== 'svg') return;
    pictureBox.replaceChildren(document.importNode(svg, true));
    pictureBox.hidden = false;
    pictureCaption.textContent = 'The last problem: the trapezoids under the curve, whose areas add up '
      + 'to the answer, and the slivers between their tops and the curve, the rule\'s error.';
    fitPicture();
  }

  // The end in words, beside its number. An exit code 0 is a count of 0 or
  // the end of input: which, the last prompt the program wrote tells (the
  // count's, or the left point's).
  function describe(thisRun, code) {
    if (code === 0) {
      const text = thisRun.tail;
      if (text.lastIndexOf('How many sections do you want :') > text.lastIndexOf('Input Left Point :')) {
        return 'The program ended: a count of 0 sections ends it. Exit code 0.';
      }
      return thisRun.file
        ? 'The program ended: the file ended after its last problem. Exit code 0.'
        : 'The program ended: the input ended (End input or Ctrl+D on an empty line, or Ctrl+Z then Enter). Exit code 0.';
    }
    const words = {
      100: thisRun.file
        ? 'the file ended in the middle of a problem, before its three numbers'
        : 'the input ended in the middle of a problem, before its three numbers',
      101: 'its output could not be written',
      106: 'a line did not start with a number of the form it reads (such as 12.5, -3 or 1e3)',
      205: 'a result was too large for its numbers (2^127, about 1.7·10^38, or more)',
    };
    if (code === 255) return 'The program was stopped by a break (Break, Stop or Ctrl+C). Exit code 255.';
    if (words[code]) return `The program stopped: ${words[code]}, runtime error ${code}. Exit code ${code}.`;
    if (code >= 100) return `The program stopped by runtime error ${code}. Exit code ${code}.`;
    return `The program ended with exit code ${code}.`;
  }

  function controls() {
    const going = run !== null && !run.ended;
    breakButton.disabled = !going;
    endButton.disabled = !going || run.file;
    progressLine.hidden = !(run !== null && run.file && !run.ended);
  }

  function ended(thisRun, code) {
    thisRun.ended = true;
    thisRun.exitCode = code;
    if (run !== thisRun) return;
    statusLine.textContent = describe(thisRun, code);
    controls();
    afterWrites(syncLog);
    if (thisRun.output !== null) {
      if (saveUrl !== null) URL.revokeObjectURL(saveUrl);
      saveUrl = URL.createObjectURL(new Blob([thisRun.output], { type: 'text/plain' }));
      saveLink.href = saveUrl;
      saveLink.hidden = false;
    }
  }

  function gotFirstPrompt() {
    if (firstPrompt !== null) return;
    firstPrompt = performance.now();
    loading.hidden = true;
    session.setAttribute('aria-busy', 'false');
  }

  // What the last bytes written say of the prompt the program stands at.
  function keepTail(thisRun, bytes) {
    thisRun.tail = (thisRun.tail + decoder.decode(bytes.subarray(Math.max(0, bytes.length - 256)))).slice(-256);
  }

  // What the program's standard handles (platform/web/terminal_io.cpp) and
  // its picture (platform/web/replace_file.cpp) ask of the page, for the
  // dialogue.
  function pageSide(thisRun) {
    const take = (capacity) => {
      const parts = [];
      let length = 0;
      while (thisRun.keys.length > 0 && length < capacity) {
        let part = thisRun.keys[0];
        if (length + part.length > capacity) {
          thisRun.keys[0] = part.subarray(capacity - length);
          part = part.subarray(0, capacity - length);
        } else {
          thisRun.keys.shift();
        }
        parts.push(part);
        length += part.length;
      }
      const bytes = new Uint8Array(length);
      let offset = 0;
      for (const part of parts) {
        bytes.set(part, offset);
        offset += part.length;
      }
      return bytes;
    };
    return {
      readsKeys: () => true,
      columns: () => term.cols,
      takeResized() {
        const resized = thisRun.resized;
        thisRun.resized = false;
        return resized;
      },
      write(fd, bytes) {
        keepTail(thisRun, bytes);
        if (run === thisRun) show(bytes);
      },
      read: () => new Uint8Array(0),
      // Typed bytes, once there are any; -1 where the widget's width changed
      // first (the line is drawn again).
      awaitKeys(capacity, timeout) {
        if (thisRun.keys.length > 0) return Promise.resolve(take(capacity));
        if (thisRun.resized) return Promise.resolve(-1);
        gotFirstPrompt();
        if (timeout < 0 && run === thisRun) afterWrites(syncLog);
        return new Promise((resolve) => {
          let timer = null;
          // Only a wait without a limit is a wait for the user; the short one
          // after Esc is still the program's.
          thisRun.waiting = timeout < 0;
          thisRun.wake = (resized) => {
            clearTimeout(timer);
            thisRun.wake = null;
            thisRun.waiting = false;
            resolve(resized === true ? -1 : take(capacity));
          };
          if (timeout >= 0) {
            timer = setTimeout(() => {
              thisRun.wake = null;
              thisRun.waiting = false;
              resolve(new Uint8Array(0));
            }, timeout);
          }
        });
      },
      // A break ends the program: the keys typed ahead are dropped.
      dropKeys() { thisRun.keys.length = 0; },
      picture(bytes) {
        thisRun.picture = decoder.decode(bytes);
        if (run === thisRun) showPicture(bytes);
      },
      breakState: () => 0,
      giveWay: () => Promise.resolve(),
    };
  }

  function instantiateWasm(imports, receive) {
    wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((reason) => cannotRun(`its WebAssembly does not compile in this browser (${reason}).`));
    return {};
  }

  function startDialogue(thisRun) {
    const fromStream = (text) => { if (run === thisRun) show(encoder.encode(`${text}\r\n`)); };
    createTrapezoid({
      // The picture is handed to the page (whatever the name), and the
      // page has one thread.
      arguments: ['--jobs', '1', '--plot', 'picture.svg'],
      trapezoidPage: pageSide(thisRun),
      print: fromStream,
      printErr: fromStream,
      instantiateWasm,
      // Called at the program's exit only (not when main returns into a
      // wait for keys).
      onExit: (code) => ended(thisRun, code),
    }).catch((reason) => {
      if (!isExit(reason) && run === thisRun) cannotRun(String(reason));
    });
  }

  // A file's run, in a worker made from a blob: the program's own text and
  // runFileApart's. Where the browser makes no such worker, the same on the
  // page's thread (it gives way to the page every 20 ms).
  let workerSource = null;
  function apart() {
    try {
      if (workerSource === null) {
        const text = `${trapezoidProgram}\n${runFileApart}\nrunFileApart(self, trapezoidProgram());\n`;
        workerSource = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
      }
      const worker = new Worker(workerSource);
      return { port: worker, end: () => worker.terminate() };
    } catch {
      const channel = new MessageChannel();
      runFileApart(channel.port2, trapezoidProgram());
      return { port: channel.port1, end: () => channel.port1.close() };
    }
  }

  const megabytes = (n) => (n < 100000 ? `${n.toLocaleString('en')} bytes`
    : `${(n / 1e6).toLocaleString('en', { maximumFractionDigits: 1 })} MB`);
  function progress(thisRun) {
    progressBar.max = Math.max(1, thisRun.input.length);
    progressBar.value = thisRun.read;
    progressText.textContent = `${megabytes(thisRun.read)} of ${megabytes(thisRun.input.length)} read`
      + (thisRun.cut ? '; the screen shows the output\'s last lines, Save keeps it all.' : '.');
  }

  // The screen shows at most the output's last 64 KiB (from a line's start):
  // about what the widget's 1000 rows keep anyway.
  const screenTail = 1 << 16;
  function showTail(thisRun, bytes) {
    if (bytes.length > screenTail) {
      let from = bytes.length - screenTail;
      while (from < bytes.length && bytes[from - 1] !== 10) from += 1;
      term.reset();
      clearLog();
      thisRun.cut = true;
      show(bytes.subarray(from));
    } else if (bytes.length > 0) {
      show(bytes);
    }
  }

  function startFile(thisRun, input) {
    thisRun.input = input;
    thisRun.read = 0;
    wasm.then((module) => {
      if (run !== thisRun) return;
      const { port, end } = apart();
      thisRun.stop = () => port.postMessage({ type: 'stop' });
      thisRun.end = end;
      port.onmessage = (event) => {
        const message = event.data;
        if (run !== thisRun) return;
        if (message.type === 'failed') {
          end();
          cannotRun(message.reason);
          return;
        }
        keepTail(thisRun, message.type === 'progress' ? message.screen : new Uint8Array(0));
        if (message.type === 'progress') {
          thisRun.read = message.read;
          showTail(thisRun, message.screen);
          if (message.picture !== null) {
            thisRun.picture = decoder.decode(message.picture);
            showPicture(message.picture);
          }
          progress(thisRun);
          return;
        }
        end();
        thisRun.output = new Uint8Array(message.output, 0, message.length);
        ended(thisRun, message.code);
      };
      if (port.addEventListener) port.addEventListener('error', (event) => {
        event.preventDefault();
        if (run === thisRun) cannotRun(`the file's run failed (${event.message || 'in its worker'}).`);
      });
      port.postMessage({ type: 'start', input, wasm: module });
      progress(thisRun);
    }).catch((reason) => cannotRun(`its WebAssembly does not compile in this browser (${reason}).`));
  }

  function stopFile() {
    if (run === null || !run.file || run.ended || run.stop === undefined) return;
    run.stop();
    statusLine.textContent = 'Stopping the run of the file…';
  }

  // A run of the program: the dialogue on the keys (input null), or a
  // chosen file's bytes as standard input. Whatever ran before is left.
  function start(input) {
    if (run !== null && run.end && !run.ended) run.end();
    term.reset();
    clearLog();
    saveLink.hidden = true;
    clearPicture();
    const thisRun = {
      file: input !== null, keys: [], wake: null, waiting: false, resized: false,
      ended: false, exitCode: null, picture: null, output: null, tail: '', cut: false,
    };
    run = thisRun;
    statusLine.textContent = input === null
      ? 'Running: type into the terminal.'
      : 'Running the chosen file of problems (one job).';
    controls();
    if (input === null) startDialogue(thisRun);
    else startFile(thisRun, input);
    term.focus();
  }

  function type(keys) {
    if (run === null || run.ended) return;
    if (run.file) {
      if (keys.includes('\x03')) stopFile();
      return;
    }
    run.keys.push(encoder.encode(keys));
    if (run.wake !== null) run.wake();
  }

  // Ctrl+C (Cmd+C) with text selected copies it, and nothing reaches the
  // program; Tab and Shift+Tab go to the page's other controls (Ctrl+I
  // still types a Tab).
  function copySelection() {
    const text = term.getSelection();
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).catch(() => {});
    }
  }
  term.attachCustomKeyEventHandler((event) => {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'c' || event.key === 'C')
        && term.hasSelection()) {
      if (event.type === 'keydown') copySelection();
      return false;
    }
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) return false;
    return true;
  });
  term.onData(type);

  // The buttons keep the terminal's focus (and a touch keyboard up) where
  // they are pressed by touch or mouse.
  const keepFocus = (button) => {
    button.addEventListener('mousedown', (event) => event.preventDefault());
  };
  const key = (id, keys) => {
    const button = $(id);
    keepFocus(button);
    button.addEventListener('click', () => {
      type(keys);
      if (run !== null && !run.ended) term.focus();
    });
  };
  key('key-minus', '-');
  key('key-enter', '\r');
  keepFocus(lettersButton);
  lettersButton.addEventListener('click', () => {
    setKeyboard(lettersButton.getAttribute('aria-pressed') !== 'true');
    term.focus();
  });
  breakButton.addEventListener('click', () => {
    if (run !== null && run.file) stopFile();
    else type('\x03');
  });
  endButton.addEventListener('click', () => {
    type('\x04');
    if (run !== null && !run.ended) term.focus();
  });
  stopButton.addEventListener('click', stopFile);
  againButton.addEventListener('click', () => start(null));
  problemsInput.addEventListener('change', async () => {
    const file = problemsInput.files[0];
    if (file === undefined) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    problemsInput.value = '';
    start(bytes);
  });

  new ResizeObserver(() => fit()).observe(session);
  window.addEventListener('resize', fit);

  // Served from a web server: the manifest (to install it) and the service
  // worker (to run it offline). From the file system the page needs neither.
  if ((location.protocol === 'http:' || location.protocol === 'https:') && 'serviceWorker' in navigator) {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    // Each load also looks for a new build (a new service worker), which
    // keeps the new files for the next load; offline, that look fails.
    navigator.serviceWorker.register('service-worker.js')
      .then((registration) => registration.update()).catch(() => {});
  }

  const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

  window.trapezoid = {
    get screen() {
      const buffer = term.buffer.active;
      const rows = [];
      for (let y = 0; y < buffer.length; y += 1) {
        rows.push(buffer.getLine(y).translateToString(true));
      }
      while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
      return rows.join('\n');
    },
    get columns() { return term.cols; },
    get exitCode() { return run === null ? null : run.exitCode; },
    get picture() { return run === null ? null : run.picture; },
    get output() { return run === null || !run.ended ? null : run.output; },
    get firstPrompt() { return firstPrompt; },
    type,
    async idle() {
      for (;;) {
        const settled = run !== null && (run.ended || (run.waiting && run.keys.length === 0));
        if (settled && writing === 0) return;
        await sleep(5);
      }
    },
    runFile(bytes) { start(typeof bytes === 'string' ? encoder.encode(bytes) : bytes); },
    stop: stopFile,
    restart() { start(null); },
  };

  fit();
  start(null);
}());
