// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDict, PDFDocument, PDFName } from 'pdf-lib';
import { afterAll, describe, expect, it } from 'vitest';
import { exportPlanPdf, type PdfPlan } from '../../../src/pdf/export-pdf';
import { distDir, readBuilt } from '../../fixtures/built-output';
import { solidPng } from '../../fixtures/png';

const loadFont = async (file: string) => new Uint8Array(readBuilt(join(distDir, 'fonts', file)));
const work = mkdtempSync(join(tmpdir(), 'kelvoran-pdf-'));
afterAll(() => rmSync(work, { recursive: true, force: true }));

function run(tool: string, args: string[]): Buffer {
  return execFileSync(tool, args, { maxBuffer: 64 * 1024 * 1024 });
}

/** Share of dark pixels of page `page` rendered in grey at `dpi` dots per inch. */
function inkOf(pdf: string, page: number, dpi = 36): number {
  const root = join(work, `ink-${page}`);
  run('pdftoppm', ['-f', `${page}`, '-l', `${page}`, '-r', `${dpi}`, '-gray', '-singlefile', pdf, root]);
  const pgm = readFileSync(`${root}.pgm`);
  const text = pgm.toString('latin1', 0, 64);
  const [, w, h] = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(text)!;
  const pixels = pgm.subarray(pgm.length - Number(w) * Number(h));
  return pixels.filter((v) => v < 128).length / pixels.length;
}

// The text extractor guesses word gaps from glyph positions, so text is compared without them.
const squeeze = (value: string) => value.replace(/\s+/g, '');

const plan: PdfPlan = {
  title: '시험 문서',
  pages: [
    {
      width: 595.28,
      height: 841.89,
      texts: [
        { x: 56, y: 80, size: 18, text: '한글 문서를 PDF로 내보내요', fontFamily: 'Nanum Myeongjo' },
        { x: 56, y: 120, size: 14, text: '굵은 고딕 ABC 123', fontFamily: 'IBM Plex Sans KR', weight: 700 },
        { x: 56, y: 150, size: 14, text: '※ ● ○ ■ □ ▲ △ ★ → ✓', fontFamily: 'HwpSymbols' },
      ],
      images: [{ x: 56, y: 200, width: 120, height: 60, png: solidPng(4, 2, [20, 40, 200]) }],
    },
    { width: 841.89, height: 595.28, texts: [{ x: 40, y: 80, size: 36, text: '가로 쪽', fontFamily: 'gothic a1', weight: 500 }] },
  ],
};

describe('exportPlanPdf', () => {
  it('writes every page at its size with the Korean text extractable', async () => {
    const bytes = await exportPlanPdf(plan, { loadFont });
    const path = join(work, 'plan.pdf');
    writeFileSync(path, bytes);

    const document = await PDFDocument.load(bytes);
    expect(document.getTitle()).toBe('시험 문서');
    expect(document.getPages().map((p) => [Math.round(p.getWidth()), Math.round(p.getHeight())])).toEqual([
      [595, 842],
      [842, 595],
    ]);

    const fonts = run('pdffonts', [path]).toString();
    expect(fonts.match(/CID TrueType\s+Identity-H\s+yes/g)?.length).toBe(4); // one embedded subset per file used

    const extracted = squeeze(run('pdftotext', [path, '-']).toString());
    for (const run of plan.pages.flatMap((page) => page.texts ?? [])) {
      expect(extracted).toContain(squeeze(run.text));
    }
    // The second page holds nothing but text: glyphs that extract but do not draw leave it blank.
    expect(inkOf(path, 2)).toBeGreaterThan(0.001);
  }, 60_000);

  it('draws the Korean text faces, each embedded under its own name', async () => {
    const families = ['Batang', 'BatangChe', 'Gungsuh', 'GungsuhChe', 'Dotum', 'DotumChe', 'Gulim', 'GulimChe'];
    const text = '한글 문서 ABC 123';
    const bytes = await exportPlanPdf(
      { pages: families.map((fontFamily) => ({ width: 300, height: 60, texts: [{ x: 10, y: 40, size: 20, text, fontFamily }] })) },
      { loadFont },
    );
    const path = join(work, 'korean-faces.pdf');
    writeFileSync(path, bytes);
    const fonts = run('pdffonts', [path]).toString();
    for (const family of families) expect(fonts).toMatch(new RegExp(`^${family}ko-Regular`, 'm'));
    families.forEach((family, page) => {
      expect(squeeze(run('pdftotext', ['-f', `${page + 1}`, '-l', `${page + 1}`, path, '-']).toString()), family).toBe(squeeze(text));
      expect(inkOf(path, page + 1), family).toBeGreaterThan(0.01);
    });
  }, 60_000);

  // Pretendard is one variable font: a run at 700 must be drawn by the instance at 700.
  it.each([
    [300, 'Light'],
    [700, 'Bold'],
    [1000, 'W920'], // beyond the family's range: its heaviest weight
  ])('draws a variable font at the weight asked for (%i)', async (weight, style) => {
    const line = (runWeight: number) => ({ x: 20, y: 60, size: 32, text: '굵은 제목 Heading', fontFamily: 'Pretendard', weight: runWeight });
    const bytes = await exportPlanPdf(
      { pages: [{ width: 400, height: 100, texts: [line(400)] }, { width: 400, height: 100, texts: [line(weight)] }] },
      { loadFont },
    );
    const path = join(work, `weight-${weight}.pdf`);
    writeFileSync(path, bytes);
    const names = run('pdffonts', [path]).toString().split('\n').slice(2).map((row) => row.split(/\s+/)[0]).filter(Boolean);
    expect(names.map((name) => name.replace(/-\d+$/, '')).sort()).toEqual([`PretendardVariable-${style}`, 'PretendardVariable-Regular'].sort());
    // Heavier strokes put more ink on the page; lighter ones less.
    const ratio = inkOf(path, 2, 150) / inkOf(path, 1, 150);
    if (weight > 400) expect(ratio).toBeGreaterThan(1.3);
    else expect(ratio).toBeLessThan(0.9);
    expect(squeeze(run('pdftotext', ['-f', '2', '-l', '2', path, '-']).toString())).toBe(squeeze(line(weight).text));
  }, 60_000);

  it('embeds only the glyphs it uses', async () => {
    const bytes = await exportPlanPdf(
      { pages: [{ width: 200, height: 100, texts: [{ x: 10, y: 50, size: 12, text: '가', fontFamily: 'Nanum Myeongjo' }] }] },
      { loadFont },
    );
    const objects = (await PDFDocument.load(bytes)).context.enumerateIndirectObjects().map(([, object]) => object);
    const descriptor = objects.find((object): object is PDFDict => object instanceof PDFDict && object.has(PDFName.of('FontFile2')));
    expect(descriptor).toBeDefined();
    expect(bytes.length).toBeLessThan(30_000); // the whole face is about 2 MB
  }, 30_000);

  it.each([
    ['no pages', { pages: [] }, '내보낼 쪽이 없어요.'],
    ['a page without size', { pages: [{ width: 0, height: 100 }] }, '1쪽의 크기가 올바르지 않아요.'],
    ['a text run without size', { pages: [{ width: 10, height: 10, texts: [{ x: 0, y: 0, size: Number.NaN, text: 'a', fontFamily: 'HwpSymbols' }] }] }, '1쪽의 글자 위치나 크기가 올바르지 않아요.'],
    ['a text run without a weight it can be drawn at', { pages: [{ width: 10, height: 10, texts: [{ x: 0, y: 5, size: 5, text: 'a', fontFamily: 'Pretendard', weight: Number.NaN }] }] }, '1쪽의 글자 굵기가 올바르지 않아요.'],
    ['a family outside the font table', { pages: [{ width: 10, height: 10, texts: [{ x: 0, y: 5, size: 5, text: 'a', fontFamily: 'HY견명조' }] }] }, '글꼴 목록에 없는 글꼴이에요: HY견명조'],
  ] as Array<[string, PdfPlan, string]>)('refuses %s', async (_name, badPlan, message) => {
    await expect(exportPlanPdf(badPlan, { loadFont })).rejects.toThrow(message);
  });

  it('reports a font that cannot be fetched', async () => {
    const missing = async () => {
      throw new Error('글꼴 NanumMyeongjo-Regular.woff2을(를) 불러오지 못했어요: 404');
    };
    await expect(
      exportPlanPdf({ pages: [{ width: 10, height: 10, texts: [{ x: 0, y: 5, size: 5, text: '가', fontFamily: 'Nanum Myeongjo' }] }] }, { loadFont: missing }),
    ).rejects.toThrow('404');
  });
});
