// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { createHwpClient, type DocumentFormat } from '../../../src/engine/kelvoran-client';
import { compoundFile, hwp3Document, hwp5Document, hwpxPackage, text, zipWithFirstEntry } from '../../fixtures/documents';
import { engineModulePath, readBuilt } from '../../fixtures/built-output';

const instance = new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array(readBuilt(engineModulePath))), {});
const client = createHwpClient(instance);
const memory = instance.exports.memory as WebAssembly.Memory;

function withByte(bytes: Uint8Array, offset: number, value: number): Uint8Array {
  const copy = bytes.slice();
  copy[offset] = value;
  return copy;
}

describe('detectFormat', () => {
  const hwp5 = hwp5Document();
  const cases: Array<[string, Uint8Array, DocumentFormat]> = [
    ['an HWP 5 compound file with its FileHeader', hwp5, 'hwp5'],
    ['an HWPX package', hwpxPackage(), 'hwpx'],
    ['an HWPX package whose sizes follow the data', zipWithFirstEntry('mimetype', 'application/hwp+zip', { sizeInHeader: false }), 'hwpx'],
    ['an HWP 3 document', hwp3Document(), 'hwp3'],
    ['HML with declaration', text('<?xml version="1.0" encoding="UTF-8"?>\n<HWPML Version="2.8">'), 'hml'],
    ['HML with BOM, comment and doctype', text('\uFEFF<!-- saved --><!DOCTYPE HWPML>\r\n <HWPML>'), 'hml'],
    ['HML empty root', text('<HWPML/>'), 'hml'],
    ['empty input', new Uint8Array(0), 'unknown'],
    ['plain text', text('HWP Document File'), 'unknown'],
    ['a compound file of another kind', compoundFile('WordDocument', text('HWP Document File')), 'unknown'],
    ['a compound file whose FileHeader has another signature', compoundFile('FileHeader', text('XWP Document File')), 'unknown'],
    ['a compound file cut after its header', hwp5.slice(0, 512), 'unknown'],
    ['a compound file cut inside its mini stream', hwp5.slice(0, 512 * 4 + 8), 'unknown'],
    ['a compound file whose directory points past its end', withByte(hwp5, 48, 0x7f), 'unknown'],
    ['a compound file whose directory chain loops', withByte(compoundFile('WordDocument', text('x')), 512 + 4, 1), 'unknown'],
    ['a compound file with an odd sector size', withByte(hwp5, 30, 10), 'unknown'],
    ['a zip whose first entry is something else', zipWithFirstEntry('Contents/header.xml', 'application/hwp+zip'), 'unknown'],
    ['a zip with another mimetype', zipWithFirstEntry('mimetype', 'application/epub+zip'), 'unknown'],
    ['a zip with a deflated mimetype', zipWithFirstEntry('mimetype', 'application/hwp+zip', { method: 8 }), 'unknown'],
    ['a zip cut inside its mimetype', hwpxPackage().slice(0, 45), 'unknown'],
    ['XML of another root', text('<?xml version="1.0"?><HWPMLX>'), 'unknown'],
    ['XML whose declaration never ends', text('<?xml version="1.0" <HWPML>'), 'unknown'],
    ['an HWP 3 signature without its trailing space', text('HWP Document File V3.00'), 'unknown'],
  ];

  it.each(cases)('%s', (_name, bytes, expected) => {
    expect(client.detectFormat(bytes)).toBe(expected);
  });

  it('gives its memory back after every call', () => {
    const big = new Uint8Array(16 * 1024 * 1024);
    big.set(hwpxPackage());
    expect(client.detectFormat(big)).toBe('hwpx');
    const grown = memory.buffer.byteLength;
    expect(grown).toBeGreaterThanOrEqual(big.length);
    for (let i = 0; i < 4; i++) expect(client.detectFormat(big)).toBe('hwpx');
    expect(memory.buffer.byteLength).toBe(grown);
  });
});
