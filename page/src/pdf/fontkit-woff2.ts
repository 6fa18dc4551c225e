// The font parser writes a subset by copying glyph records from the font's glyph table. WOFF2
// stores that table transformed, so for WOFF2 files the subset's glyphs are re-encoded from
// their decoded outlines instead, or from the outlines of one instance of a variable font.

import type { PDFDocument } from 'pdf-lib';

type Fontkit = Parameters<PDFDocument['registerFontkit']>[0];
import { encodeContours, encodeSimpleGlyph, type PathCommand } from './glyph-encoding';
import { instanceGlyphs, type FontInstance, type VariableFont } from './variable-instance';

interface Glyph {
  readonly advanceWidth: number;
  readonly path: { readonly commands: readonly PathCommand[] };
  _getMetrics(): { leftBearing: number };
}

// Byte-array type of the parser's own, which its encoder insists on.
interface ParserBuffer extends Uint8Array {
  constructor: { from(bytes: Uint8Array): ParserBuffer };
}

interface TrueTypeSubset {
  font: { getGlyph(id: number): Glyph; _getTableStream(tag: string): { readBuffer(n: number): ParserBuffer } };
  glyf: ParserBuffer[];
  loca: { offsets: number[] };
  hmtx: { metrics: { advance: number; bearing: number }[] };
  offset: number;
  _addGlyph(id: number): number;
}

interface ParsedFont extends VariableFont {
  postscriptName: string;
  getGlyph(id: number, codePoints?: number[]): Glyph & ReturnType<VariableFont['getGlyph']>;
  createSubset(): unknown;
}

interface EncodedGlyph {
  readonly bytes: Uint8Array;
  readonly advance: number;
  readonly leftBearing: number;
}

export function isWoff2(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x77 && bytes[1] === 0x4f && bytes[2] === 0x46 && bytes[3] === 0x32;
}

/** Makes the subset take every glyph from `encode` instead of copying its record. */
function encodeSubsetGlyphs(font: ParsedFont, encode: (id: number) => EncodedGlyph): void {
  const createSubset = font.createSubset.bind(font);
  font.createSubset = () => {
    const subset = createSubset() as TrueTypeSubset;
    subset._addGlyph = function (this: TrueTypeSubset, id: number): number {
      const glyph = encode(id);
      const empty = this.font._getTableStream('glyf').readBuffer(0);
      const buffer = empty.constructor.from(glyph.bytes);
      this.glyf.push(buffer);
      this.loca.offsets.push(this.offset);
      this.hmtx.metrics.push({ advance: glyph.advance, bearing: glyph.leftBearing });
      this.offset += buffer.length;
      return this.glyf.length - 1;
    };
    return subset;
  };
}

/** Draws `font` at `instance`: its glyphs advance and its subset is written as the instance. */
function drawAtInstance(font: ParsedFont, carrier: ParsedFont, instance: FontInstance): void {
  const getGlyph = font.getGlyph.bind(font);
  const glyphAt = instanceGlyphs({ fvar: font.fvar, getGlyph: (id) => getGlyph(id) }, carrier, instance);
  const adjusted = new WeakSet<object>();
  // Text layout reads each glyph's advance; the parser keeps one object per glyph.
  font.getGlyph = (id, codePoints) => {
    const glyph = getGlyph(id, codePoints);
    if (!adjusted.has(glyph)) {
      const { advance } = glyphAt(id);
      Object.defineProperty(glyph, 'advanceWidth', { value: advance });
      adjusted.add(glyph);
    }
    return glyph;
  };
  const base = font.postscriptName.replace(/-[^-]*$/, '');
  Object.defineProperty(font, 'postscriptName', { value: `${base}-${instance.styleName}` });
  encodeSubsetGlyphs(font, (id) => {
    const glyph = glyphAt(id);
    return { bytes: encodeContours(glyph.contours), advance: glyph.advance, leftBearing: glyph.leftBearing };
  });
}

/**
 * The parser, with subsets of WOFF2 fonts built from outlines. `instanceOf` names the instance a
 * variable WOFF2 font is to be drawn at, by the very bytes handed to the PDF writer.
 */
export function woff2AwareFontkit(
  fontkit: Fontkit,
  instanceOf: (bytes: Uint8Array) => FontInstance | undefined = () => undefined,
): Fontkit {
  return {
    create(bytes: Uint8Array, postscriptName?: string) {
      const font = fontkit.create(bytes, postscriptName) as unknown as ParsedFont;
      if (isWoff2(bytes)) {
        const instance = instanceOf(bytes);
        if (instance) {
          drawAtInstance(font, fontkit.create(bytes, postscriptName) as unknown as ParsedFont, instance);
        } else {
          encodeSubsetGlyphs(font, (id) => {
            const glyph = font.getGlyph(id);
            return {
              bytes: encodeSimpleGlyph(glyph.path.commands),
              advance: glyph.advanceWidth,
              leftBearing: glyph._getMetrics().leftBearing,
            };
          });
        }
      }
      return font as unknown as ReturnType<Fontkit['create']>;
    },
  };
}
