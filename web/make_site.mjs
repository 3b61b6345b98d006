// Build step: puts the site together in SITE from the page's files in PAGE and what the build made
// in BUILT (the module, the fonts cut down, the icons).
// Every file the page loads gets its content's hash in its name, so a server may let browsers keep
// it for ever; index.html and sw.js keep their names and are asked for again each visit. The fonts
// go into one data file, with the bundled feeds from FEEDS (a watched replay reads those, as desktop
// playback does). Beside each file that compresses, a .gz for servers that send it as is.
//
//   node make_site.mjs PAGE BUILT SITE FEEDS
import { createHash } from 'node:crypto';
import { mkdir, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { basename, extname, join } from 'node:path';
import { gzipSync } from 'node:zlib';

const [page, built, site, feeds] = process.argv.slice(2);
if (!page || !built || !site || !feeds) {
  console.error('usage: node make_site.mjs PAGE BUILT SITE FEEDS');
  process.exit(2);
}

// Where the text renderer looks for each font.
const FONTS = [
  { file: 'DejaVuSans.ttf', path: '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf' },
  { file: 'DejaVuSans-Bold.ttf', path: '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf' },
];
// The page's files that go out as they are, besides those whose text names others.
const PLAIN = ['page.js', 'style.css', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
  'apple-touch-icon.png', 'screenshot-run.png'];

// A file the build made, else one of the page's own.
async function source(name) {
  for (const dir of [built, page]) {
    const path = join(dir, name);
    if (await stat(path).catch(() => null)) return path;
  }
  return null;
}

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 10);
const hashedName = (name, bytes) => {
  const ext = extname(name);
  return `${basename(name, ext)}.${hashOf(bytes)}${ext}`;
};

// Old builds' files go, the folders (the feeds) stay.
await mkdir(site, { recursive: true });
for (const entry of await readdir(site, { withFileTypes: true })) {
  if (entry.isFile()) await rm(join(site, entry.name));
}

const written = [];
async function put(name, bytes) {
  await writeFile(join(site, name), bytes);
  written.push(name);
  // Images are compressed already; a .gz that saves nothing is left out.
  const packed = gzipSync(bytes, { level: 9 });
  if (packed.length < bytes.length * 0.95) await writeFile(join(site, `${name}.gz`), packed);
}
async function putHashed(name, bytes) {
  const hashed = hashedName(name, bytes);
  await put(hashed, bytes);
  return hashed;
}
const names = {};
const fill = (text) => text.replace(/\{\{([\w.-]+)\}\}/g, (whole, key) => {
  if (!(key in names)) throw new Error(`no file or value for ${whole}`);
  return names[key];
});

for (const name of PLAIN) {
  const path = await source(name);
  if (!path) throw new Error(`${name} is missing`);
  names[name] = await putHashed(name, await readFile(path));
}

// The module.
const js = await readFile(await source('brindlemoor.js'));
const wasm = await readFile(await source('brindlemoor.wasm'));
names['brindlemoor.js'] = await putHashed('brindlemoor.js', js);
names['brindlemoor.wasm'] = await putHashed('brindlemoor.wasm', wasm);

// The fonts, then the feeds, one after the other.
const packed = [];
for (const font of FONTS) packed.push({ path: font.path, bytes: await readFile(await source(font.file)) });
async function addFeeds(dir, at) {
  for (const entry of (await readdir(dir, { withFileTypes: true })).sort((a, b) => a.name.localeCompare(b.name))) {
    if (entry.isDirectory()) await addFeeds(join(dir, entry.name), `${at}/${entry.name}`);
    else if (entry.name.endsWith('.json')) packed.push({ path: `${at}/${entry.name}`, bytes: await readFile(join(dir, entry.name)) });
  }
}
await addFeeds(feeds, '/feeds');
const data = Buffer.concat(packed.map((p) => p.bytes));
names['brindlemoor.data'] = await putHashed('brindlemoor.data', data);
let offset = 0;
const dataFiles = packed.map((p) => {
  const entry = { path: p.path, offset, size: p.bytes.length };
  offset += p.bytes.length;
  return entry;
});

names['manifest.webmanifest'] = await putHashed('manifest.webmanifest',
  Buffer.from(fill(await readFile(await source('manifest.webmanifest'), 'utf8'))));

// What the page loads first (with the sizes its loading bar counts) and what the service worker
// keeps. The cache's name changes with any file in it.
const precache = ['./', names['page.js'], names['style.css'], names['manifest.webmanifest'], names['icon.svg'],
  names['brindlemoor.js'], names['brindlemoor.wasm'], names['brindlemoor.data']];
const cache = `brindlemoor-${hashOf(precache.join('\n'))}`;
const load = {
  cache,
  js: { url: names['brindlemoor.js'], size: js.length },
  wasm: { url: names['brindlemoor.wasm'], size: wasm.length },
  data: { url: names['brindlemoor.data'], size: data.length, files: dataFiles },
};
// Inside a script element: no "</" may close it early.
names.load = JSON.stringify(load).replace(/</g, '\\u003c');
names.cache = JSON.stringify(cache);
names.precache = JSON.stringify(precache);

// The operator's settings keep their name: edited in place, asked for again each visit.
await put('settings.toml', await readFile(await source('settings.toml')));
await put('index.html', Buffer.from(fill(await readFile(await source('index.html'), 'utf8'))));
await put('sw.js', Buffer.from(fill(await readFile(await source('sw.js'), 'utf8'))));
console.log(`make_site: ${written.length} files in ${site} (cache ${cache})`);
