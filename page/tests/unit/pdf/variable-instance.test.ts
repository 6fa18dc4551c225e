// @vitest-environment node
import fontkit from '@pdf-lib/fontkit';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { instanceGlyphs, weightInstance, type VariableFont } from '../../../src/pdf/variable-instance';
import { distDir, readBuilt } from '../../fixtures/built-output';

const fontPath = join(distDir, 'fonts', 'PretendardVariable.woff2');
// Plain letters, Hangul, and composites (a base letter and its accent).
const TEXT = 'Heading 굵은 제목 ÀÉ';

interface Reference {
  advance: number;
  box: [number, number, number, number] | null;
}

/** What fontTools' own instancer makes of the same characters at `weight`. */
function referenceInstance(weight: number): Record<string, Reference> {
  const script = `
import json, sys
from fontTools import subset
from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
font = TTFont(sys.argv[1])
options = subset.Options(); options.layout_features = []; options.notdef_outline = True
cutter = subset.Subsetter(options); cutter.populate(text=sys.argv[3]); cutter.subset(font)
font = instancer.instantiateVariableFont(font, {"wght": float(sys.argv[2])})
glyphs = font.getGlyphSet(); cmap = font.getBestCmap(); out = {}
for ch in sys.argv[3]:
    name = cmap[ord(ch)]; pen = ControlBoundsPen(glyphs); glyphs[name].draw(pen)
    out[ch] = {"advance": font["hmtx"][name][0], "box": pen.bounds}
print(json.dumps(out))
`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, fontPath, `${weight}`, TEXT]).toString());
}

describe('instanceGlyphs', () => {
  it.each([300, 700])('moves every point as an independent instancer does (wght %i)', (weight) => {
    const bytes = new Uint8Array(readBuilt(fontPath));
    const font = fontkit.create(bytes) as unknown as VariableFont & { glyphForCodePoint(cp: number): { id: number } };
    const glyphAt = instanceGlyphs(font, fontkit.create(bytes) as unknown as VariableFont, weightInstance(weight));
    const reference = referenceInstance(weight);
    for (const character of new Set(TEXT)) {
      const glyph = glyphAt(font.glyphForCodePoint(character.codePointAt(0)!).id);
      const expected = reference[character];
      expect(Math.abs(glyph.advance - expected.advance), character).toBeLessThanOrEqual(1);
      const points = glyph.contours.flat();
      if (!expected.box) {
        expect(points, character).toEqual([]);
        continue;
      }
      const box = [
        Math.min(...points.map((p) => p.x)),
        Math.min(...points.map((p) => p.y)),
        Math.max(...points.map((p) => p.x)),
        Math.max(...points.map((p) => p.y)),
      ];
      box.forEach((value, i) => expect(Math.abs(value - expected.box![i]), `${character} ${i}`).toBeLessThanOrEqual(2));
    }
  }, 60_000);

  it('refuses coordinates for a font without variation axes', () => {
    const bytes = new Uint8Array(readBuilt(join(distDir, 'fonts', 'NanumMyeongjo-Regular.woff2')));
    const font = fontkit.create(bytes) as unknown as VariableFont;
    expect(() => instanceGlyphs(font, fontkit.create(bytes) as unknown as VariableFont, weightInstance(700))).toThrow(
      '변형 축이 없는 글꼴',
    );
  });
});
