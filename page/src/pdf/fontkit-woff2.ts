// The font parser writes a subset by copying glyph records from the font's glyph table. WOFF2
// stores that table transformed, so for WOFF2 files the subset's glyphs are re-encoded from
// their decoded outlines instead.

import type { PDFDocument } from 'pdf-lib';

type Fontkit = Parameters<PDFDocument['registerFontkit']>[0];
import { encodeSimpleGlyph, type PathCommand } from './glyph-encoding';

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

interface ParsedFont {
  createSubset(): unknown;
}

export function isWoff2(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x77 && bytes[1] === 0x4f && bytes[2] === 0x46 && bytes[3] === 0x32;
}

function addOutlineGlyph(this: TrueTypeSubset, id: number): number {
  const glyph = this.font.getGlyph(id);
  const empty = this.font._getTableStream('glyf').readBuffer(0);
  const buffer = empty.constructor.from(encodeSimpleGlyph(glyph.path.commands));
  this.glyf.push(buffer);
  this.loca.offsets.push(this.offset);
  this.hmtx.metrics.push({ advance: glyph.advanceWidth, bearing: glyph._getMetrics().leftBearing });
  this.offset += buffer.length;
  return this.glyf.length - 1;
}

/** The parser, with subsets of WOFF2 fonts built from outlines. */
export function woff2AwareFontkit(fontkit: Fontkit): Fontkit {
  return {
    create(bytes: Uint8Array, postscriptName?: string) {
      const font = fontkit.create(bytes, postscriptName) as unknown as ParsedFont;
      if (isWoff2(bytes)) {
        const createSubset = font.createSubset.bind(font);
        font.createSubset = () => {
          const subset = createSubset() as TrueTypeSubset;
          subset._addGlyph = addOutlineGlyph;
          return subset;
        };
      }
      return font as unknown as ReturnType<Fontkit['create']>;
    },
  };
}
