// The OCR transport against the real host: the pixels sent as the raw body
// (id and size in headers) arrive as the command's arguments, and a drawn permit page comes back as
// lines the fields reader understands.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { drawPage, PERMIT_TEXT } from '../../tests/fixtures/ocr_pages.mjs';
import { extractCopyFields } from './copy_fields';
import type { GrayImage } from './gray_image';
import { checkOcrLines, groupOcrLines } from './line_grouping';
import { preparePage } from './page_prepare';
import { NativeOcrTransport } from './ocr_transport';

const dir = mkdtempSync(join(tmpdir(), 'calverond-ocr-host-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** The picture as ImageMagick reads it, in grey. */
function greyOf(path: string): GrayImage {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', path]).toString().split(' ').map(Number);
  const pixels = new Uint8Array(execFileSync('convert', [path, '-colorspace', 'Gray', '-depth', '8', 'gray:-'], { maxBuffer: 64 << 20 }));
  return { width, height, pixels };
}

describe('NativeOcrTransport with the host', () => {
  it('answers a blank page with no lines', async () => {
    const lines = await new NativeOcrTransport().recognize({ width: 64, height: 48, pixels: new Uint8Array(64 * 48).fill(255) });
    expect(lines).toEqual([]);
  });

  it('reads a skewed, noisy permit scan into its fields after preparation', async () => {
    const image = greyOf(drawPage(dir, 'permit.png', PERMIT_TEXT, { degrees: 1.5, size: '1000x640', top: 80, gap: 76 }));
    const prepared = preparePage(image);
    const answer = await new NativeOcrTransport().recognize(prepared.image);
    const text = groupOcrLines(checkOcrLines(answer), prepared.image.height).text;
    const fields = extractCopyFields(text, 'construction_license').fields;
    expect(fields.licenseNumber?.value).toBe('(特-5)第012345号');
    expect(fields.licenseAuthority?.value).toBe('国土交通大臣');
    expect(fields.startDate?.value).toBe('2023-04-01');
    expect(fields.endDate?.value).toBe('2028-03-31');
  });

  it('passes on the host’s refusal of a malformed request', async () => {
    await expect(new NativeOcrTransport().recognize({ width: 10, height: 10, pixels: new Uint8Array(5) })).rejects.toBeTypeOf('string');
  });
});
