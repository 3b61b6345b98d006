// Loads the game into the page: checks for WebGL2 and storage, fetches the module's files at once
// with a loading bar by bytes, holds the data folder for this tab and loads it from IndexedDB
// before the game starts, and offers the test hook window.brindlemoor = { ready, dump(),
// command(line), locate(name) }.
//
// ?replay=URL (this site's own addresses only) watches that replay instead of playing, and a
// replay file dropped on the page or chosen with ?replay (no address) does the same: watch-only,
// in memory, nothing stored; window.brindlemoor.replayResult is then a Promise of {ok, message}.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const loading = $('loading');
  const fill = $('loading-fill');
  const loadingText = $('loading-text');

  // A screen over the game: a title, a line, and at most one button (label and what it does).
  // `about` names what it is about, so that only that screen is taken away when it is over.
  let messageAbout = '';
  function showMessage(title, text, button, about = '') {
    messageAbout = about;
    loading.hidden = true;
    $('message-title').textContent = title;
    $('message-text').textContent = text;
    const action = $('message-button');
    action.hidden = !button;
    action.disabled = false;
    if (button) {
      action.textContent = button.label;
      action.onclick = () => {
        action.disabled = true;
        button.run();
      };
    }
    $('message').hidden = false;
  }

  function hideMessage(about = '') {
    if (about !== messageAbout) return;
    $('message').hidden = true;
  }

  function showNotice(text) {
    const notice = $('notice');
    notice.textContent = text;
    notice.hidden = false;
  }

  let resolveReady;
  let rejectReady;
  const ready = new Promise((resolve, reject) => {
    resolveReady = resolve;
    rejectReady = reject;
  });
  // A page that never gets as far as the scene must not leave an unhandled rejection behind.
  ready.catch(() => {});

  let running = false;
  const hook = {
    ready,
    dump() {
      if (!running) return null;
      return JSON.parse(Module.ccall('bm_dump', 'string', [], []));
    },
    command(line) {
      if (!running) return { ok: false, message: 'the game is not running' };
      return JSON.parse(Module.ccall('bm_command', 'string', ['string'], [String(line)]));
    },
    // The CSS box {x, y, width, height} of a named element on screen (a button by its object
    // name, SteerHint, alertPP, banner), or null when it is not shown.
    locate(name) {
      if (!running) return null;
      return JSON.parse(Module.ccall('bm_locate', 'string', ['string'], [String(name)]));
    },
  };
  window.brindlemoor = hook;

  // ---- Watching a replay

  // The same cap as the desktop's: a larger file is refused unread.
  const REPLAY_MAX_BYTES = 256 * 1024 * 1024;
  const params = new URLSearchParams(location.search);
  const watchAddress = params.get('replay');
  const watchFast = params.has('fast');
  let replayDone = null;

  function beginReplayResult() {
    let resolve;
    hook.replayResult = new Promise((r) => { resolve = r; });
    replayDone = (ok, message) => {
      replayDone = null;
      resolve({ ok, message });
    };
  }

  function replayVerdict(ok, message) {
    if (replayDone) replayDone(ok, message);
    showWatchNotice(ok ? `Replay played to the end: ${message}` : message, ok);
  }

  function showWatchNotice(text, ok) {
    const notice = $('notice');
    notice.textContent = text;
    notice.classList.toggle('good', !!ok);
    notice.hidden = false;
  }

  // A file name the page's in-memory folder can hold, from whatever the file or address was called.
  function memoryName(name) {
    const clean = String(name || '').replace(/[^A-Za-z0-9._-]/g, '_').slice(-80).replace(/^\.+/, '');
    return `/watch/${clean || 'replay'}`;
  }

  async function fetchReplay(address) {
    let url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      throw new Error(`"${address}" is not an address`);
    }
    if (url.origin !== location.origin) throw new Error('a replay is only watched from this site\'s own addresses');
    const response = await fetch(url, { credentials: 'same-origin', redirect: 'error', cache: 'no-store' });
    if (!response.ok) throw new Error(`${url.pathname}: HTTP ${response.status}`);
    if (Number(response.headers.get('Content-Length')) > REPLAY_MAX_BYTES) throw new Error('the file is too large (over 256 MiB)');
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length > REPLAY_MAX_BYTES) throw new Error('the file is too large (over 256 MiB)');
    return { name: memoryName(url.pathname.split('/').pop()), bytes };
  }

  async function readReplayFile(file) {
    if (!file || !(file instanceof File)) throw new Error('that is not a file');
    if (file.size > REPLAY_MAX_BYTES) throw new Error('the file is too large (over 256 MiB)');
    try {
      return { name: memoryName(file.name), bytes: new Uint8Array(await file.arrayBuffer()) };
    } catch (e) {
      throw new Error(`${file.name} cannot be read`);
    }
  }

  function putInMemory(replay) {
    try {
      FS.mkdir('/watch');
    } catch (e) {
      // there already
    }
    FS.writeFile(replay.name, replay.bytes);
    return replay.name;
  }

  // A file dropped on the running game: the game makes way and the replay plays.
  let watchDropped = async (file) => {
    beginReplayResult();
    try {
      const replay = await readReplayFile(file);
      if (!running) throw new Error('the game has not started yet');
      Module.ccall('bm_watch', null, ['string', 'number'], [putInMemory(replay), watchFast ? 1 : 0]);
    } catch (e) {
      replayVerdict(false, `replay: ${e.message || e}`);
    }
  };

  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (file) watchDropped(file);
  });


  // ---- What the browser must offer

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL2()) {
    showMessage('This browser cannot show Brindlemoor',
      'The game draws with WebGL2, which this browser does not offer (or has switched off). ' +
      'Try a current Chrome, Edge, Firefox or Safari, or turn on hardware acceleration.');
    rejectReady(new Error('no WebGL2'));
    return;
  }

  // ---- The module's three files, fetched at once; the bar counts their bytes as they arrive

  const files = JSON.parse($('site-files').textContent);
  const received = { js: 0, wasm: 0, data: 0 };
  const totalBytes = files.js.size + files.wasm.size + files.data.size;
  function drawProgress() {
    const share = (received.js + received.wasm + received.data) / totalBytes;
    fill.style.width = `${Math.round(100 * Math.min(1, share))}%`;
  }

  // Until a service worker looks after the page, the page keeps what it fetched for it: the worker
  // then installs from these copies instead of downloading everything again.
  const keeping = [];
  function keep(url, response) {
    if (navigator.serviceWorker && navigator.serviceWorker.controller) return;
    if (typeof caches === 'undefined' || !window.isSecureContext) return;
    const copy = response.clone();
    keeping.push(caches.open(files.cache).then((cache) => cache.put(url, copy)).catch(() => {}));
  }

  // The body of a response, counted into received[part] as it streams.
  function counted(response, part) {
    if (!response.body || typeof TransformStream === 'undefined') return response;
    const counter = new TransformStream({
      transform(chunk, controller) {
        received[part] += chunk.byteLength;
        drawProgress();
        controller.enqueue(chunk);
      },
    });
    // The body arrives decoded: only its type goes with it.
    const type = response.headers.get('Content-Type') || 'application/octet-stream';
    return new Response(response.body.pipeThrough(counter), { headers: { 'Content-Type': type } });
  }

  async function fetchFile(part) {
    const { url } = files[part];
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
    keep(url, response);
    return counted(response, part);
  }

  async function bytesOf(response, part) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    received[part] = files[part].size;
    drawProgress();
    return bytes;
  }

  // Compiled while it streams where the browser can (the answer must say application/wasm).
  async function instantiate(responsePromise, imports) {
    const response = await responsePromise;
    if (WebAssembly.instantiateStreaming && response.headers.get('Content-Type') === 'application/wasm') {
      return WebAssembly.instantiateStreaming(response, imports);
    }
    return WebAssembly.instantiate(await bytesOf(response, 'wasm'), imports);
  }

  // An operator's settings.toml beside the page (optional): the same keys as on desktop.
  async function fetchSettings() {
    try {
      const response = await fetch('settings.toml', { cache: 'no-cache' });
      if (!response.ok) return null;
      return await response.text();
    } catch (e) {
      return null;
    }
  }

  // ---- The data folder on IndexedDB

  const storage = { loaded: false, error: '', onLost: null, onKept: null, onReleased: null };
  let storageNoticeShown = false;
  function storageLost(why) {
    if (storageNoticeShown) return;
    storageNoticeShown = true;
    showNotice(`Progress cannot be kept in this browser (${why}). You can still play.`);
  }
  // The game could not write its data folder back to IndexedDB (full, or taken away), and later
  // could again.
  storage.onLost = () => storageLost('storage is full or blocked');
  storage.onKept = () => {
    storageNoticeShown = false;
    $('notice').hidden = true;
  };

  // Reads the folder from IndexedDB into memory; done(ok).
  function readDataFolder(done) {
    FS.syncfs(true, (err) => {
      if (err) {
        storage.error = `IndexedDB cannot be read: ${err.message || err}`;
        storageLost('storage is blocked');
      }
      done(!err);
    });
  }

  function loadDataFolder() {
    FS.mkdir('/data');
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      storage.error = 'this browser offers no IndexedDB';
      storageLost('no storage');
      return;
    }
    try {
      FS.mount(IDBFS, {}, '/data');
    } catch (e) {
      storage.error = `IndexedDB cannot be used: ${e.message || e}`;
      storageLost('storage is blocked');
      return;
    }
    addRunDependency('data-folder');
    holdFolder(false).then((held) => {
      if (held) readDataFolder(folderRead);
      else otherTabHolds();
    });
  }

  // This tab holds the folder and has read it: the game starts, or starts anew on what was read.
  let folderStarted = false;
  function folderRead(ok) {
    if (!folder.holding) return;  // asked for by another tab meanwhile
    hideMessage('tab');
    if (!folderStarted) {
      folderStarted = true;
      storage.loaded = ok;
      loading.hidden = false;
      removeRunDependency('data-folder');
    } else if (ok) {
      Module._bm_storage_taken();
    } else {
      showMessage('Brindlemoor could not read its progress', 'Reload the page to try again.',
        { label: 'Reload', run: () => location.reload() });
    }
  }

  // ---- One tab at a time holds the data folder, as one copy of the desktop game does

  // Held with a Web Lock where the browser has them, else claimed on a BroadcastChannel. A tab
  // that finds the folder held says so and offers to move the game; the tab that holds it then
  // writes it a last time, stops and lets go, and the new tab reads it before the game starts.
  const FOLDER_LOCK = 'brindlemoor-data-folder';
  const CLAIM_WAIT_MS = 1000;  // how long a claim waits for a holder to answer (no Web Locks)
  const LET_GO_MS = 3000;      // how long a holder may take to let go before the folder is taken
  const locks = navigator.locks && typeof navigator.locks.request === 'function' ? navigator.locks : null;
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('brindlemoor') : null;
  const folder = { holding: false, letGo: null, listeners: new Set() };
  const post = (type) => channel && channel.postMessage({ type });

  if (channel) {
    channel.onmessage = ({ data }) => {
      const type = data && data.type;
      if (folder.holding && type === 'anyone') post('held');
      if (folder.holding && type === 'take') giveUpFolder();
      for (const listener of folder.listeners) listener(type);
    };
  }

  // The next message of one of the types, or null after ms.
  function hear(types, ms) {
    return new Promise((resolve) => {
      const listener = (type) => {
        if (!types.includes(type)) return;
        finish(type);
      };
      const timer = setTimeout(() => finish(null), ms);
      function finish(type) {
        clearTimeout(timer);
        folder.listeners.delete(listener);
        resolve(type);
      }
      folder.listeners.add(listener);
    });
  }

  function claimed() {
    folder.holding = true;
    return true;
  }

  // Resolves true once this tab holds the folder, or false when another does (only without
  // `take`; with it, the holder is asked to let go and is not waited for past LET_GO_MS).
  function holdFolder(take) {
    if (take) post('take');
    if (!locks) {
      if (!channel) return Promise.resolve(claimed());
      if (take) return hear(['released'], LET_GO_MS).then(claimed);
      post('anyone');
      return hear(['held'], CLAIM_WAIT_MS).then((answer) => !answer && claimed());
    }
    return new Promise((resolve) => {
      let timer = 0;
      const ask = (options) => {
        let mine = false;
        locks.request(FOLDER_LOCK, options, (lock) => {
          clearTimeout(timer);
          if (!lock) {
            resolve(false);
            return undefined;
          }
          mine = claimed();
          resolve(true);
          // Held until this tab lets go.
          return new Promise((letGo) => { folder.letGo = letGo; });
        }).catch(() => {
          // Taken from this tab (it did not let go in time): stop without writing.
          if (mine && folder.holding) folderTaken();
        });
      };
      if (!take) {
        ask({ ifAvailable: true });
        return;
      }
      const queued = new AbortController();
      ask({ signal: queued.signal });
      timer = setTimeout(() => {
        queued.abort();
        ask({ steal: true });
      }, LET_GO_MS);
    });
  }

  function letGoOfFolder() {
    if (folder.letGo) folder.letGo();
    folder.letGo = null;
    post('released');
  }

  // Another tab asked for the folder: a last write, then this tab stops and lets go.
  function giveUpFolder() {
    folder.holding = false;
    otherTabHolds();
    if (!running) {
      letGoOfFolder();
      return;
    }
    storage.onReleased = letGoOfFolder;
    Module._bm_storage_release(1);
  }

  // The folder was taken without this tab letting go: it is not written again.
  function folderTaken() {
    folder.holding = false;
    otherTabHolds();
    if (running) Module._bm_storage_release(0);
  }

  // The notice, and its button that moves the game to this tab.
  function otherTabHolds() {
    showMessage('Brindlemoor is open in another tab', 'Progress is kept in one tab at a time.', {
      label: 'Play here',
      run: () => holdFolder(true).then(() => readDataFolder(folderRead)),
    }, 'tab');
  }

  // ---- Graphics the GPU took back

  const RESTORE_MS = 10000;  // how long the page waits for the browser to give them back
  let graphicsTimer = 0;
  function graphicsFailed(why) {
    showMessage('The graphics could not be restored', `Reload the page to play on; your progress is kept. (${why})`,
      { label: 'Reload', run: () => location.reload() }, 'graphics');
  }

  // ---- A trap keeps the run it ended, as a crash does on desktop

  const TRAP_SIGNAL = 4;  // SIGILL: what the replay's crash record says of a trap

  // The module can run no more: its memory and its files are still there to read. The replay
  // being recorded gets the records it still held and a crash record, and is copied beside a
  // crash report; then the folder goes to storage.
  let crashKept = false;
  function keepCrashedRun(why) {
    const recording = window.Module && Module.bmRecording;
    if (crashKept || !recording || !recording.path || typeof FS === 'undefined') return;
    crashKept = true;
    try {
      const held = recording.size ? Module.HEAPU32[recording.size >> 2] : 0;
      const stream = FS.open(recording.path, 'a');
      if (held > 0) FS.write(stream, Module.HEAPU8.slice(recording.bytes, recording.bytes + held), 0, held);
      FS.write(stream, new Uint8Array([0x7f, 1, TRAP_SIGNAL]), 0, 3);
      FS.close(stream);
      const base = `/data/crashes/crash-${Math.floor(Date.now() / 1000)}-1`;
      try {
        FS.mkdir('/data/crashes');
      } catch (e) {
        // there already
      }
      FS.writeFile(`${base}.txt`, `Brindlemoor crashed: ${why}\n`);
      FS.writeFile(`${base}.bmreplay`, FS.readFile(recording.path));
      // Told when stored, for a page that wants to reload after it (the browser test).
      if (storage.loaded) FS.syncfs(false, (err) => { window.brindlemoorCrashKept = err ? 'failed' : 'stored'; });
    } catch (e) {
      console.warn(`the crashed run could not be kept: ${e.message || e}`);
    }
  }

  // A trap in a frame reaches the page as an error of its own, not through the module's abort.
  window.addEventListener('error', (e) => {
    if (typeof WebAssembly !== 'undefined' && e.error instanceof WebAssembly.RuntimeError) {
      running = false;
      keepCrashedRun(e.error.message);
    }
  });

  // ---- The module

  // watch: the replay to play instead ({name, bytes}), or null to play.
  async function start(watch) {
    const wasm = fetchFile('wasm');
    const data = fetchFile('data').then((r) => bytesOf(r, 'data'));
    const js = fetchFile('js').then((r) => bytesOf(r, 'js'));
    const settings = watch ? null : fetchSettings();
    // One failure stops the load; the others must not be left unhandled.
    for (const p of [wasm, data, js]) p.catch(() => {});
    const failed = (e) => {
      showMessage('Brindlemoor could not load', `The game files did not arrive (${e.message || e}). Check the connection and reload.`);
      rejectReady(e);
    };
    const settingsText = await settings;
    window.Module = {
      canvas: $('canvas'),
      instantiateWasm(imports, done) {
        instantiate(wasm, imports).then((result) => done(result.instance, result.module), failed);
        return {};
      },
      bmStorage: storage,
      bmWatch: watch ? { path: '', fast: watchFast } : null,
      preRun: [() => {
        if (watch) {
          // In memory only: the player's stored folder is never opened.
          Module.bmWatch.path = putInMemory(watch);
        } else {
          loadDataFolder();
        }
        if (settingsText !== null) {
          FS.mkdir('/site');
          FS.writeFile('/site/settings.toml', settingsText);
        }
        // The fonts where the text renderer looks for them.
        addRunDependency('fonts');
        data.then((bytes) => {
          for (const f of files.data.files) {
            FS.mkdirTree(f.path.slice(0, f.path.lastIndexOf('/')));
            FS.writeFile(f.path, bytes.subarray(f.offset, f.offset + f.size));
          }
          removeRunDependency('fonts');
        }, failed);
      }],
      bmNotice(text) {
        showNotice(text);
      },
      bmReplayDone(ok, message) {
        loading.hidden = true;
        replayVerdict(ok, message);
      },
      onRuntimeInitialized() {
        running = true;
      },
      bmReady() {
        loading.hidden = true;
        $('canvas').focus({ preventScroll: true });
        // When the first frame with the scene is on screen.
        requestAnimationFrame(() => {
          window.brindlemoorReadyAt = performance.now();
          resolveReady();
        });
      },
      // The GPU took the graphics back: a notice of the page's own (WebGL draws nothing meanwhile).
      bmGraphics(state, why) {
        clearTimeout(graphicsTimer);
        if (state === 'lost') {
          showMessage('Restoring graphics…', 'The game is paused.', null, 'graphics');
          graphicsTimer = setTimeout(() => graphicsFailed('the browser did not give them back'), RESTORE_MS);
        } else if (state === 'restored') {
          hideMessage('graphics');
        } else {
          graphicsFailed(why);
        }
      },
      bmFail(what, why) {
        running = false;
        if (what === 'WebGL2') {
          showMessage('This browser cannot show Brindlemoor', `The game could not start WebGL2: ${why}`);
        } else {
          showMessage('Brindlemoor could not start', why);
        }
        rejectReady(new Error(`${what}: ${why}`));
      },
      onAbort(why) {
        running = false;
        keepCrashedRun(why);
        showMessage('Brindlemoor stopped', `The game hit an error it cannot recover from (${why}). Reload the page to play again.`);
        rejectReady(new Error(`aborted: ${why}`));
      },
      print(text) { console.log(text); },
      printErr(text) { (text.startsWith('[error]') ? console.error : console.warn)(text); },
    };
    // The module's script from the bytes already fetched (a script element would fetch it again).
    const source = URL.createObjectURL(new Blob([await js], { type: 'text/javascript' }));
    const script = document.createElement('script');
    script.src = source;
    script.onload = () => URL.revokeObjectURL(source);
    script.onerror = () => failed(new Error('brindlemoor.js would not run'));
    document.body.appendChild(script);
    await Promise.all([wasm, data]);
  }

  // Installable, and playable offline once loaded: the worker comes once every file is here and
  // kept, so that it downloads nothing twice.
  function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    Promise.all(keeping)
      .then(() => navigator.serviceWorker.register('sw.js'))
      .catch((e) => console.warn(`service worker: ${e.message || e}`));
  }

  function failLoad(e) {
    showMessage('Brindlemoor could not load', `The game files did not arrive (${e.message || e}). Check the connection and reload.`);
    rejectReady(e);
  }

  // ?replay with no address: a file is chosen (or dropped) first.
  function chooseReplay() {
    loading.hidden = true;
    $('watch').hidden = false;
    const picked = async (file) => {
      $('watch').hidden = true;
      try {
        const replay = await readReplayFile(file);
        loading.hidden = false;
        start(replay).catch(failLoad);
      } catch (e) {
        replayVerdict(false, `replay: ${e.message || e}`);
        $('watch').hidden = false;
      }
    };
    $('watch-file').addEventListener('change', (e) => e.target.files[0] && picked(e.target.files[0]));
    watchDropped = picked;
  }

  if (watchAddress === null) {
    start(null).then(registerServiceWorker, failLoad);
  } else {
    beginReplayResult();
    if (watchAddress === '') {
      chooseReplay();
    } else {
      fetchReplay(watchAddress).then((replay) => start(replay).catch(failLoad), (e) => {
        loading.hidden = true;
        replayVerdict(false, `replay ${watchAddress}: ${e.message || e}`);
        rejectReady(e);
      });
    }
  }

  // No pinch zoom or double-tap zoom on browsers that ignore the viewport's user-scalable.
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());
  document.addEventListener('contextmenu', (e) => e.preventDefault());
})();
