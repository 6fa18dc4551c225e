// @vitest-environment node
// The build output is what the host embeds; these checks hold it to the shape the host serves.
import { createHash } from 'node:crypto';
import { readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { fontTable } from '../../../src/fonts/font-table';
import { distDir, readBuilt } from '../../fixtures/built-output';

function listFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path) : [`/${relative(distDir, path).split('\\').join('/')}`];
  });
}

const keys = listFiles(distDir);
const read = (key: string) => readBuilt(join(distDir, key.slice(1)));
const one = (pattern: RegExp) => {
  const found = keys.filter((key) => pattern.test(key));
  expect(found, String(pattern)).toHaveLength(1);
  return found[0];
};

describe('build output', () => {
  const hash = '[A-Za-z0-9_-]{8}';
  const stylesheet = one(new RegExp(`^/assets/index-${hash}\\.css$`));
  const mainScript = one(new RegExp(`^/assets/index-${hash}\\.js$`));
  const loader = one(new RegExp(`^/assets/kelvoran-client-${hash}\\.js$`));
  const pdfScript = one(new RegExp(`^/assets/export-pdf-${hash}\\.js$`));
  const engine = one(new RegExp(`^/assets/kelvoran_bg-${hash}\\.wasm$`));
  const pdfLibrary = one(new RegExp(`^/assets/es-${hash}\\.js$`));
  const fontParser = one(new RegExp(`^/assets/fontkit\\.es-${hash}\\.js$`));
  const name = (key: string) => key.slice('/assets/'.length);

  it('has exactly the five scripts: main, engine loader, PDF export and the two PDF libraries', () => {
    const scripts = keys.filter((key) => key.endsWith('.js')).sort();
    expect(scripts).toEqual([loader, mainScript, pdfLibrary, pdfScript, fontParser].sort());
  });

  it('has an entry document in Korean with one mount element and nothing inline', () => {
    const html = read('/index.html').toString('utf8');
    expect(html).toMatch(/<html lang="ko">/);
    expect(html).toContain('<title>퀘도란</title>');
    expect(html.match(/id="root"/g)).toHaveLength(1);
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    expect(scripts[0][1]).toContain('type="module"');
    expect(scripts[0][1]).toContain(`src=".${mainScript}"`);
    expect(scripts[0][2].trim()).toBe('');
    // Loaded at once, applied when the interface goes in (scripts/deferred-style-sheet.ts).
    const links = [...html.matchAll(/<link\b[^>]*>/g)].map((m) => m[0]);
    expect(links).toHaveLength(1);
    expect(links[0]).toMatch(/^<link rel="stylesheet" media="print" data-deferred\b/);
    expect(links[0]).toContain(`href=".${stylesheet}"`);
    expect(html).not.toMatch(/<style\b|\sstyle=/);
  });

  it('links scripts and the engine module by relative paths and loads them on demand', () => {
    const main = read(mainScript).toString('utf8');
    const onDemand = (script: string) => `import(\`./${name(script)}\`)`;
    expect(main).toContain(onDemand(loader));
    expect(main).toContain(onDemand(pdfScript));
    expect(main).toContain(onDemand(pdfLibrary));
    expect(read(pdfScript).toString('utf8')).toContain(onDemand(fontParser));
    expect(read(loader).toString('utf8')).toContain(`new URL(\`${name(engine)}\`,import.meta.url)`);
    for (const key of keys.filter((k) => /\.(js|css|html)$/.test(k))) {
      expect(read(key).toString('utf8'), key).not.toMatch(/(src|href|url)\s*[=(]\s*["'`]?(https?:)?\/\//);
    }
  });

  it('declares the 92 interface font slices relative to the style sheet', () => {
    const css = read(stylesheet).toString('utf8');
    const slices = [...css.matchAll(/url\(["']?([^)"']+)["']?\)/g)].map((m) => m[1]).filter((u) => u.includes('PretendardVariable.subset.'));
    expect(new Set(slices).size).toBe(92);
    for (let n = 0; n < 92; n++) {
      expect(slices).toContain(`./woff2-dynamic-subset/PretendardVariable.subset.${n}.woff2`);
      expect(keys).toContain(`/assets/woff2-dynamic-subset/PretendardVariable.subset.${n}.woff2`);
    }
  });

  it('serves every font of the font table with the SHA-256 the table names and its licence', () => {
    for (const family of fontTable) {
      expect(keys, family.family).toContain(`/fonts/${family.license}`);
      expect(family.files.length).toBeGreaterThan(0);
      for (const file of family.files) {
        const bytes = read(`/fonts/${file.file}`);
        expect(createHash('sha256').update(bytes).digest('hex'), file.file).toBe(file.sha256);
        expect(bytes.subarray(0, 4).toString('latin1'), file.file).toBe('wOF2');
        const named = /-([0-9a-f]{8})\.woff2$/.exec(file.file);
        if (named) expect(file.sha256.startsWith(named[1]), file.file).toBe(true);
        expect(file.weight.min).toBeLessThanOrEqual(file.weight.max);
      }
    }
    const fontFiles = keys.filter((key) => key.startsWith('/fonts/') && key.endsWith('.woff2'));
    expect(fontFiles.sort()).toEqual(fontTable.flatMap((f) => f.files.map((x) => `/fonts/${x.file}`)).sort());
  });
});
