// A small static server for the built page that answers like the host: on HTML, the content
// security policy that the program itself sends with its page.

import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const mediaTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};

function listFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

/** "'sha256-…'" of every script of the folder, in ascending order. */
export function scriptHashes(root: string): string[] {
  return listFiles(root)
    .filter((path) => path.endsWith('.js'))
    .map((path) => `'sha256-${createHash('sha256').update(readFileSync(path)).digest('base64')}'`)
    .sort();
}

const buildDir = process.env.KELVORAN_BUILD_DIR ?? fileURLToPath(new URL('../../../build/', import.meta.url));

/**
 * The policy the host sends with "/index.html", printed by a tool built with the host from the
 * same configuration and asset table. It must name the scripts of `root`: otherwise the host was
 * built from another build of the page.
 */
export function hostPolicy(root: string): string {
  const tool = join(buildDir, 'tests', 'config', 'kelvoran_served_policy');
  if (!existsSync(tool)) throw new Error(`${tool} is missing: build the host first (scripts/build)`);
  const policy = execFileSync(tool).toString('utf8').trim();
  const missing = scriptHashes(root).filter((hash) => !policy.includes(hash));
  if (missing.length > 0) {
    throw new Error(`the host in ${buildDir} embeds another build of the page (no ${missing.join(', ')}): run scripts/build`);
  }
  return policy;
}

export interface RunningServer {
  readonly origin: string;
  readonly requests: string[];
  close(): Promise<void>;
}

/** Serves `root` on 127.0.0.1 at a free port with `policy` on HTML; `extra` answers paths the folder lacks. */
export async function serveFolder(
  root: string,
  policy: string,
  extra: Record<string, { type: string; body: string }> = {},
): Promise<RunningServer> {
  const requests: string[] = [];
  const server: Server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname);
    requests.push(path);
    const added = extra[path];
    if (added) {
      response.writeHead(200, { 'content-type': added.type, 'access-control-allow-origin': '*' });
      response.end(added.body);
      return;
    }
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (relative(root, file).startsWith('..') || relative(root, file).split(sep).includes('..')) {
      response.writeHead(403).end();
      return;
    }
    let body: Buffer;
    try {
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const type = mediaTypes[extname(file)] ?? 'application/octet-stream';
    const headers: Record<string, string> = { 'content-type': type };
    if (file.endsWith('.html')) headers['content-security-policy'] = policy;
    response.writeHead(200, headers);
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
