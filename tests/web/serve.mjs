// A static file server for the built site (scripts/web and the browser test use it). Loopback
// only; paths are resolved inside the root and never leave it.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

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
      const body = await readFile(file);
      res.writeHead(200, {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
      if (log) log(`${req.method} ${req.url} 200`);
    } catch (e) {
      res.writeHead(500).end();
      if (log) log(`${req.method} ${req.url} failed: ${e.message}`);
    }
  });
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
