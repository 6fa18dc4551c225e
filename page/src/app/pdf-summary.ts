import type { PdfPlan, PdfTextRun } from '../pdf/export-pdf';

/** What the summary page of the PDF export says about a document. */
export interface DocumentSummary {
  name: string;
  path: string | null;
  size: number;
  format: string;
}

export type PdfExporter = (summary: DocumentSummary) => Promise<Uint8Array>;

/** The lines of the summary page, in reading order. */
export function summaryLines(summary: DocumentSummary): string[] {
  return [
    summary.name,
    `경로: ${summary.path ?? '아직 저장하지 않았어요'}`,
    `크기: ${summary.size.toLocaleString('ko-KR')}바이트`,
    `형식: ${summary.format}`,
  ];
}

/**
 * Makes a one-page PDF that summarises the document. The PDF export script and the PDF writing
 * library are fetched on demand, side by side: the export script would otherwise ask for the
 * library only once it has arrived itself.
 */
export const exportSummaryPdf: PdfExporter = async (summary) => {
  const [{ exportPlanPdf }] = await Promise.all([import('../pdf/export-pdf'), import('pdf-lib')]);
  return exportPlanPdf(summaryPlan(summary));
};

// A4 portrait in points.
const PAGE_WIDTH = 595.28;
const PAGE_HEIGHT = 841.89;
const MARGIN = 56;
const FONT_FAMILY = 'Pretendard';

/** The summary page: the name as a heading, then path, size and format, one line each. */
export function summaryPlan(summary: DocumentSummary): PdfPlan {
  const [title, ...details] = summaryLines(summary);
  const texts: PdfTextRun[] = [
    { text: title, x: MARGIN, y: MARGIN + 20, size: 20, fontFamily: FONT_FAMILY, weight: 700 },
    ...details.map((text, line) => ({
      text,
      x: MARGIN,
      y: MARGIN + 60 + line * 22,
      size: 12,
      fontFamily: FONT_FAMILY,
    })),
  ];
  return { title: summary.name, pages: [{ width: PAGE_WIDTH, height: PAGE_HEIGHT, texts }] };
}
