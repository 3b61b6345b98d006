// A static file server for the built site (scripts/web and the browser test use it). Loopback
// only; paths are resolved inside the root and never leave it. A file with a content hash in its
// name is kept by browsers for a year; any other is checked again on each use (ETag and
// Last-Modified, answered with 304). Where FILE.gz lies beside a file and the browser takes gzip,
// that is sent instead.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { basename, extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.toml': 'text/plain; charset=utf-8',
};

// The file under root for a request path, or null when it would lie outside root.
export function fileFor(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  if (path.endsWith('/')) path += 'index.html';
  const base = resolve(root);
  const full = resolve(base, '.' + normalize('/' + path));
  return full === base || full.startsWith(base + sep) ? full : null;
}

// A name as the site's build step gives it: NAME.HASH.EXT, ten hex digits of the content's hash.
export function isHashedName(name) {
  return /\.[0-9a-f]{10}\.[a-z0-9]+$/.test(name);
}

// Whether Accept-Encoding takes gzip: named (or *) without q=0.
export function takesGzip(acceptEncoding) {
  return (acceptEncoding || '').split(',').some((item) => {
    const [coding, ...params] = item.split(';').map((p) => p.trim().toLowerCase());
    const q = params.find((p) => p.startsWith('q='));
    return (coding === 'gzip' || coding === '*') && !(q && Number(q.slice(2)) === 0);
  });
}

// Whether the browser's copy (its If-None-Match, else its If-Modified-Since) is still this one.
function stillFresh(req, etag, modified) {
  const match = req.headers['if-none-match'];
  if (match !== undefined) return match.split(',').some((t) => t.trim().replace(/^W\//, '') === etag);
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(modified / 1000) * 1000 <= since;
}

// Serves root on host:port. `routes` may answer a path first: (req, res) => true when it did.
export function serve(root, { host = '127.0.0.1', port = 8000, routes = null, log = null } = {}) {
  const server = createServer(async (req, res) => {
    try {
      if (routes && (await routes(req, res))) return;
      if (req.method !== 'GET' && req.method !== 'HEAD') {
        res.writeHead(405, { Allow: 'GET, HEAD' }).end();
        return;
      }
      const file = fileFor(root, req.url);
      const info = file ? await stat(file).catch(() => null) : null;
      if (!info || !info.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      const packed = takesGzip(req.headers['accept-encoding']) ? await stat(`${file}.gz`).catch(() => null) : null;
      const sent = packed && packed.isFile() ? { path: `${file}.gz`, info: packed } : { path: file, info };
      const gzip = sent.path !== file;
      const etag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}${gzip ? '-gz' : ''}"`;
      const headers = {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Cache-Control': isHashedName(basename(file)) ? 'public, max-age=31536000, immutable' : 'no-cache',
        ETag: etag,
        'Last-Modified': new Date(info.mtimeMs).toUTCString(),
        Vary: 'Accept-Encoding',
      };
      if (stillFresh(req, etag, info.mtimeMs)) {
        delete headers['Content-Type'];
        res.writeHead(304, headers).end();
        if (log) log(`${req.method} ${req.url} 304`);
        return;
      }
      const body = await readFile(sent.path);
      if (gzip) headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
      if (log) log(`${req.method} ${req.url} 200${gzip ? ' gzip' : ''}`);
    } catch (e) {
      res.writeHead(500).end();
      if (log) log(`${req.method} ${req.url} failed: ${e.message}`);
    }
  });
  // Every byte written to the sockets, headers too: what the browsers downloaded from here.
  let closedBytes = 0;
  const open = new Set();
  server.on('connection', (socket) => {
    open.add(socket);
    socket.on('close', () => {
      closedBytes += socket.bytesWritten;
      open.delete(socket);
    });
  });
  server.bytesSent = () => closedBytes + [...open].reduce((sum, socket) => sum + socket.bytesWritten, 0);
  return new Promise((resolveListen, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolveListen(server));
  });
}

// node serve.mjs ROOT [PORT]
if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2] || '.';
  const port = Number(process.argv[3] || 8000);
  serve(root, { port }).then(() => {
    console.log(`serving ${join(root)} on http://127.0.0.1:${port}/ (Ctrl-C stops)`);
  }).catch((e) => {
    console.error(`cannot serve on port ${port}: ${e.message}`);
    process.exit(1);
  });
}
