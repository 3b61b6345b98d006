// The site's static server: gzip where a .gz lies beside a file and the browser takes it, caching
// by name (hashed names for a year, the rest checked each time), 304 for a copy still good, and no
// path outside the root.
//
//   node --test tests/web/serve_test.mjs
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { gunzipSync, gzipSync } from 'node:zlib';

import { fileFor, isHashedName, serve, takesGzip } from './serve.mjs';

let root;
let server;
let port;
const PAGE = '<!doctype html><title>x</title>'.repeat(20);
const CODE = 'console.log(1);\n'.repeat(50);

before(async () => {
  root = await mkdtemp(join(tmpdir(), 'serve-test-'));
  await writeFile(join(root, 'index.html'), PAGE);
  await writeFile(join(root, 'index.html.gz'), gzipSync(PAGE));
  await writeFile(join(root, 'page.0123456789.js'), CODE);
  await writeFile(join(root, 'page.0123456789.js.gz'), gzipSync(CODE));
  await writeFile(join(root, 'plain.txt'), 'no gz beside me');
  server = await serve(root, { port: 0 });
  port = server.address().port;
});

after(async () => {
  server.close();
  await rm(root, { recursive: true, force: true });
});

function get(path, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('a browser that takes gzip gets the .gz, with its encoding and length', async () => {
  const r = await get('/', { 'Accept-Encoding': 'gzip, deflate, br' });
  assert.equal(r.status, 200);
  assert.equal(r.headers['content-encoding'], 'gzip');
  assert.equal(r.headers.vary, 'Accept-Encoding');
  assert.equal(r.headers['content-type'], 'text/html; charset=utf-8');
  assert.equal(Number(r.headers['content-length']), r.body.length);
  assert.equal(gunzipSync(r.body).toString(), PAGE);
});

test('a browser that does not take gzip, or no .gz beside the file: the file as it is', async () => {
  for (const [path, accept, body] of [['/index.html', '', PAGE], ['/index.html', 'gzip;q=0, br', PAGE],
    ['/plain.txt', 'gzip', 'no gz beside me']]) {
    const r = await get(path, accept ? { 'Accept-Encoding': accept } : {});
    assert.equal(r.status, 200, path);
    assert.equal(r.headers['content-encoding'], undefined, `${path} with "${accept}"`);
    assert.equal(r.body.toString(), body);
  }
});

test('hashed names are kept for a year, others are checked again each time', async () => {
  const hashed = await get('/page.0123456789.js', { 'Accept-Encoding': 'gzip' });
  assert.equal(hashed.headers['cache-control'], 'public, max-age=31536000, immutable');
  const page = await get('/index.html');
  assert.equal(page.headers['cache-control'], 'no-cache');
  assert.ok(page.headers.etag);
  assert.ok(page.headers['last-modified']);
});

test('a copy still good gets 304 with no body; a changed one gets the file', async () => {
  const first = await get('/index.html', { 'Accept-Encoding': 'gzip' });
  const again = await get('/index.html', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  // The plain file's tag is not the .gz's: a browser that switched encodings gets the file again.
  const other = await get('/index.html', { 'If-None-Match': first.headers.etag });
  assert.equal(other.status, 200);
  const stale = await get('/index.html', { 'If-None-Match': '"0-0"' });
  assert.equal(stale.status, 200);
  const since = await get('/index.html', { 'If-Modified-Since': first.headers['last-modified'] });
  assert.equal(since.status, 304);
  const before = await get('/index.html', { 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' });
  assert.equal(before.status, 200);
});

test('HEAD answers the headers only; other methods are refused', async () => {
  const head = await get('/index.html', {}, 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  assert.equal(Number(head.headers['content-length']), PAGE.length);
  assert.equal((await get('/index.html', {}, 'POST')).status, 405);
});

test('no path leaves the root', async () => {
  assert.equal(fileFor('/srv/site', '/../etc/passwd'), join('/srv/site', 'etc/passwd'));
  assert.equal(fileFor('/srv/site', '/%2e%2e/%2e%2e/etc/passwd'), join('/srv/site', 'etc/passwd'));
  assert.equal(fileFor('/srv/site', '/a%00b'), null);
  assert.equal((await get('/../../etc/passwd')).status, 404);
});

test('names and encodings', () => {
  assert.equal(isHashedName('brindlemoor.0a1b2c3d4e.wasm'), true);
  assert.equal(isHashedName('brindlemoor.0a1b2c3d4.wasm'), false);  // nine digits
  assert.equal(isHashedName('index.html'), false);
  assert.equal(takesGzip('gzip'), true);
  assert.equal(takesGzip('*'), true);
  assert.equal(takesGzip('br, gzip;q=0.5'), true);
  assert.equal(takesGzip('gzip;q=0'), false);
  assert.equal(takesGzip('identity'), false);
  assert.equal(takesGzip(undefined), false);
});
