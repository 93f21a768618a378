// The page's side of the program: the terminal widget, the keys typed into
// it, the picture of the last problem, a chosen file of problems run as
// standard input, and the end of a run.
//
// For tests and for users' own scripts the page has one object,
// window.trapezoid:
//   trapezoid.screen     the terminal's text: its rows (scrolled-off ones
//                        too), trailing blanks and empty rows left out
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
//   trapezoid.restart()  starts the dialogue again
//   trapezoid.firstPrompt  milliseconds from the page's start to the
//                        program's first wait for a key
'use strict';

(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const statusLine = document.getElementById('status');
  const endedLine = document.getElementById('ended');
  const againButton = document.getElementById('again');
  const problemsInput = document.getElementById('problems');
  const saveLink = document.getElementById('save');
  const pictureImage = document.getElementById('picture');
  const pictureCaption = document.getElementById('picture-caption');

  const term = new Terminal({
    cols: 80, rows: 24, scrollback: 1000, fontFamily: 'monospace', allowProposedApi: true,
  });
  // The columns of wide characters as Unicode 11 gives them, nearer the
  // program's own table than the widget's default.
  term.loadAddon(new Unicode11Addon.Unicode11Addon());
  term.unicode.activeVersion = '11';
  term.open(document.getElementById('terminal'));

  // The program's end leaves the module by an exception (its exit status)
  // that may surface after a resumed wait: it is the end, not an error.
  const isExit = (reason) => reason && reason.name === 'ExitStatus';
  window.addEventListener('unhandledrejection', (event) => {
    if (isExit(event.reason)) event.preventDefault();
  });
  window.addEventListener('error', (event) => {
    if (isExit(event.error)) event.preventDefault();
  });

  let run = null; // the run on the screen now
  let writing = 0; // writes not yet on the screen
  let pictureUrl = null;
  let firstPrompt = null;

  function show(bytes) {
    writing += 1;
    term.write(bytes, () => { writing -= 1; });
  }

  function describe(code) {
    if (code === 0) return 'The program ended: a count of 0, or the end of input. Exit code 0.';
    if (code === 255) return 'The program was stopped by a break (Ctrl-C). Exit code 255.';
    if (code >= 100) return `The program ended by runtime error ${code}. Exit code ${code}.`;
    return `The program ended with exit code ${code}.`;
  }

  const noPicture = pictureCaption.textContent;
  function clearPicture() {
    if (pictureUrl !== null) URL.revokeObjectURL(pictureUrl);
    pictureUrl = null;
    pictureImage.hidden = true;
    pictureImage.removeAttribute('src');
    pictureCaption.textContent = noPicture;
  }

  function showPicture(bytes) {
    if (pictureUrl !== null) URL.revokeObjectURL(pictureUrl);
    pictureUrl = URL.createObjectURL(new Blob([bytes], { type: 'image/svg+xml' }));
    pictureImage.src = pictureUrl;
    pictureImage.hidden = false;
    pictureCaption.textContent = 'The last problem, as --plot draws it.';
  }

  function ended(thisRun, code) {
    thisRun.ended = true;
    thisRun.exitCode = code;
    if (run !== thisRun) return;
    statusLine.textContent = describe(code);
    endedLine.hidden = false;
    if (thisRun.input !== null) {
      thisRun.saved = new Blob(thisRun.output, { type: 'text/plain' });
      saveLink.href = URL.createObjectURL(thisRun.saved);
      saveLink.hidden = false;
    }
  }

  // What the program's standard handles (platform/terminal_io_web.cpp) and
  // its picture (platform/replace_file_web.cpp) ask of the page, for one run.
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
      let at = 0;
      for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
      }
      return bytes;
    };
    return {
      readsKeys: () => thisRun.input === null,
      columns: () => term.cols,
      write(fd, bytes) {
        if (thisRun.input !== null && fd === 1) thisRun.output.push(bytes);
        if (run === thisRun) show(bytes);
      },
      read(capacity) {
        const bytes = thisRun.input.subarray(thisRun.at, thisRun.at + capacity);
        thisRun.at += bytes.length;
        return bytes;
      },
      awaitKeys(capacity, timeout) {
        if (thisRun.keys.length > 0) return Promise.resolve(take(capacity));
        if (firstPrompt === null) firstPrompt = performance.now();
        return new Promise((resolve) => {
          let timer = null;
          // Only a wait without a limit is a wait for the user; the short one
          // after Esc is still the program's.
          thisRun.waiting = timeout < 0;
          thisRun.wake = () => {
            clearTimeout(timer);
            thisRun.wake = null;
            thisRun.waiting = false;
            resolve(take(capacity));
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
    };
  }

  // The program is built with WebAssembly's 128-bit vectors (SIMD): a
  // function returning one, which a browser without them does not take.
  const hasVectors = WebAssembly.validate(new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11,
  ]));

  // A run of the program: the dialogue on the keys (input null), or a
  // chosen file's bytes as standard input.
  function start(input) {
    if (!hasVectors) {
      statusLine.textContent = 'This browser cannot run the program: it lacks the 128-bit vectors '
        + 'of WebAssembly (SIMD), which every current browser has. Please update it.';
      return;
    }
    term.reset();
    endedLine.hidden = true;
    saveLink.hidden = true;
    if (saveLink.href) URL.revokeObjectURL(saveLink.href);
    clearPicture();
    const thisRun = {
      input, at: 0, output: [], keys: [], wake: null, waiting: false,
      ended: false, exitCode: null, picture: null, saved: null,
    };
    run = thisRun;
    statusLine.textContent = input === null
      ? 'Running: type into the terminal.'
      : 'Running the chosen file of problems (one job).';
    const fromStream = (text) => { if (run === thisRun) show(encoder.encode(`${text}\r\n`)); };
    createTrapezoid({
      // The picture is handed to the page (whatever the name), and the
      // page has one thread.
      arguments: ['--jobs', '1', '--plot', 'picture.svg'],
      trapezoidPage: pageSide(thisRun),
      print: fromStream,
      printErr: fromStream,
      // Called at the program's exit only (not when main returns into a
      // wait for keys).
      onExit: (code) => ended(thisRun, code),
    }).catch((reason) => {
      if (!isExit(reason)) statusLine.textContent = `The program could not run: ${reason}`;
    });
    term.focus();
  }

  term.onData((data) => {
    if (run === null || run.ended || run.input !== null) return;
    run.keys.push(encoder.encode(data));
    if (run.wake !== null) run.wake();
  });

  againButton.addEventListener('click', () => start(null));
  problemsInput.addEventListener('change', async () => {
    const file = problemsInput.files[0];
    if (file === undefined) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    problemsInput.value = '';
    start(bytes);
  });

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
    get exitCode() { return run === null ? null : run.exitCode; },
    get picture() { return run === null ? null : run.picture; },
    get output() {
      if (run === null || !run.ended || run.input === null) return null;
      const bytes = new Uint8Array(run.output.reduce((n, part) => n + part.length, 0));
      let at = 0;
      for (const part of run.output) {
        bytes.set(part, at);
        at += part.length;
      }
      return bytes;
    },
    get firstPrompt() { return firstPrompt; },
    type(keys) {
      if (run === null || run.ended || run.input !== null) return;
      run.keys.push(encoder.encode(keys));
      if (run.wake !== null) run.wake();
    },
    async idle() {
      for (;;) {
        const settled = run !== null && (run.ended || (run.waiting && run.keys.length === 0));
        if (settled && writing === 0) return;
        await sleep(5);
      }
    },
    runFile(bytes) { start(typeof bytes === 'string' ? encoder.encode(bytes) : bytes); },
    restart() { start(null); },
  };

  start(null);
}());
