// A page through the page worker and the real host's recogniser: an upside-down
// scan reads into the same fields as the same page upright.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { drawPage, PERMIT_TEXT } from '../../tests/fixtures/ocr_pages.mjs';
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

/** Characters of `truth` the reading missed plus characters it has beyond them, order left aside. */
function orderFreeErrors(truth: string, reading: string): number {
  const counts = new Map<string, number>();
  for (const c of truth.replace(/\s/gu, '')) counts.set(c, (counts.get(c) ?? 0) + 1);
  let extra = 0;
  for (const c of reading.normalize('NFKC').replace(/\s/gu, '')) {
    const n = counts.get(c) ?? 0;
    if (n > 0) counts.set(c, n - 1);
    else extra += 1;
  }
  return extra + [...counts.values()].reduce((a, b) => a + b, 0);
}

describe('a phone photo of a page on a dark desk', () => {
  it('reads no worse prepared than raw', async () => {
    const sheet = drawPage(dir, 'sheet.png', PERMIT_TEXT, { degrees: 0, size: '1000x700', top: 80, gap: 76, noise: false });
    // The sheet on a desk that runs from dark to mid grey, seen at an angle, through JPEG.
    const photoPath = join(dir, 'photo.jpg');
    execFileSync('convert', [
      '-size',
      '1500x1200',
      'gradient:gray(12)-gray(70)',
      sheet,
      '-geometry',
      '+250+250',
      '-composite',
      '-distort',
      'Perspective',
      '250,250 330,300  1250,250 1170,280  1250,950 1290,990  250,950 210,1010',
      '-seed',
      '3',
      '-attenuate',
      '0.3',
      '+noise',
      'Gaussian',
      '-colorspace',
      'Gray',
      '-quality',
      '70',
      photoPath,
    ]);
    const photo = greyOf(photoPath);
    const truth = PERMIT_TEXT.join('');
    const read = async (image: GrayImage) => groupOcrLines(checkOcrLines(await new NativeOcrTransport().recognize(image)), image.height).text;
    const raw = orderFreeErrors(truth, await read(photo));
    const prepared = orderFreeErrors(truth, await read(preparePage(photo).image));
    expect(prepared).toBeLessThanOrEqual(raw);
  });
});
