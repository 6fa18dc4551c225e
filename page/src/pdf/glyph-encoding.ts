// TrueType outlines for fonts whose glyph table cannot be copied byte for byte (WOFF2 stores it
// transformed): re-encodes a decoded outline as a simple glyph.

export interface PathCommand {
  readonly command: string;
  readonly args: readonly number[];
}

/** A point of a TrueType contour: on the outline, or the control point of a quadratic curve. */
export interface OutlinePoint {
  x: number;
  y: number;
  onCurve: boolean;
}

/** Points and contour ends of an outline, coordinates rounded to font units. */
export function outlineContours(commands: readonly PathCommand[]): OutlinePoint[][] {
  const contours: OutlinePoint[][] = [];
  let current: OutlinePoint[] = [];
  const finish = () => {
    if (current.length > 0) contours.push(current);
    current = [];
  };
  const point = (x: number, y: number, onCurve: boolean) => current.push({ x: Math.round(x), y: Math.round(y), onCurve });
  for (const { command, args } of commands) {
    switch (command) {
      case 'moveTo':
        finish();
        point(args[0], args[1], true);
        break;
      case 'lineTo':
        point(args[0], args[1], true);
        break;
      case 'quadraticCurveTo':
        point(args[0], args[1], false);
        point(args[2], args[3], true);
        break;
      case 'closePath':
        finish();
        break;
      default:
        throw new Error(`글꼴 윤곽의 ${command} 명령은 다룰 수 없어요.`);
    }
  }
  finish();
  return contours;
}

/** The bytes of a simple TrueType glyph (no hinting), padded to a multiple of four. */
export function encodeSimpleGlyph(commands: readonly PathCommand[]): Uint8Array {
  return encodeContours(outlineContours(commands));
}

/** The same from contours whose points are already in font units. */
export function encodeContours(contours: readonly (readonly OutlinePoint[])[]): Uint8Array {
  const points = contours.flat();
  if (points.length === 0) return new Uint8Array(0);
  if (points.length > 0xffff) throw new Error('글꼴 윤곽의 점이 너무 많아요.');
  const size = 10 + contours.length * 2 + 2 + points.length * 5;
  const bytes = new Uint8Array(size + ((4 - (size % 4)) % 4));
  const view = new DataView(bytes.buffer);
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  view.setInt16(0, contours.length);
  view.setInt16(2, Math.min(...xs));
  view.setInt16(4, Math.min(...ys));
  view.setInt16(6, Math.max(...xs));
  view.setInt16(8, Math.max(...ys));
  let at = 10;
  let end = -1;
  for (const contour of contours) {
    end += contour.length;
    view.setUint16(at, end);
    at += 2;
  }
  view.setUint16(at, 0); // no instructions
  at += 2;
  for (const p of points) bytes[at++] = p.onCurve ? 1 : 0; // every coordinate as a 16-bit delta
  let last = 0;
  for (const p of points) {
    view.setInt16(at, p.x - last);
    last = p.x;
    at += 2;
  }
  last = 0;
  for (const p of points) {
    view.setInt16(at, p.y - last);
    last = p.y;
    at += 2;
  }
  return bytes;
}
