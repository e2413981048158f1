import { beforeAll, describe, expect, it } from 'vitest';
import { renderLedgerNoticePdf } from './posting_notice';
import { ENTRY_NOTICE_COLUMNS, renderSpecifiedSkilledEntryPdf, type EntryNoticeWorker } from './specified_skilled_entry';
import { expectNoOverlappingWords, expectWordsInColumns } from './testing/layout_checks';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';
import { WEEKLY_PROJECT_COLUMNS, renderWeeklySummaryPdf, type WeeklyProject, type WeeklyRedAlert } from './weekly_summary';

beforeAll(() => {
  useNodeFonts();
});

function read(bytes: Uint8Array, name: string, size: [number, number]) {
  const path = writeTemp(bytes, `${name}.pdf`);
  const info = pdfInfo(path);
  for (const s of info.sizes) expect(s).toEqual(size);
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  for (const f of pdfFonts(path)) expect([f.emb, f.sub, f.uni]).toEqual(['yes', 'no', 'yes']);
  const text = pdfText(path);
  expect(text).not.toContain('undefined');
  expect(text).not.toContain('NaN');
  return { path, info, text, flat: text.replace(/\s/g, ''), words: pdfWords(path) };
}

const PORTRAIT: [number, number] = [595.28, 841.89];
const LANDSCAPE: [number, number] = [841.89, 595.28];

describe('posting notice', () => {
  it('one page with the prime, its licence, the place and the contact, inside the frame', async () => {
    const r = read(
      await renderLedgerNoticePdf({
        projectName: '見本ビル新築工事',
        primeName: '元請建設株式会社',
        primeLicenseNumber: '国土交通大臣許可（特-1）第1号',
        submitTo: '現場事務所（見本ビル1階）',
        contact: '03-1111-2222',
        postedOn: '2026-04-01',
      }),
      'posting',
      PORTRAIT,
    );
    expect(r.info.pages).toBe(1);
    for (const t of [
      '施工体制台帳作成建設工事の通知',
      '元請建設株式会社（国土交通大臣許可（特-1）第1号）',
      '現場事務所（見本ビル1階）',
      'お問い合わせ:03-1111-2222',
      '掲示日:2026-04-01',
    ]) {
      expect(r.flat).toContain(t.replace(/\s/g, ''));
    }
    renderPages(r.path, 'posting-notice', 60);
  });

  it('without licence and contact; a long place stays on the page', async () => {
    const r = read(
      await renderLedgerNoticePdf({ projectName: 'x'.repeat(2000), primeName: '元請', submitTo: '提出先'.repeat(100), postedOn: '' }),
      'posting-bare',
      PORTRAIT,
    );
    expect(r.info.pages).toBe(1);
    expect(r.flat).not.toContain('お問い合わせ');
    expect(r.flat).not.toContain('元請（');
    for (const w of r.words) expect(w.xMax).toBeLessThanOrEqual(555.28 + 0.6);
  });
});

const red = (n: number, days: number, extra: Partial<WeeklyRedAlert> = {}): WeeklyRedAlert => ({
  relatedName: `会社${n}`,
  targetName: `作業員${n}`,
  daysRemaining: days,
  expiryDate: '2026-05-01',
  actionRequired: '更新してください',
  ...extra,
});

const project = (n: number): WeeklyProject => ({
  projectName: `工事${n}`,
  clientName: '発注者',
  startDate: '2026-04-01',
  endDate: '2027-03-31',
  status: n % 2 ? 'active' : '中断',
});

describe('weekly summary', () => {
  it('red states, ten yellow lines and the rest, projects in their columns', async () => {
    const reds = [red(1, 0), red(2, -3), red(3, 12), red(4, 5, { dateInvalid: true }), red(5, Number.NaN)];
    const yellows = Array.from({ length: 12 }, (_, i) => red(10 + i, 40 + i));
    const r = read(
      await renderWeeklySummaryPdf(
        { totalCompanies: 12, totalWorkers: 80, activeProjects: 3, redAlerts: 5, yellowAlerts: 12 },
        reds,
        yellows,
        [project(1), project(2), project(3)],
        { today: '2026-05-01' },
      ),
      'weekly',
      PORTRAIT,
    );
    expect(r.info.pages).toBe(1);
    for (const t of [
      '登録会社:12社',
      '要対応:5件/注意:12件',
      '【要対応】5件',
      '本日まで',
      '3日超過',
      '残り12日',
      '【手続きを始める時期】12件',
      '...他2件',
      '【進行中工事】3件',
      '進行中',
      '中断',
    ]) {
      expect(r.flat).toContain(t);
    }
    expect(r.flat.match(/日付を確認/g)).toHaveLength(2);
    expect(r.flat).toContain('会社19/作業員19');
    expect(r.flat).not.toContain('会社20/作業員20');
    expect(r.flat).not.toContain('ページ');
    const header = r.words.find((w) => w.text === '発注者' && w.yMin < 700)!;
    expectWordsInColumns(r.words, WEEKLY_PROJECT_COLUMNS, 40, header.yMin - 4, 60);
    renderPages(r.path, 'weekly-summary', 60);
  });

  it('60 projects and many alerts: continuation headings, the header repeated, numbered pages', async () => {
    const reds = Array.from({ length: 30 }, (_, i) => red(i, i));
    const projects = Array.from({ length: 60 }, (_, i) => project(i + 1));
    const r = read(
      await renderWeeklySummaryPdf({ totalCompanies: 1, totalWorkers: 1, activeProjects: 60, redAlerts: 30, yellowAlerts: 0 }, reds, [], projects, {
        today: '2026-05-01',
      }),
      'weekly-long',
      PORTRAIT,
    );
    expect(r.info.pages).toBeGreaterThanOrEqual(3);
    expect(r.flat).toContain('週次サマリーレポート（続き）');
    expect(r.flat).toContain('【進行中工事】（続き）');
    expect(r.flat).toContain(`1/${r.info.pages}ページ`);
    expect(r.flat).toContain('【手続きを始める時期】0件');
    const headers = r.words.filter((w) => w.text === '工期');
    expect(new Set(headers.map((h) => h.page)).size).toBe(headers.length);
    expect(headers.length).toBeGreaterThanOrEqual(2);
    for (const w of r.words.filter((w) => w.yMin < 60 - 0.6)) expect(w.yMax, w.text).toBeLessThan(42);
  });

  // A vehicle alert names the vehicle and the whole project: fitted to one line, the
  // three alerts of one car printed as three identical lines without state or deadline.
  it('long related names: every alert keeps its state and deadline, nothing overlaps', async () => {
    const related =
      '品川 500 あ 12-34（株式会社グローバルエンジニアリングサービス建設技術研究開発センター／（仮称）東京都千代田区丸の内三丁目再開発計画に伴う超高層複合ビル新築工事）';
    const reds = [
      red(1, -3, { relatedName: related, targetName: '車検', expiryDate: '2026-04-28' }),
      red(2, 0, { relatedName: related, targetName: '自賠責', expiryDate: '2026-05-01' }),
      red(3, 12, { relatedName: related, targetName: '任意保険', expiryDate: '2026-05-13' }),
    ];
    const yellows = [red(4, 45, { relatedName: related, targetName: '𠮷田 葛󠄀子', expiryDate: '2026-06-15' })];
    const r = read(
      await renderWeeklySummaryPdf({ totalCompanies: 1, totalWorkers: 1, activeProjects: 0, redAlerts: 3, yellowAlerts: 1 }, reds, yellows, [], {
        today: '2026-05-01',
      }),
      'weekly-vehicle',
      PORTRAIT,
    );
    renderPages(r.path, 'weekly-vehicle', 60);
    const flatRelated = related.replace(/\s/g, '');
    for (const [target, state, date] of [
      ['車検', '3日超過', '2026-04-28'],
      ['自賠責', '本日まで', '2026-05-01'],
      ['任意保険', '残り12日', '2026-05-13'],
      ['𠮷田葛󠄀子', '残り45日', '2026-06-15'],
    ]) {
      expect(r.flat).toContain(`●${flatRelated}/${target}—${state}（期限:${date}）`);
    }
    expect(r.flat).not.toContain('…');
    expectNoOverlappingWords(r.words);
    for (const w of r.words) expect(w.xMax, w.text).toBeLessThanOrEqual(555.28 + 0.6);
  });

  it('empty: the three sections with 0 and no lines', async () => {
    const r = read(await renderWeeklySummaryPdf(null as never, [], [], [], { today: '2026-05-01' }), 'weekly-empty', PORTRAIT);
    for (const t of ['【要対応】0件', '【手続きを始める時期】0件', '【進行中工事】0件', '登録会社:0社']) expect(r.flat).toContain(t);
  });
});

const worker = (n: number, companyName = '見本工業'): EntryNoticeWorker => ({
  name: `グエン ヴァン${n}`,
  birthDate: '1995-01-01',
  gender: '男',
  nationality: 'ベトナム',
  residenceStatus: '特定技能1号',
  residencePeriod: '2024年4月1日〜2027年3月31日',
  residenceExpiry: '',
  workCategory: '鉄筋施工',
  entryPeriod: '2026-04-10 〜 2026-09-30',
  ccusCheckedDate: '2026-04-01',
  planPeriod: '2024-04-01〜2027-03-31',
  planManager: '見本 五郎',
  companyName,
});

describe('specified-skilled entry notice', () => {
  it('no worker: the one notice page', async () => {
    const r = read(
      await renderSpecifiedSkilledEntryPdf('見本ビル新築工事', '自社建設', '東京都', [], { primeName: '元請建設', today: '2026-05-01' }),
      'entry-none',
      LANDSCAPE,
    );
    expect(r.info.pages).toBe(1);
    expect(r.flat).toContain('※1号特定技能外国人が登録されていません（技能実習生は本届出の対象外です）');
    expect(r.flat).toContain('宛先:元請建設工事事務所長殿');
    expect(r.flat).not.toContain('【添付書類（写し）】');
    expect(r.flat).not.toContain('ページ');
  });

  it('fourteen workers fill one page; the expiry comes from the period; notes on it', async () => {
    const r = read(
      await renderSpecifiedSkilledEntryPdf(
        '見本ビル新築工事',
        '見本工業',
        '東京都',
        Array.from({ length: 14 }, (_, i) => worker(i + 1)),
        { today: '2026-05-01' },
      ),
      'entry-14',
      LANDSCAPE,
    );
    expect(r.info.pages).toBe(1);
    expect(r.flat).toContain('宛先:工事事務所長殿');
    expect(r.flat.match(/2027-03-31/g)?.length).toBeGreaterThanOrEqual(14);
    expect(r.flat).toContain('【添付書類（写し）】');
    expect(r.flat).toContain('2024-04-01〜2027-03-31／見本五郎');
    const header = r.words.find((w) => w.text === '生年月日')!;
    const notes = r.words.find((w) => w.text.startsWith('【添付書類'))!;
    expectWordsInColumns(r.words, ENTRY_NOTICE_COLUMNS, 40, header.yMin - 6, notes.yMax + 2);
    renderPages(r.path, 'entry-notice', 60);
  });

  it('fifteen workers: two numbered pages, notes on the last only; long texts stay in their cells', async () => {
    const workers = Array.from({ length: 15 }, (_, i) => worker(i + 1));
    workers[0] = { ...workers[0], name: '𠮷田 葛󠄀'.repeat(50), companyName: '会社\n名\t<b>'.repeat(40), planManager: null as never };
    const r = read(await renderSpecifiedSkilledEntryPdf('工事', '見本工業', '', workers, { today: '2026-05-01' }), 'entry-15', LANDSCAPE);
    expect(r.info.pages).toBe(2);
    expect(r.words.filter((w) => w.text.startsWith('【添付書類')).map((w) => w.page)).toEqual([2]);
    expect(r.flat).toContain('1/2ページ');
    const header = r.words.find((w) => w.text === '生年月日' && w.page === 1)!;
    expectWordsInColumns(
      r.words.filter((w) => w.page === 1),
      ENTRY_NOTICE_COLUMNS,
      40,
      header.yMin - 6,
      40,
    );
  });
});
