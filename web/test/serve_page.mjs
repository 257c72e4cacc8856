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
