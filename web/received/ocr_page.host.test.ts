// A page through the page worker and the real host's recogniser: an upside-down
// scan reads into the same fields as the same page upright.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { drawPage } from '../../tests/fixtures/ocr_pages.mjs';
import { scaled } from '../../tests/slowness.mjs';
import { characterErrorRate, documentText, drawScan, greyPixels, SCAN_DOCUMENTS } from '../../tests/fixtures/ocr_scans.mjs';
import type { CopyFieldSet } from './copy_fields';
import type { GrayImage } from './gray_image';
import { checkOcrLines, groupOcrLines } from './line_grouping';
import { preparePage } from './page_prepare';
import { OcrPageClient } from './ocr_page_client';
import { NativeOcrTransport } from './ocr_transport';
import { InProcessWorker } from './testing/ocr_fakes';

const dir = mkdtempSync(join(tmpdir(), 'calverond-ocr-page-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

// Labels stand apart from their values, as on printed forms, so the recogniser
// answers them as separate boxes and their order decides what belongs together.
const GAP = '\u3000'.repeat(6);
const PERMIT_FORM = [
  '建設業許可通知書',
  `許可番号${GAP}国土交通大臣 許可(特-5)${GAP}第012345号`,
  `許可業種${GAP}土木工事業`,
  '有効期間',
  `自${GAP}令和5年4月1日`,
  `至${GAP}令和10年3月31日`,
];
const CAR_POLICY_FORM = [
  '自動車保険証券',
  `証券番号${GAP}AB-1234567`,
  `保険期間${GAP}令和6年4月1日から令和7年4月1日まで`,
  `登録番号${GAP}品川500さ1234`,
  `対人賠償${GAP}無制限`,
  `対物賠償${GAP}無制限`,
];

/** The picture as ImageMagick reads it, in grey. */
function greyOf(path: string): GrayImage {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', path]).toString().split(' ').map(Number);
  const pixels = new Uint8Array(execFileSync('convert', [path, '-colorspace', 'Gray', '-depth', '8', 'gray:-'], { maxBuffer: 64 << 20 }));
  return { width, height, pixels };
}

function values(sets: readonly CopyFieldSet[], kind: string): Record<string, string> {
  const set = sets.find((s) => s.kind === kind);
  return Object.fromEntries(Object.entries(set?.fields ?? {}).map(([k, f]) => [k, f.value]));
}

async function readPage(image: GrayImage): Promise<CopyFieldSet[]> {
  const client = new OcrPageClient({ createWorker: () => new InProcessWorker(), createTransport: () => new NativeOcrTransport() });
  try {
    return (await client.page(image, 150)).fields;
  } finally {
    await client.dispose();
  }
}

describe('an upside-down scan through the page worker and the host', () => {
  it.each([
    [
      'permit',
      PERMIT_FORM,
      'construction_license',
      { licenseNumber: '(特-5)第012345号', trades: '土木工事業', startDate: '2023-04-01', endDate: '2028-03-31' },
    ],
    ['car policy', CAR_POLICY_FORM, 'auto_insurance_policy', { startDate: '2024-04-01', endDate: '2025-04-01', bodily: 'あり', property: 'あり' }],
  ] as const)('reads the %s turned by 180° into the fields of the upright scan', async (name, lines, kind, expected) => {
    const options = { size: '1500x700', top: 80, gap: 76 };
    const upright = values(await readPage(greyOf(drawPage(dir, `${name}-up.png`, lines, { ...options, degrees: 0.6 }))), kind);
    expect(upright).toMatchObject(expected);
    const flipped = values(await readPage(greyOf(drawPage(dir, `${name}-down.png`, lines, { ...options, degrees: 180.6 }))), kind);
    expect(flipped).toEqual(upright);
  });
});

describe('a 12-megapixel phone photo of a page on a desk, lit from one side', () => {
  // The photo is 3000 × 4000 pixels: two recognitions of it on a busy machine take their time.
  it('reads the fields through the page worker as the recogniser reads the photo raw', { timeout: scaled(600_000) }, async () => {
    const photo = greyPixels(drawScan(dir, 'permit', 'phone'));
    const truth = documentText('permit');
    const raw = groupOcrLines(checkOcrLines(await new NativeOcrTransport().recognize(photo)), photo.height).text;
    const prepared = preparePage(photo).image;
    const road = groupOcrLines(checkOcrLines(await new NativeOcrTransport().recognize(prepared)), prepared.height).text;
    expect(characterErrorRate(truth, road)).toBeLessThanOrEqual(characterErrorRate(truth, raw));
    expect(values(await readPage(photo), SCAN_DOCUMENTS.permit.kind)).toMatchObject(SCAN_DOCUMENTS.permit.fields);
  });
});
