// Writes a PDF from a page plan, embedding subsets of the page's own fonts.

import type { PDFDocument, PDFFont } from 'pdf-lib';
import { findFontFamily, fontFileUrl, pickFontFile } from '../fonts/font-files';
import { woff2AwareFontkit } from './fontkit-woff2';
import type { PdfExportOptions, PdfPagePlan, PdfPlan, PdfTextRun } from './plan';
import { weightInstance, type FontInstance } from './variable-instance';

export type { PdfExportOptions, PdfImage, PdfPagePlan, PdfPlan, PdfTextRun } from './plan';

async function fetchFont(file: string): Promise<Uint8Array> {
  const response = await fetch(fontFileUrl(file));
  if (!response.ok) throw new Error(`글꼴 ${file}을(를) 불러오지 못했어요: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

function isPositive(value: number): boolean {
  return Number.isFinite(value) && value > 0;
}

function checkPage(page: PdfPagePlan, index: number): void {
  if (!isPositive(page.width) || !isPositive(page.height)) {
    throw new Error(`${index + 1}쪽의 크기가 올바르지 않아요.`);
  }
  for (const run of page.texts ?? []) {
    if (![run.x, run.y].every(Number.isFinite) || !isPositive(run.size)) {
      throw new Error(`${index + 1}쪽의 글자 위치나 크기가 올바르지 않아요.`);
    }
    if (run.weight !== undefined && !isPositive(run.weight)) {
      throw new Error(`${index + 1}쪽의 글자 굵기가 올바르지 않아요.`);
    }
  }
  for (const image of page.images ?? []) {
    if (![image.x, image.y].every(Number.isFinite) || !isPositive(image.width) || !isPositive(image.height)) {
      throw new Error(`${index + 1}쪽의 그림 위치나 크기가 올바르지 않아요.`);
    }
  }
}

/**
 * Embeds each font file once per document, on its first use; a variable font once per weight,
 * as the instance at that weight. `instances` tells the parser which instance a file's bytes
 * stand for.
 */
function fontCache(
  document: PDFDocument,
  loadFont: (file: string) => Promise<Uint8Array>,
  instances: WeakMap<Uint8Array, FontInstance>,
) {
  const loaded = new Map<string, Promise<Uint8Array>>();
  const embedded = new Map<string, Promise<PDFFont>>();
  return (run: PdfTextRun): Promise<PDFFont> => {
    const family = findFontFamily(run.fontFamily);
    if (!family) throw new Error(`글꼴 목록에 없는 글꼴이에요: ${run.fontFamily}`);
    const file = pickFontFile(family, run.weight ?? 400);
    const variable = file.weight.min < file.weight.max;
    const weight = Math.min(file.weight.max, Math.max(file.weight.min, Math.round(run.weight ?? 400)));
    const key = variable ? `${file.file}@${weight}` : file.file;
    let font = embedded.get(key);
    if (!font) {
      let bytes = loaded.get(file.file);
      if (!bytes) {
        bytes = loadFont(file.file);
        loaded.set(file.file, bytes);
      }
      font = bytes.then((whole) => {
        // A view of its own for each instance, so that the parser can tell them apart.
        const view = new Uint8Array(whole.buffer, whole.byteOffset, whole.byteLength);
        if (variable) instances.set(view, weightInstance(weight));
        return document.embedFont(view, { subset: true });
      });
      embedded.set(key, font);
    }
    return font;
  };
}

/** Answers the bytes of a PDF with one page per page of the plan. */
export async function exportPlanPdf(plan: PdfPlan, options: PdfExportOptions = {}): Promise<Uint8Array> {
  if (plan.pages.length === 0) throw new Error('내보낼 쪽이 없어요.');
  plan.pages.forEach(checkPage);

  const [{ PDFDocument, rgb }, { default: fontkit }] = await Promise.all([
    import('pdf-lib'),
    import('@pdf-lib/fontkit'),
  ]);
  const document = await PDFDocument.create();
  const instances = new WeakMap<Uint8Array, FontInstance>();
  document.registerFontkit(woff2AwareFontkit(fontkit, (bytes) => instances.get(bytes)));
  if (plan.title) document.setTitle(plan.title);
  document.setCreator('퀘도란');
  const fontFor = fontCache(document, options.loadFont ?? fetchFont, instances);

  for (const pagePlan of plan.pages) {
    const page = document.addPage([pagePlan.width, pagePlan.height]);
    for (const image of pagePlan.images ?? []) {
      const picture = await document.embedPng(image.png);
      page.drawImage(picture, {
        x: image.x,
        y: pagePlan.height - image.y - image.height,
        width: image.width,
        height: image.height,
      });
    }
    for (const run of pagePlan.texts ?? []) {
      if (run.text.length === 0) continue;
      const [r, g, b] = run.color ?? [0, 0, 0];
      page.drawText(run.text, {
        x: run.x,
        y: pagePlan.height - run.y,
        size: run.size,
        font: await fontFor(run),
        color: rgb(r, g, b),
      });
    }
  }
  return document.save();
}
