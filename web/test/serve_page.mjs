// @ts-check
// A static server of the tests' own, on 127.0.0.1 only, that serves the page at one address
// (with any query)
// and records every request that reaches it, whatever it asks for: the page's own, anything
// else on this host, and, where a browser is told to use it as its proxy, every http request
// and https tunnel (CONNECT) that the browser would send anywhere. Nothing is forwarded.
//
//   const server = await servePage('build-web/missionfix.html');
//   server.url        http://127.0.0.1:PORT/missionfix.html
//   server.proxy      127.0.0.1:PORT, for a browser's proxy setting
//   server.requests   [{method, url}] as they came
//   await server.close()
//
// serveFolder (below) serves a folder as a static site, the page's site form; serveFolders
// several, each in a folder of one origin.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

/** @param {string} file */
export async function servePage(file) {
  const name = path.basename(file);
  /** @type {{method: string, url: string}[]} */
  const requests = [];
  const server = http.createServer((request, response) => {
    // A server's request always has both.
    requests.push({method: request.method ?? '', url: request.url ?? ''});
    // The page with any query (?sink=blob), which the page reads itself.
    if (request.method === 'GET' && new URL(request.url ?? '', 'http://127.0.0.1').pathname === `/${name}`) {
      response.writeHead(200, {'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store'});
      response.end(fs.readFileSync(file));
    } else {
      response.writeHead(404, {'content-type': 'text/plain'});
      response.end('not served here\n');
    }
  });
  server.on('connect', (request, socket) => {
    requests.push({method: 'CONNECT', url: request.url ?? ''});
    socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
  });
  await new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(undefined));
  });
  const {port} = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    url: `http://127.0.0.1:${port}/${encodeURIComponent(name)}`,
    proxy: `127.0.0.1:${port}`,
    requests,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// The types a static server gives the site's files.
/** @type {Record<string, string>} */
const siteTypes = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                   '.webmanifest': 'application/manifest+json', '.png': 'image/png',
                   '.txt': 'text/plain; charset=utf-8'};

/**
 * A folder served as a static site at the root of a server of its own on 127.0.0.1, as a host
 * serves one: each file at its name, the folder's address answered with its index.html, every
 * answer allowed ten minutes in the browser's cache (as GitHub's pages give them), anything else
 * 404; every request recorded. The folder served can change (a new release put in its place),
 * and the server can stop and start again on the same port (the site gone, then back).
 *
 *   const site = await serveFolder('build-web/site');
 *   site.url          http://127.0.0.1:PORT/
 *   site.requests     [{method, url}] as they came
 *   site.serve(other) from now on, the files of another folder
 *   await site.stop(), await site.start()
 *   await site.close()
 *
 * serveFolders serves several, each in a folder of the one origin, as one host serves two
 * copies of a site (an older release beside a newer one):
 *
 *   const sites = await serveFolders({'/a/': 'build-web/site', '/b/': 'next'}, {cacheFor: 0});
 *   sites.url                  http://127.0.0.1:PORT/, the sites at /a/ and /b/ under it
 *   sites.serve(other, '/b/')  from now on, another folder at /b/
 * cacheFor: the seconds an answer is allowed in the browser's cache (600); 0 for none, as hosts
 * that serve every file as no-store, where only the service worker's cache keeps the site.
 * @param {string} folder
 */
export function serveFolder(folder) {
  return serveFolders({'/': folder});
}

/**
 * @param {Record<string, string>} folders  each served at its path, which ends in "/"
 * @param {{cacheFor?: number}} [options]
 */
export async function serveFolders(folders, {cacheFor = 600} = {}) {
  const caching = cacheFor > 0 ? `max-age=${cacheFor}` : 'no-store';
  const served = new Map(Object.entries(folders));
  /** @type {{method: string, url: string}[]} */
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push({method: request.method ?? '', url: request.url ?? ''});
    const {pathname} = new URL(request.url ?? '', 'http://127.0.0.1');
    // The folder whose path the address is in, itself and not a folder inside it.
    const at = [...served.keys()].find((prefix) => pathname.startsWith(prefix) &&
                                                   !pathname.slice(prefix.length).includes('/')) ?? '';
    const name = pathname === at ? 'index.html' : decodeURIComponent(pathname.slice(at.length));
    const file = path.join(served.get(at) ?? '', name);
    const type = siteTypes[path.extname(name)];
    if (request.method === 'GET' && type && served.has(at) && !name.includes('/') && fs.existsSync(file)) {
      response.writeHead(200, {'content-type': type, 'cache-control': caching});
      response.end(fs.readFileSync(file));
    } else {
      response.writeHead(404, {'content-type': 'text/plain'});
      response.end('not served here\n');
    }
  });
  /** @param {number} port */
  const listen = (port) => new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(undefined);
    });
  });
  await listen(0);
  const {port} = /** @type {import('node:net').AddressInfo} */ (server.address());
  const stop = () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  });
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    /** @param {string} other @param {string} [at] */
    serve: (other, at = '/') => {
      served.set(at, other);
    },
    stop,
    start: () => listen(port),
    close: () => (server.listening ? stop() : Promise.resolve()),
  };
}
