import { beforeAll, describe, expect, it } from 'vitest';
import { AGE_REPORT_COLUMNS, ageOnDate, ageReportWarning, renderAgeReportPdf, unreadableBirthDates, type AgeReportWorker } from './age_report';
import {
  CHEMICAL_COLUMNS,
  FIRE_COLUMNS,
  HEAVY_MACHINERY_COLUMNS,
  PERMIT_LINE_TEXT,
  heavyMachineryValues,
  renderChemicalNoticePdf,
  renderFirePermitPdf,
  renderHeavyMachineryNoticePdf,
  renderVehicleNoticePdf,
  selfInspectionText,
  vehicleCellText,
  VEHICLE_CARD_ROWS,
  type HeavyMachineRecord,
} from './bring_in_notices';
import { tableWidth } from './draw';
import { chunkRows } from './notice_parts';
import { useNodeFonts } from './testing/node_fonts';
import { expectWordsInColumns } from './testing/layout_checks';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp, type Word } from './testing/pdf_tools';
import { execFileSync } from 'node:child_process';

beforeAll(() => useNodeFonts());

const LANDSCAPE: [number, number] = [841.89, 595.28];

function expectFile(path: string, pages: number, size: [number, number]) {
  const info = pdfInfo(path);
  expect(info.pages).toBe(pages);
  for (const s of info.sizes) expect(s).toEqual(size);
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  for (const f of pdfFonts(path)) expect([f.emb, f.sub, f.uni]).toEqual(['yes', 'no', 'yes']);
}

/** A page's text with every blank and line break taken out, so wrapped cells read as one. */
const pageText = (path: string, page: number) =>
  execFileSync('pdftotext', ['-f', String(page), '-l', String(page), path, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
const flatText = (path: string) => pdfText(path).replace(/\s+/g, '');

function machine(over: Partial<HeavyMachineRecord> = {}): HeavyMachineRecord {
  return {
    kind: '移動式クレーン',
    machineName: 'ラフテレーンクレーン',
    specification: '25t吊',
    manufacturer: 'タダノ',
    selfInspectionDate: '2025-03-01',
    inspectionDate: '2026-02-20',
    certificateExpiry: '2027-01-31',
    operator: '見本 一郎',
    qualificationName: '移動式クレーン運転士免許',
    insuranceCompany: '見本損保',
    insuranceExpiry: '2026-12-31',
    usePeriod: '2026-03-01〜2026-06-30',
    companyName: '見本クレーン株式会社',
    ...over,
  };
}

describe('common pieces', () => {
  it.each([
    [0, 12, [0]],
    [12, 12, [12]],
    [25, 12, [12, 12, 1]],
  ])('%i rows in chunks of %i', (n, size, lengths) => {
    expect(
      chunkRows(
        Array.from({ length: n }, (_, i) => i),
        size,
      ).map((c) => c.length),
    ).toEqual(lengths);
  });

  it('each table is as wide as the landscape content', () => {
    for (const cols of [HEAVY_MACHINERY_COLUMNS, CHEMICAL_COLUMNS, FIRE_COLUMNS]) expect(tableWidth(cols)).toBeLessThanOrEqual(761.89);
    expect(tableWidth(AGE_REPORT_COLUMNS)).toBeLessThanOrEqual(515.28);
  });
});

describe('heavy machinery notice', () => {
  it.each([
    ['2026-03-01', '2025-03-01'],
    ['2026-03-02', '2025-03-01 ※1年超過'],
    ['2026-03-02', ''],
  ])('report on %s: self inspection prints "%s"', (today, expected) => {
    const date = expected === '' ? '' : '2025-03-01';
    expect(selfInspectionText(date, today)).toBe(expected);
  });

  it('notes the expiries and joins the insurance company and expiry', () => {
    const values = heavyMachineryValues(machine({ certificateExpiry: '2026-02-28', insuranceExpiry: '2026-03-10' }), '2026-03-01');
    expect(values[6]).toBe('2026-02-28 ※期限切れ');
    expect(values[9]).toBe('見本損保 2026-03-10 ※9日後に満了');
  });

  it('13 machines: two pages, running numbers, notes and signatures on the last page only, words inside their columns', async () => {
    const records = Array.from({ length: 13 }, (_, i) => machine({ machineName: `クレーン${i + 1}号` }));
    const path = writeTemp(
      await renderHeavyMachineryNoticePdf('（仮称）港北センター新築工事', '見本クレーン株式会社', records, { today: '2026-03-02' }),
      'heavy.pdf',
    );
    expectFile(path, 2, LANDSCAPE);
    const first = pageText(path, 1);
    const second = pageText(path, 2);
    expect(first).toContain('持込機械等（移動式クレーン／車両系建設機械等）使用届');
    expect(first).not.toContain('注意事項');
    expect(first).not.toContain('元請確認');
    expect(second).toContain('注意事項');
    expect(second).toContain('作業指揮者:');
    expect(second).toContain('2/2ページ');
    expect(first).toContain('※1年');
    const words = pdfWords(path).filter((w) => w.page === 1);
    const headerTop = words.find((w) => w.text === '番号')!.yMax + 8;
    expectWordsInColumns(words, HEAVY_MACHINERY_COLUMNS, 40, headerTop, headerTop - 22 - 12 * 24);
    renderPages(path, 'heavy-machinery');
  });
});

describe('table notices without records and across pages', () => {
  it('no fire-use record: one page, a single numbered empty row, the notes, signatures and the permit line', async () => {
    const path = writeTemp(await renderFirePermitPdf('港北センター', '見本設備株式会社', [], { today: '2026-06-01' }), 'fire.pdf');
    expectFile(path, 1, LANDSCAPE);
    const text = flatText(path);
    expect(text).toContain('申請会社:見本設備株式会社');
    expect(text).toContain('注意事項');
    expect(text).toContain('火元責任者:');
    expect(text).toContain('元請の許可:');
    expect(text).toContain('許可者:');
    expect(text).not.toContain('ページ');
    const words = pdfWords(path);
    const numbers = words.filter((w) => /^\d+$/.test(w.text) && w.xMin < 62);
    expect(numbers.map((w) => w.text)).toEqual(['1']);
    // The permit line lies below the signatures.
    const permit = words.find((w) => w.text.startsWith('元請の許可'))!;
    const signature = words.find((w) => w.text.startsWith('申請者'))!;
    expect(permit.yMax).toBeLessThan(signature.yMin);
    expect(PERMIT_LINE_TEXT).toContain('条件付きで許可する');
    renderPages(path, 'fire-permit');
  });

  it('25 chemicals: pages of 12, 12 and 1; notes only on the third', async () => {
    const records = Array.from({ length: 25 }, (_, i) => ({
      substance_name: `シンナー${i + 1}`,
      category: '第2種有機溶剤',
      sds: '有',
      company_name: '見本塗装',
    }));
    const path = writeTemp(await renderChemicalNoticePdf('港北センター', '見本塗装株式会社', records, { today: '2026-06-01' }), 'chem.pdf');
    expectFile(path, 3, LANDSCAPE);
    const texts = [1, 2, 3].map((p) => pageText(path, p));
    expect(texts.map((t) => (t.match(/シンナー\d+/g) ?? []).length)).toEqual([12, 12, 1]);
    expect(texts.map((t) => t.includes('注意事項'))).toEqual([false, false, true]);
    expect(texts[2]).toContain('シンナー25');
    expect(texts[2]).toContain('作業主任者:');
    expect(texts[2]).toContain('3/3ページ');
  });
});

describe('vehicle notice', () => {
  it('an insurance expired yesterday is noted and printed in red', async () => {
    const car = {
      usage: '通勤用',
      vehicle_name: 'ライトバン',
      plate_number: '横浜 400 あ 12-34',
      cmp_insurance_expiry: '2026-05-31',
      vol_insurance_expiry: '2027-05-31',
      company_name: '見本設備',
      route: '自宅→国道1号→現場',
    };
    const expiredCell = VEHICLE_CARD_ROWS[2][3];
    expect(vehicleCellText(car, expiredCell, '2026-06-01')).toEqual({ text: '2026-05-31 ※期限切れ', red: true });
    expect(vehicleCellText(car, VEHICLE_CARD_ROWS[3][2], '2026-06-01')).toEqual({ text: '2027-05-31', red: false });
    const cars = [car, { ...car, vehicle_name: '2tダンプ' }, { ...car, vehicle_name: '軽トラック' }, { ...car, vehicle_name: '乗用車', plate_number: '' }];
    const path = writeTemp(await renderVehicleNoticePdf('港北センター', '見本設備株式会社', cars, { today: '2026-06-01' }), 'vehicles.pdf');
    expectFile(path, 2, LANDSCAPE);
    expect(pageText(path, 1)).toContain('2026-05-31※期限切れ');
    expect(pageText(path, 1)).not.toContain('安全運転管理者');
    expect(pageText(path, 2)).toContain('No.4乗用車');
    expect(pageText(path, 2)).toContain('安全運転管理者:');
    // The expired value is red in the rendering: find the word's box and look at its pixels.
    const words = pdfWords(path);
    const expired = words.find((w) => w.page === 1 && w.text.includes('※期限切れ'))!;
    expect(redPixelsIn(path, expired)).toBeGreaterThan(5);
    const plain = words.find((w) => w.page === 1 && w.text === '2027-05-31')!;
    expect(redPixelsIn(path, plain)).toBe(0);
    renderPages(path, 'vehicles', 60, [1, 1]);
  });

  it('no vehicles: one empty card numbered 1', async () => {
    const path = writeTemp(await renderVehicleNoticePdf('港北センター', '見本設備株式会社', [], { today: '2026-06-01' }), 'novehicle.pdf');
    expectFile(path, 1, LANDSCAPE);
    expect(pdfText(path)).toContain('No.1');
    expect(pdfText(path)).not.toContain('No.2');
  });
});

/** Reddish pixels inside the word's box on a 72-dpi rendering of its page. */
function redPixelsIn(path: string, w: Word): number {
  const script = [
    'import sys, subprocess, io',
    'from PIL import Image',
    'path, page, x0, y0, x1, y1, h = sys.argv[1], int(sys.argv[2]), *map(float, sys.argv[3:])',
    "png = subprocess.run(['pdftoppm', '-png', '-r', '144', '-f', str(page), '-l', str(page), path], capture_output=True, check=True).stdout",
    'im = Image.open(io.BytesIO(png)).convert("RGB")',
    's = 2',
    'box = im.crop((int(x0 * s), int((h - y1) * s), int(x1 * s) + 1, int((h - y0) * s) + 1))',
    'print(sum(1 for r, g, b in box.getdata() if r > 120 and g < 90 and b < 90))',
  ].join('\n');
  const out = execFileSync('/usr/bin/python3', ['-c', script, path, String(w.page), ...[w.xMin, w.yMin, w.xMax, w.yMax, w.pageHeight].map(String)], {
    encoding: 'utf8',
  });
  return Number(out.trim());
}

describe('age reports', () => {
  it.each([
    ['1950-03-02', '2026-03-01', 75],
    ['1950-03-01', '2026-03-01', 76],
    ['昭和25年3月1日', '2026-03-01', 76],
    ['', '2026-03-01', NaN],
    ['1950-03-01', '不明', NaN],
  ])('born %s, reported %s: %s', (birth, report, age) => {
    expect(ageOnDate(birth, report)).toBe(age);
  });

  const worker = (name: string, birthDate: string, over: Partial<AgeReportWorker> = {}): AgeReportWorker => ({
    name,
    companyName: '見本建設株式会社',
    birthDate,
    occupation: '普通作業員',
    healthCheckDate: '2026-01-10',
    ...over,
  });

  it('a 76-year-old adds the late-elderly care after the elderly items, with the remark; unreadable births are listed in red', async () => {
    const workers = [
      worker('高齢 太郎', '1950-03-01'),
      worker('年配 次郎', '1960-01-01', { healthCheckDate: '2025-01-01' }),
      worker('若手 三郎', '1995-01-01'),
      worker('不明 四郎', ''),
    ];
    expect(unreadableBirthDates(workers, '2026-03-01').map((w) => w.name)).toEqual(['不明 四郎']);
    expect(ageReportWarning(workers, '2026-03-01')).toBe(
      '生年月日を確認：1名（不明 四郎）。空欄か日付として読めないため、報告書に入っていません。作業員の編集で直してください',
    );
    const path = writeTemp(await renderAgeReportPdf('elderly', '港北センター', '見本建設株式会社', workers, { today: '2026-03-01' }), 'elderly.pdf');
    expectFile(path, 1, [595.28, 841.89]);
    const flat = flatText(path);
    expect(flat).toContain('高年齢者就労報告書');
    expect(flat).toContain('65歳以上の方2名');
    expect(flat).toContain('75歳以上');
    expect(flat).toContain('2025-01-01※1年超過');
    expect(flat).not.toContain('若手');
    expect(flat).toContain('この一覧に入っていません：不明四郎');
    const elderlyAt = flat.indexOf('作業内容に応じた安全配慮措置が必要です');
    const lateAt = flat.indexOf('健康診断結果に基づく就業制限を確認してください');
    expect(elderlyAt).toBeGreaterThan(0);
    expect(lateAt).toBeGreaterThan(elderlyAt);
    expect(flat).not.toContain('後期高齢者配慮対象');
    const words = pdfWords(path);
    const headerTop = words.find((w) => w.text === '番号')!.yMax + 8;
    expectWordsInColumns(words, AGE_REPORT_COLUMNS, 40, headerTop, headerTop - 20 - 2 * 24);
    renderPages(path, 'elderly-report');
  });

  it('only 66-year-olds: no late-elderly care, no remark', async () => {
    const path = writeTemp(
      await renderAgeReportPdf('elderly', '港北センター', '見本建設', [worker('甲', '1960-01-01'), worker('乙', '1959-06-01')], { today: '2026-03-01' }),
      'e66.pdf',
    );
    const flat = pdfText(path).replace(/\s+/g, '');
    expect(flat).not.toContain('健康診断結果に基づく就業制限');
    expect(flat).not.toContain('75歳以上');
    expect(flat).not.toContain('生年月日を確認');
  });

  it('minor report: under-18s only, the minor restrictions and pledge; 21 minors take two pages', async () => {
    const minors = Array.from({ length: 21 }, (_, i) => worker(`少年${i + 1}`, '2009-06-01'));
    const path = writeTemp(
      await renderAgeReportPdf('minor', '港北センター', '見本建設', [...minors, worker('成人', '2008-03-01')], { today: '2026-03-01' }),
      'minor.pdf',
    );
    expectFile(path, 2, [595.28, 841.89]);
    expect(pageText(path, 1)).not.toContain('就業させない作業・時間');
    const last = pageText(path, 2).replace(/\s+/g, '');
    expect(last).toContain('就業させない作業・時間');
    expect(last).toContain('深夜業（22時〜5時）の禁止');
    expect(last).toContain('労働基準法第57条');
    expect(last).toContain('事業主（届出者）:');
    expect(pdfText(path)).not.toContain('成人');
  });
});
