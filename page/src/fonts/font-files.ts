import { fontTable } from './font-table';
import type { FontFamilyEntry, FontFileEntry } from './font-types';

export type { FontFamilyEntry, FontFileEntry } from './font-types';
export { fontTable } from './font-table';

/** The folder the page's own web fonts are served from, next to index.html. */
export function fontsBaseUrl(base: string = document.baseURI): URL {
  return new URL('fonts/', base);
}

export function fontFileUrl(file: string, base?: string): URL {
  return new URL(file, fontsBaseUrl(base));
}

export function findFontFamily(family: string): FontFamilyEntry | undefined {
  const wanted = family.trim().toLowerCase();
  return fontTable.find((entry) => entry.family.toLowerCase() === wanted);
}

/** The file of a family whose weight range is nearest to `weight`. */
export function pickFontFile(entry: FontFamilyEntry, weight = 400): FontFileEntry {
  const distance = (file: FontFileEntry) =>
    weight < file.weight.min ? file.weight.min - weight : weight > file.weight.max ? weight - file.weight.max : 0;
  let best = entry.files[0];
  for (const file of entry.files) if (distance(file) < distance(best)) best = file;
  return best;
}

/** Registers every file of a family with the document's font set and waits for them. */
export async function loadFontFamily(entry: FontFamilyEntry, fonts: FontFaceSet = document.fonts): Promise<void> {
  await Promise.all(
    entry.files.map(async (file) => {
      const weight = file.weight.min === file.weight.max ? `${file.weight.min}` : `${file.weight.min} ${file.weight.max}`;
      const face = new FontFace(entry.family, `url("${fontFileUrl(file.file).href}") format("woff2")`, { weight });
      fonts.add(await face.load());
    }),
  );
}
