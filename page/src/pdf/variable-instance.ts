// One instance of a variable font (a heading's weight, say) for the PDF writer. The font parser
// applies glyph variations only to glyphs it reads from a plain glyph table; from a WOFF2 file it
// gives the default outlines and advances. So the instance's outlines and advances are worked
// out here: the default points of each glyph, moved by the font's variation data at the
// instance's coordinates.

import type { OutlinePoint } from './glyph-encoding';

/** Where on the font's variation axes to draw, e.g. { wght: 700 }, and the style's name. */
export interface FontInstance {
  readonly coordinates: Readonly<Record<string, number>>;
  /** Names the embedded font ("Bold" makes "PretendardVariable-Bold"). */
  readonly styleName: string;
}

/** A glyph of the instance: contours in font units, origin at x = 0. */
export interface InstanceGlyph {
  readonly contours: readonly (readonly OutlinePoint[])[];
  readonly advance: number;
  readonly leftBearing: number;
}

// The parser's decoded glyph data, as far as it is read here.
interface RawPoint {
  readonly x: number;
  readonly y: number;
  readonly onCurve: boolean;
  readonly endContour: boolean;
}
interface RawComponent {
  readonly glyphID: number;
  readonly dx: number;
  readonly dy: number;
  readonly scaleX: number;
  readonly scaleY: number;
  readonly scale01: number;
  readonly scale10: number;
}
interface RawGlyph {
  readonly numberOfContours: number;
  readonly points?: readonly RawPoint[];
  readonly components?: readonly RawComponent[];
}
interface VariationProcessor {
  transformPoints(glyphId: number, points: VariedPoint[]): void;
}
interface Axis {
  readonly axisTag: string;
  readonly minValue: number;
  readonly defaultValue: number;
  readonly maxValue: number;
}
export interface VariableFont {
  readonly fvar?: { readonly axis: readonly Axis[] };
  getGlyph(id: number): { _decode(): RawGlyph | null | undefined; _getMetrics(): { advanceWidth: number } };
}
interface VariationCarrier extends VariableFont {
  variationCoords: number[] | null;
  readonly _variationProcessor: VariationProcessor | null;
}

// The processor moves points in place and copies them to interpolate the ones it has no delta for.
class VariedPoint {
  constructor(
    public onCurve: boolean,
    public endContour: boolean,
    public x: number,
    public y: number,
  ) {}

  copy(): VariedPoint {
    return new VariedPoint(this.onCurve, this.endContour, this.x, this.y);
  }
}

/** The instance's coordinates on every axis of `font`, in the font's axis order, within range. */
export function axisCoordinates(font: VariableFont, coordinates: Readonly<Record<string, number>>): number[] {
  if (!font.fvar) throw new Error('변형 축이 없는 글꼴은 굵기를 바꿀 수 없어요.');
  return font.fvar.axis.map((axis) => {
    const wanted = coordinates[axis.axisTag.trim()];
    return wanted === undefined ? axis.defaultValue : Math.min(axis.maxValue, Math.max(axis.minValue, wanted));
  });
}

/**
 * Answers the instance's glyphs of `font`. `carrier` is a second parse of the same file: it holds
 * the instance's coordinates and reads the variation data, while `font` decodes the glyphs (the
 * parser cannot decode WOFF2 glyphs while coordinates are set).
 */
export function instanceGlyphs(
  font: VariableFont,
  carrier: VariableFont,
  instance: FontInstance,
): (glyphId: number) => InstanceGlyph {
  const varied = carrier as VariationCarrier;
  varied.variationCoords = axisCoordinates(font, instance.coordinates);
  const processor = varied._variationProcessor;
  if (!processor) throw new Error('글꼴의 변형 자료를 읽지 못했어요.');
  const cache = new Map<number, { points: VariedPoint[]; origin: number; advance: number }>();

  // The glyph's points at the instance, in glyph coordinates, with its horizontal phantom points.
  function variedPoints(glyphId: number, depth: number): { points: VariedPoint[]; origin: number; advance: number } {
    const known = cache.get(glyphId);
    if (known) return known;
    if (depth > 16) throw new Error('글꼴의 합성 글리프가 너무 깊어요.');
    const glyph = font.getGlyph(glyphId);
    const raw = glyph._decode();
    const { advanceWidth } = glyph._getMetrics();
    // Outlines start at their left side bearing, so the origin's phantom point is at x = 0.
    const phantoms = () => [
      new VariedPoint(false, true, 0, 0),
      new VariedPoint(false, true, advanceWidth, 0),
      new VariedPoint(false, true, 0, 0),
      new VariedPoint(false, true, 0, 0),
    ];
    let points: VariedPoint[];
    let ends: VariedPoint[];
    if (raw && raw.numberOfContours < 0) {
      const components = raw.components ?? [];
      const offsets = components.map((c) => new VariedPoint(true, true, c.dx, c.dy));
      ends = phantoms();
      processor!.transformPoints(glyphId, [...offsets, ...ends]);
      points = components.flatMap((component, index) =>
        variedPoints(component.glyphID, depth + 1).points.map(
          (p) =>
            new VariedPoint(
              p.onCurve,
              p.endContour,
              p.x * component.scaleX + p.y * component.scale01 + offsets[index].x,
              p.y * component.scaleY + p.x * component.scale10 + offsets[index].y,
            ),
        ),
      );
    } else {
      points = (raw?.points ?? []).map((p) => new VariedPoint(p.onCurve, p.endContour, p.x, p.y));
      ends = phantoms();
      processor!.transformPoints(glyphId, [...points, ...ends]);
    }
    const result = { points, origin: ends[0].x, advance: ends[1].x - ends[0].x };
    cache.set(glyphId, result);
    return result;
  }

  return (glyphId) => {
    const { points, origin, advance } = variedPoints(glyphId, 0);
    const contours: OutlinePoint[][] = [];
    let current: OutlinePoint[] = [];
    for (const p of points) {
      current.push({ x: Math.round(p.x - origin), y: Math.round(p.y), onCurve: p.onCurve });
      if (p.endContour) {
        contours.push(current);
        current = [];
      }
    }
    if (current.length > 0) contours.push(current);
    const xs = contours.flat().map((p) => p.x);
    return { contours, advance: Math.round(advance), leftBearing: xs.length > 0 ? Math.min(...xs) : 0 };
  };
}

const WEIGHT_NAMES: Readonly<Record<number, string>> = {
  100: 'Thin',
  200: 'ExtraLight',
  300: 'Light',
  400: 'Regular',
  500: 'Medium',
  600: 'SemiBold',
  700: 'Bold',
  800: 'ExtraBold',
  900: 'Black',
};

/** The instance of a variable font at a CSS weight. */
export function weightInstance(weight: number): FontInstance {
  return { coordinates: { wght: weight }, styleName: WEIGHT_NAMES[weight] ?? `W${weight}` };
}
