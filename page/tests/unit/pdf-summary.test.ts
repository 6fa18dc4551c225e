// @vitest-environment jsdom
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { summaryLines, summaryPlan } from '../../src/app/pdf-summary';
import { findFontFamily } from '../../src/fonts/font-files';
import { exportPlanPdf } from '../../src/pdf/export-pdf';

// The page's fonts as the build writes them (scripts/make-fonts.py); tests run from the page folder.
const FONTS = 'generated/public/fonts';
const fontsBuilt = existsSync(join(FONTS, 'PretendardVariable.woff2'));

const summary = { name: '보고서.hwpx', path: 'C:\\문서\\보고서.hwpx', size: 123456, format: 'HWPX' };

describe('summary PDF', () => {
  it('says name, path, size and format', () => {
    expect(summaryLines(summary)).toEqual([
      '보고서.hwpx',
      '경로: C:\\문서\\보고서.hwpx',
      '크기: 123,456바이트',
      '형식: HWPX',
    ]);
    expect(summaryLines({ ...summary, path: null })[1]).toBe('경로: 아직 저장하지 않았어요');
  });

  it('is one page in a family of the font table', () => {
    const plan = summaryPlan(summary);
    expect(plan.pages).toHaveLength(1);
    for (const run of plan.pages[0].texts ?? []) expect(findFontFamily(run.fontFamily)).toBeDefined();
  });

  it.skipIf(!fontsBuilt)('is accepted by the PDF writer with the built fonts', async () => {
    const pdf = await exportPlanPdf(summaryPlan(summary), {
      loadFont: async (file) => new Uint8Array(await readFile(join(FONTS, file))),
    });
    expect(new TextDecoder().decode(pdf.subarray(0, 5))).toBe('%PDF-');
  }, 30_000);
});
