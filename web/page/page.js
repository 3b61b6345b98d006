// Loads the game into the page: checks for WebGL2 and storage, shows the loading bar while the
// files arrive, loads the data folder from IndexedDB before the game starts, and offers the test
// hook window.brindlemoor = { ready, dump(), command(line) }.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const loading = $('loading');
  const fill = $('loading-fill');
  const loadingText = $('loading-text');

  function showMessage(title, text) {
    loading.hidden = true;
    $('message-title').textContent = title;
    $('message-text').textContent = text;
    $('message').hidden = false;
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
  };
  window.brindlemoor = hook;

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

  // ---- Loading bar: the module's wasm (counted here) and its data file (counted by the module)

  const progress = { wasm: 0, data: 0 };
  function drawProgress() {
    const share = 0.75 * progress.wasm + 0.25 * progress.data;
    fill.style.width = `${Math.round(100 * Math.min(1, share))}%`;
  }

  async function fetchWithProgress(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !total) {
      const bytes = new Uint8Array(await response.arrayBuffer());
      progress.wasm = 1;
      drawProgress();
      return bytes;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      progress.wasm = Math.min(1, received / total);
      drawProgress();
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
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

  const storage = { loaded: false, error: '', onLost: null };
  let storageNoticeShown = false;
  function storageLost(why) {
    if (storageNoticeShown) return;
    storageNoticeShown = true;
    showNotice(`Progress cannot be kept in this browser (${why}). You can still play.`);
  }
  // The game could not write its data folder back to IndexedDB (full, or taken away).
  storage.onLost = () => storageLost('storage is full or blocked');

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
    FS.syncfs(true, (err) => {
      if (err) {
        storage.error = `IndexedDB cannot be read: ${err.message || err}`;
        storageLost('storage is blocked');
      } else {
        storage.loaded = true;
      }
      removeRunDependency('data-folder');
    });
  }

  // ---- The module

  async function start() {
    const [wasm, settings] = await Promise.all([fetchWithProgress('brindlemoor.wasm'), fetchSettings()]);
    window.Module = {
      canvas: $('canvas'),
      wasmBinary: wasm,
      bmStorage: storage,
      preRun: [() => {
        loadDataFolder();
        if (settings !== null) {
          FS.mkdir('/site');
          FS.writeFile('/site/settings.toml', settings);
        }
      }],
      setStatus(text) {
        const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
        if (m) {
          progress.data = Number(m[1]) / Number(m[2]);
          drawProgress();
        }
        if (text) loadingText.textContent = text.replace(/\s*\(.*\)$/, '…');
      },
      onRuntimeInitialized() {
        running = true;
        progress.data = 1;
        drawProgress();
        loadingText.textContent = 'Starting…';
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
        showMessage('Brindlemoor stopped', `The game hit an error it cannot recover from (${why}). Reload the page to play again.`);
        rejectReady(new Error(`aborted: ${why}`));
      },
      print(text) { console.log(text); },
      printErr(text) { console.warn(text); },
    };
    const script = document.createElement('script');
    script.src = 'brindlemoor.js';
    script.onerror = () => {
      showMessage('Brindlemoor could not load', 'The game files did not arrive. Check the connection and reload.');
      rejectReady(new Error('brindlemoor.js did not load'));
    };
    document.body.appendChild(script);
  }

  start().catch((e) => {
    showMessage('Brindlemoor could not load', `The game files did not arrive (${e.message || e}). Check the connection and reload.`);
    rejectReady(e);
  });

  // Installable, and playable offline once loaded.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn(`service worker: ${e.message || e}`));
    });
  }

  // No pinch zoom or double-tap zoom on browsers that ignore the viewport's user-scalable.
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());
  document.addEventListener('contextmenu', (e) => e.preventDefault());
})();
