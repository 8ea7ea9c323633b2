// Serves a folder (build-web/site/) on 127.0.0.1 only: `node web/serve.mjs DIR [PORT]`.
// The browser test imports serve() and listens on a free port.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

const PRECOMPRESSED = new Set(['.js', '.wasm']);

// `server.sent` counts the bytes of the bodies sent and lists each answer (the browser test
// counts what a first visit downloads).
export function serve(dir, port = 0, extra = {}) {
  const root = resolve(dir);
  const sent = { bytes: 0, answers: [] };
  const server = createServer(async (req, res) => {
    const end = res.end.bind(res);
    res.end = (body, ...rest) => {
      const n = body ? Buffer.byteLength(body) : 0;
      sent.bytes += n;
      sent.answers.push(`${req.url} ${res.statusCode} ${n}`);
      return end(body, ...rest);
    };
    const path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (extra[path]) {
      res.writeHead(200, { 'content-type': TYPES[extname(path)] || 'application/octet-stream' });
      res.end(extra[path]);
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    // Only the page: nothing outside the folder, nothing hidden (the build tree lives there).
    if (!file.startsWith(root + sep) || file.slice(root.length).split(sep).some((p) => p.startsWith('.'))) {
      res.writeHead(403).end();
      return;
    }
    try {
      const headers = { 'content-type': TYPES[extname(file)] || 'application/octet-stream', 'cache-control': 'no-cache' };
      // A precompressed copy (make web writes FILE.br and FILE.gz) to a browser that takes it.
      let body = null;
      if (PRECOMPRESSED.has(extname(file))) {
        headers.vary = 'Accept-Encoding';
        const accepted = new Set(String(req.headers['accept-encoding'] || '').split(',').map((part) => {
          const [name, ...params] = part.trim().toLowerCase().split(';');
          const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
          return q && Number(q.slice(2)) === 0 ? '' : name.trim();
        }));
        for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
          if (!accepted.has(encoding)) continue;
          body = await readFile(file + suffix).catch(() => null);
          if (body) {
            headers['content-encoding'] = encoding;
            break;
          }
        }
      }
      body = body || (await readFile(file));
      // A validator, as static servers give one: a browser asking again about a file it
      // holds is told it is unchanged instead of being sent it again.
      headers.etag = '"' + createHash('sha256').update(body).digest('base64url').slice(0, 27) + '"';
      if (String(req.headers['if-none-match'] || '').split(',').some((t) => t.trim() === headers.etag)) {
        res.writeHead(304, headers);
        res.end();
        return;
      }
      res.writeHead(200, headers);
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
    }
  });
  server.sent = sent;
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const dir = process.argv[2] || 'build-web/site';
  const port = Number(process.argv[3] || process.env.PORT || 8080);
  const server = await serve(dir, port);
  console.log(`numbrick: serving ${dir} on http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
