// @vitest-environment node
// The page's web fonts and licence texts as the build writes them (scripts/make-fonts.py).
import fontkit from '@pdf-lib/fontkit';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { fontTable } from '../../../src/fonts/font-table';
import { distDir, readBuilt } from '../../fixtures/built-output';

interface Glyph {
  readonly advanceWidth: number;
  readonly path: { readonly commands: readonly { command: string; args: number[] }[] };
}
interface Font {
  readonly familyName: string | null;
  readonly postscriptName: string | null;
  readonly copyright: string | null;
  readonly post: { readonly isFixedPitch: number };
  hasGlyphForCodePoint(codePoint: number): boolean;
  glyphForCodePoint(codePoint: number): Glyph;
}

const fontsDir = join(distDir, 'fonts');
const licensesDir = join(fontsDir, 'licenses');
const familyOf = (family: string) => {
  const entry = fontTable.find((f) => f.family === family);
  if (!entry) throw new Error(`the font table has no ${family}`);
  return entry;
};
const parsed = new Map<string, Font>();
const parse = (file: string): Font => {
  let font = parsed.get(file);
  if (!font) {
    font = fontkit.create(new Uint8Array(readBuilt(join(fontsDir, file)))) as unknown as Font;
    parsed.set(file, font);
  }
  return font;
};
const faceOf = (family: string) => parse(familyOf(family).files[0].file);
const licenseOf = (name: string) => readFileSync(join(licensesDir, name), 'utf8');
const squeeze = (text: string) => text.replace(/\s+/g, ' ').trim();

const KOREAN_FACES = ['Batang', 'BatangChe', 'Dotum', 'DotumChe', 'Gulim', 'GulimChe', 'Gungsuh', 'GungsuhChe'];
const PRINTABLE_ASCII = Array.from({ length: 0x7f - 0x21 }, (_, i) => 0x21 + i);
const HANGUL_SYLLABLES = Array.from({ length: 11_172 }, (_, i) => 0xac00 + i);

// Parsing a whole Korean face and measuring every syllable takes seconds on a busy machine.
describe('the web fonts', { timeout: 60_000 }, () => {
  it('are the sixteen of the table, the Korean text faces among them by family and weight', () => {
    const files = readdirSync(fontsDir).filter((name) => name.endsWith('.woff2'));
    expect(files).toHaveLength(16);
    for (const family of KOREAN_FACES) {
      const entry = familyOf(family);
      expect(entry.files, family).toHaveLength(1);
      expect(entry.files[0].file).toMatch(new RegExp(`^${family}-Regular-ko-[0-9a-f]{8}\\.woff2$`));
      expect(entry.files[0].weight).toEqual({ min: 400, max: 400 });
    }
  });

  it.each(KOREAN_FACES)('%s has every Hangul syllable and printable ASCII character', (family) => {
    const font = faceOf(family);
    const missing = [...PRINTABLE_ASCII, ...HANGUL_SYLLABLES].filter((cp) => !font.hasGlyphForCodePoint(cp));
    expect(missing.map((cp) => cp.toString(16))).toEqual([]);
  });

  it.each(['BatangChe', 'DotumChe', 'GulimChe', 'GungsuhChe'])(
    '%s is fixed-pitch: Latin and digits in half the cell of a Hangul syllable',
    (family) => {
      const font = faceOf(family);
      const full = new Set(HANGUL_SYLLABLES.map((cp) => font.glyphForCodePoint(cp).advanceWidth));
      expect(full.size).toBe(1);
      const [cell] = full;
      const half = new Set(PRINTABLE_ASCII.map((cp) => font.glyphForCodePoint(cp).advanceWidth));
      expect([...half]).toEqual([cell / 2]);
      expect(font.glyphForCodePoint(0x20).advanceWidth).toBe(cell / 2);
      expect(font.post.isFixedPitch).not.toBe(0);
    },
  );

  it.each(['Batang', 'Dotum', 'Gulim', 'Gungsuh'])('%s stays proportional', (family) => {
    const font = faceOf(family);
    expect(font.glyphForCodePoint(0x69).advanceWidth).toBeLessThan(font.glyphForCodePoint(0x57).advanceWidth); // i, W
    expect(font.post.isFixedPitch).toBe(0);
  });

  // The derived fixed-pitch faces move each outline into its cell and leave its shape alone.
  it.each([
    ['BatangChe', 'Batang'],
    ['GungsuhChe', 'Gungsuh'],
  ])('%s draws the outlines of %s, only moved sideways', (fixed, proportional) => {
    for (const character of 'AWim0@가한똠※①') {
      const moved = faceOf(fixed).glyphForCodePoint(character.codePointAt(0)!).path.commands;
      const source = faceOf(proportional).glyphForCodePoint(character.codePointAt(0)!).path.commands;
      expect(moved.map((c) => c.command), character).toEqual(source.map((c) => c.command));
      const shift = moved.length > 0 ? moved[0].args[0] - source[0].args[0] : 0;
      moved.forEach((command, i) => {
        const original = source[i].args;
        expect(command.args, character).toEqual(original.map((value, k) => (k % 2 === 0 ? value + shift : value)));
      });
    }
  });

  it('give every modified font a name of its own, none that its source reserves', () => {
    const reserved = readdirSync(licensesDir).flatMap((name) =>
      [...licenseOf(name).matchAll(/with Reserved Font Name ([^]*?)(?:[.,]\s*\n\s*\n|\.\s*$)/gm)].flatMap((m) =>
        squeeze(m[1]).split(/,\s*/).filter(Boolean),
      ),
    );
    expect(reserved).toEqual(expect.arrayContaining(['Nanum', 'NanumMyeongjo', 'NanumGothic', 'NanumBarunGothic', 'D2Coding', 'Pretendard']));
    const modified = [...KOREAN_FACES.map((family) => familyOf(family).files[0].file), 'HwpSymbols.woff2'];
    for (const file of modified) {
      const font = parse(file);
      for (const name of [font.familyName ?? '', font.postscriptName ?? '']) {
        expect(name, file).not.toBe('');
        for (const word of reserved) expect(name.toLowerCase(), file).not.toContain(word.toLowerCase());
      }
    }
  });
});

describe('the licence texts', { timeout: 60_000 }, () => {
  // The licence itself, from its title to its last sentence, as the interface font's package has it.
  const oflText = readFileSync(new URL('../../../node_modules/pretendard/dist/LICENSE.txt', import.meta.url), 'utf8');
  const ofl = squeeze(oflText.slice(oflText.indexOf('PREAMBLE')));

  it('are the six of the table', () => {
    const names = readdirSync(licensesDir).sort();
    expect(names).toEqual([
      'OFL-batang-gungsuh.txt',
      'OFL-gothic-a1.txt',
      'OFL-gulim-dotum.txt',
      'OFL-ibm-plex.txt',
      'OFL-nanum-myeongjo.txt',
      'OFL-pretendard.txt',
    ]);
    expect(new Set(fontTable.map((family) => family.license.replace('licenses/', '')))).toEqual(new Set(names));
  });

  it.each(readdirSync(licensesDir))('%s holds the whole licence', (name) => {
    const text = squeeze(licenseOf(name));
    expect(text).toContain('SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007');
    expect(text).toContain(ofl);
  });

  it('hold the copyright notice of every font they cover', () => {
    for (const family of fontTable) {
      const text = licenseOf(family.license.replace('licenses/', ''));
      for (const file of family.files) {
        const notice = parse(file.file).copyright;
        expect(notice, file.file).toBeTruthy();
        expect(text, file.file).toContain(notice!);
      }
    }
  });

  it.each([
    ['OFL-nanum-myeongjo.txt', ['Copyright (c) 2010, NAVER Corporation', 'with Reserved Font Name Nanum, Naver Nanum,']],
    ['OFL-batang-gungsuh.txt', ['with Reserved Font Name Nanum, Naver Nanum,', 'Copyright 2021 The Gowun Batang Project Authors']],
    ['OFL-gulim-dotum.txt', ['with Reserved Font Name Nanum, Naver Nanum,', 'with Reserved Font Name D2Coding.']],
    ['OFL-pretendard.txt', ['Copyright (c) 2021, Kil Hyung-jin', 'with Reserved Font Name Pretendard.']],
  ])('%s keeps the notices and reserved names of its sources', (name, sentences) => {
    const text = squeeze(licenseOf(name));
    for (const sentence of sentences) expect(text).toContain(sentence);
  });
});
