// The built page in headless Chromium under the page's content security policy.
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fontTable } from '../../src/fonts/font-table';
import { distDir, readBuilt } from '../fixtures/built-output';
import { hwp5Document, hwpxPackage } from '../fixtures/documents';
import { hostPolicy, serveFolder, type RunningServer } from './static-server';

const artifacts = new URL('../../../artifacts/', import.meta.url).pathname;
const assetNames = readdirSync(join(distDir, 'assets'));
const loaderFile = assetNames.find((name) => /^kelvoran-client-.{8}\.js$/.test(name));
const pdfFile = assetNames.find((name) => /^export-pdf-.{8}\.js$/.test(name));

let site: RunningServer;
let foreign: RunningServer;
let context: BrowserContext;
let page: Page;
let profile: string;
const violations: string[] = [];

beforeAll(async () => {
  readBuilt(join(distDir, 'index.html'));
  const policy = hostPolicy(distDir);
  // A script of the page's own origin that tries to compile code from text, as page code could.
  site = await serveFolder(distDir, policy, {
    '/probe/eval.js': {
      type: 'text/javascript',
      body: `window.__evalOutcome = {};
        for (const [name, attempt] of [['eval', () => (0, eval)('1 + 1')], ['function', () => new Function('return 1')()]]) {
          try { attempt(); window.__evalOutcome[name] = 'ran'; } catch (error) { window.__evalOutcome[name] = error.name; }
        }`,
    },
  });
  // Another port is another origin.
  foreign = await serveFolder(distDir, policy, {
    '/foreign.js': { type: 'text/javascript', body: 'window.__foreignScriptRan = true;' },
    '/foreign.json': { type: 'application/json', body: '{"ok":true}' },
  });
  profile = mkdtempSync(join(tmpdir(), 'kelvoran-chromium-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 860 },
    locale: 'ko-KR',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  page = context.pages()[0] ?? (await context.newPage());
  page.on('console', (message) => {
    if (message.text().includes('Content Security Policy')) violations.push(message.text());
  });
  await page.goto(`${site.origin}/index.html`, { waitUntil: 'load' });
});

afterAll(async () => {
  await context?.close();
  await site?.close();
  await foreign?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

describe('the built page', () => {
  it('renders its root under the policy and saves a screenshot', async () => {
    await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
    expect(await page.title()).toContain('퀘도란');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('ko');
    const font = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
    expect(font).toContain('Pretendard Variable');
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    // The interface font arrives as slices next to the style sheet, only those the text needs.
    const loaded = await page.evaluate(() =>
      document.fonts.load('14px "Pretendard Variable"', '퀘도란').then((faces) => faces.map((face) => face.status)),
    );
    expect(loaded.length).toBeGreaterThan(0);
    expect(loaded.every((status) => status === 'loaded')).toBe(true);
    const slices = site.requests.filter((path) => path.startsWith('/assets/woff2-dynamic-subset/PretendardVariable.subset.'));
    expect(slices.length).toBeGreaterThan(0);
    expect(slices.length).toBeLessThan(92);
    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: join(artifacts, 'page.png') });
    expect(violations).toEqual([]);
    // The document fonts and the PDF code wait until something asks for them.
    expect(site.requests.filter((path) => path.startsWith('/fonts/'))).toEqual([]);
    expect(site.requests.filter((path) => /^\/assets\/(es|fontkit\.es|export-pdf)-/.test(path))).toEqual([]);
  });

  it('loads a document font when asked, and sets the fixed-pitch faces on their grid', async () => {
    const files = Object.fromEntries(
      ['Batang', 'BatangChe', 'GulimChe', 'GungsuhChe'].map((family) => [family, fontTable.find((f) => f.family === family)!.files[0].file]),
    );
    const widths = await page.evaluate(async (files) => {
      const measure = (family: string, text: string) => {
        const span = document.createElement('span');
        span.style.cssText = `font: 40px '${family}'; white-space: pre; position: absolute`;
        span.textContent = text;
        document.body.append(span);
        const width = span.getBoundingClientRect().width;
        span.remove();
        return width;
      };
      const out: Record<string, Record<string, number>> = {};
      for (const [family, file] of Object.entries(files)) {
        const face = new FontFace(family, `url("./fonts/${file}") format("woff2")`);
        document.fonts.add(await face.load());
        out[family] = Object.fromEntries(['iiii', 'WWWW', '0000', '가나다라', '한글'].map((text) => [text, measure(family, text)]));
      }
      return out;
    }, files);
    for (const family of ['BatangChe', 'GulimChe', 'GungsuhChe']) {
      const w = widths[family];
      expect(w.iiii, family).toBeCloseTo(w.WWWW, 1);
      expect(w.iiii, family).toBeCloseTo(w['0000'], 1);
      expect(w['가나다라'], family).toBeCloseTo(2 * w.iiii, 1);
      expect(w['한글'], family).toBeCloseTo(w.iiii, 1);
    }
    expect(widths.Batang.iiii).toBeLessThan(widths.Batang.WWWW / 2);
    expect(site.requests.filter((path) => path.startsWith('/fonts/')).sort()).toEqual(Object.values(files).map((f) => `/fonts/${f}`).sort());
    expect(violations).toEqual([]);
  });

  it('compiles the engine module once and detects documents made here', async () => {
    expect(loaderFile).toBeDefined();
    const samples = { hwpx: Array.from(hwpxPackage()), hwp5: Array.from(hwp5Document()), text: [0x68, 0x69] };
    // Passed as text: the test runner rewrites import() in functions it compiles.
    const answers = await page.evaluate(`(async () => {
      const samples = ${JSON.stringify(samples)};
      const module = await import('./assets/${loaderFile}');
      const first = await module.loadHwpClient();
      const second = await module.loadHwpClient();
      return {
        same: first === second,
        formats: Object.fromEntries(Object.entries(samples).map(([name, bytes]) => [name, first.detectFormat(new Uint8Array(bytes))])),
      };
    })()`);
    expect(answers).toEqual({ same: true, formats: { hwpx: 'hwpx', hwp5: 'hwp5', text: 'unknown' } });
    expect(site.requests.filter((path) => path.endsWith('.wasm'))).toHaveLength(1);
  });

  it('writes a PDF with a font fetched from the page, loading the PDF libraries on demand', async () => {
    expect(pdfFile).toBeDefined();
    const before = site.requests.length;
    const result = (await page.evaluate(`(async () => {
      const module = await import('./assets/${pdfFile}');
      const bytes = await module.exportPlanPdf({ pages: [{ width: 595.28, height: 841.89,
        texts: [{ x: 56, y: 80, size: 16, text: '퀘도란 문서', fontFamily: 'Nanum Myeongjo' }] }] });
      return { head: new TextDecoder().decode(bytes.slice(0, 5)), length: bytes.length };
    })()`)) as { head: string; length: number };
    expect(result.head).toBe('%PDF-');
    expect(result.length).toBeGreaterThan(1000);
    const fetched = site.requests.slice(before);
    expect(fetched).toContain('/fonts/NanumMyeongjo-Regular.woff2');
    expect(fetched.some((path) => /^\/assets\/es-.{8}\.js$/.test(path))).toBe(true);
    expect(fetched.some((path) => /^\/assets\/fontkit\.es-.{8}\.js$/.test(path))).toBe(true);
  });

  it('blocks an inline script', async () => {
    const ran = await page.evaluate(async () => {
      const blocked = new Promise<string>((resolve) =>
        document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective), { once: true }),
      );
      const script = document.createElement('script');
      script.textContent = 'window.__inlineScriptRan = true;';
      document.head.append(script);
      return { directive: await blocked, ran: (window as unknown as Record<string, unknown>).__inlineScriptRan === true };
    });
    expect(ran).toEqual({ directive: 'script-src-elem', ran: false });
  });

  it('blocks eval and the Function constructor', async () => {
    // Code that the test tool evaluates is exempt from the policy; a script of the page is not.
    const outcome = await page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const script = document.createElement('script');
          script.src = './probe/eval.js';
          script.onload = () => resolve((window as unknown as Record<string, unknown>).__evalOutcome);
          script.onerror = () => reject(new Error('the probe script did not load'));
          document.head.append(script);
        }),
    );
    expect(outcome).toEqual({ eval: 'EvalError', function: 'EvalError' });
  });

  it('blocks a script and a connection to another origin', async () => {
    const outcome = await page.evaluate(async (origin) => {
      const script = document.createElement('script');
      script.src = `${origin}/foreign.js`;
      const loaded = await new Promise<string>((resolve) => {
        script.onload = () => resolve('loaded');
        script.onerror = () => resolve('refused');
        document.head.append(script);
      });
      const fetched = await fetch(`${origin}/foreign.json`).then(
        () => 'fetched',
        () => 'refused',
      );
      return { loaded, fetched, ran: (window as unknown as Record<string, unknown>).__foreignScriptRan === true };
    }, foreign.origin);
    expect(outcome).toEqual({ loaded: 'refused', fetched: 'refused', ran: false });
    expect(foreign.requests).toEqual([]);
  });
});
