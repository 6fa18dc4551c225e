// @vitest-environment node
import fontkit from '@pdf-lib/fontkit';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { fontTable } from '../../../src/fonts/font-table';
import { woff2AwareFontkit } from '../../../src/pdf/fontkit-woff2';
import { encodeSimpleGlyph, outlineContours } from '../../../src/pdf/glyph-encoding';
import { distDir, readBuilt } from '../../fixtures/built-output';

interface Path {
  commands: { command: string; args: number[] }[];
  bbox: { minX: number; minY: number; maxX: number; maxY: number };
}
interface Font {
  glyphsForString(text: string): { id: number; path: Path; advanceWidth: number }[];
  getGlyph(id: number): { path: Path; advanceWidth: number };
  createSubset(): { includeGlyph(glyph: unknown): number; encodeStream(): NodeJS.EventEmitter };
}

function subsetBytes(subset: ReturnType<Font['createSubset']>): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const parts: Uint8Array[] = [];
    subset
      .encodeStream()
      .on('data', (part: Uint8Array) => parts.push(part))
      .on('end', () => resolve(Buffer.concat(parts)))
      .on('error', reject);
  });
}

const fileOf = (family: string) => fontTable.find((entry) => entry.family === family)!.files[0].file;

describe('encodeSimpleGlyph', () => {
  it('answers nothing for an empty outline', () => {
    expect(encodeSimpleGlyph([])).toHaveLength(0);
  });

  it('rounds points and ends each contour where it closes', () => {
    const contours = outlineContours([
      { command: 'moveTo', args: [0.4, 0] },
      { command: 'lineTo', args: [10, 0] },
      { command: 'quadraticCurveTo', args: [10, 10.5, 0, 10] },
      { command: 'closePath', args: [] },
      { command: 'moveTo', args: [2, 2] },
      { command: 'lineTo', args: [3, 3] },
    ]);
    expect(contours.map((c) => c.length)).toEqual([4, 2]);
    expect(contours[0][2]).toEqual({ x: 10, y: 11, onCurve: false });
    expect(encodeSimpleGlyph([{ command: 'moveTo', args: [0, 0] }]).length % 4).toBe(0);
  });

  it('refuses cubic outlines rather than drawing them wrong', () => {
    expect(() => encodeSimpleGlyph([{ command: 'bezierCurveTo', args: [0, 0, 1, 1, 2, 2] }])).toThrow('bezierCurveTo');
  });

  // A subset of a WOFF2 font must give back the same outlines: glyphs whose flags repeat, whose
  // points fall between font units, composites and empty glyphs are all in these strings.
  it.each([
    ['NanumMyeongjo-Regular.woff2', '한글 PDF ABC 가'],
    ['PretendardVariable.woff2', 'Pretendard 프리텐다드 ÀÉ'],
    ['HwpSymbols.woff2', '※●○■□▲△◆◇★☆→←↑↓✓'],
    // Outlines moved into fixed-pitch cells, components with them.
    [fileOf('GungsuhChe'), '궁서체 AWim 123 ※'],
    [fileOf('BatangChe'), '바탕체 AWim 123 ※'],
  ])('keeps the outlines of %s in a subset', async (file, text) => {
    const bytes = new Uint8Array(readBuilt(join(distDir, 'fonts', file)));
    const font = woff2AwareFontkit(fontkit).create(bytes) as unknown as Font;
    const glyphs = font.glyphsForString(text);
    const subset = font.createSubset();
    const ids = glyphs.map((glyph) => subset.includeGlyph(glyph));
    const reread = fontkit.create(await subsetBytes(subset)) as unknown as Font;
    glyphs.forEach((glyph, i) => {
      const copy = reread.getGlyph(ids[i]);
      expect(copy.advanceWidth).toBe(glyph.advanceWidth);
      if (glyph.path.commands.length === 0) return;
      for (const side of ['minX', 'minY', 'maxX', 'maxY'] as const) {
        expect(Math.abs(copy.path.bbox[side] - glyph.path.bbox[side])).toBeLessThanOrEqual(1);
      }
    });
  }, 30_000);
});
