// What the page hands the PDF writer: pages in points, with text runs and pictures on them.

/** A run of text; x and y are in points from the page's top-left corner, y at the baseline. */
export interface PdfTextRun {
  readonly x: number;
  readonly y: number;
  /** Font size in points. */
  readonly size: number;
  readonly text: string;
  /** A family of the page's font table, e.g. "Nanum Myeongjo". */
  readonly fontFamily: string;
  /** CSS weight; picks the family's nearest file. Default 400. */
  readonly weight?: number;
  /** Red, green and blue, each from 0 to 1. Default black. */
  readonly color?: readonly [number, number, number];
}

/** A PNG picture; x and y are its top-left corner in points from the page's top-left corner. */
export interface PdfImage {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly png: Uint8Array;
}

export interface PdfPagePlan {
  /** Page width and height in points. */
  readonly width: number;
  readonly height: number;
  readonly texts?: readonly PdfTextRun[];
  readonly images?: readonly PdfImage[];
}

export interface PdfPlan {
  readonly pages: readonly PdfPagePlan[];
  /** Written to the document information as its title. */
  readonly title?: string;
}

export interface PdfExportOptions {
  /** Answers the bytes of a font file of the font table; default: fetched from the page's fonts folder. */
  readonly loadFont?: (file: string) => Promise<Uint8Array>;
}
