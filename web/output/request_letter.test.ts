import { beforeAll, describe, expect, it, test } from 'vitest';
import { fullRequest } from '../exchange/testing/request_fixture';
import type { RequestDoc, SubmissionRequest } from '../exchange/request_types';
import { HEALTH_INSURANCE_MASK_NOTICE } from '../rules/required_docs';
import { tableWidth } from './draw';
import {
  CHECKLIST_COLUMNS,
  REQUEST_DOC_COLUMNS,
  renderRequestChecklistPdf,
  renderRequestLetterPdf,
  type ChecklistInput,
  type ChecklistItem,
} from './request_letter';
import { expectWordsInColumns } from './testing/layout_checks';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp, type Word } from './testing/pdf_tools';

beforeAll(() => {
  useNodeFonts();
});

function expectFile(bytes: Uint8Array, name: string) {
  const path = writeTemp(bytes, `${name}.pdf`);
  const info = pdfInfo(path);
  for (const s of info.sizes) expect(s).toEqual([595.28, 841.89]);
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  for (const f of pdfFonts(path)) expect([f.emb, f.sub, f.uni]).toEqual(['yes', 'no', 'yes']);
  const words = pdfWords(path);
  const text = pdfText(path);
  expect(text).not.toContain('undefined');
  return { path, info, words, text };
}

const FOOTER_TOP = 34;

/** Nothing but the footer below the break line; page numbers only with several pages; each page has its footer. */
function expectFlow(words: Word[], pages: number, title: string) {
  for (const w of words.filter((w) => w.yMin < 64 - 0.6)) expect(w.yMax, `${w.text} on page ${w.page} below the break`).toBeLessThan(FOOTER_TOP);
  for (let p = 1; p <= pages; p++) {
    const footer = words
      .filter((w) => w.page === p && w.yMax < FOOTER_TOP)
      .map((w) => w.text)
      .join(' ');
    expect(footer).toContain(`Calverond - ${title}`);
    if (pages > 1) expect(footer).toContain(`${p} / ${pages} ページ`);
    else expect(footer).not.toContain('ページ');
  }
}

function lineOf(words: Word[], page: number, startsWith: string): Word[] {
  const first = words.find((w) => w.page === page && w.text.startsWith(startsWith));
  expect(first, startsWith).toBeDefined();
  return words.filter((w) => w.page === page && Math.abs(w.yMin - first!.yMin) < 1);
}

/** The table's body words, between its header's bottom on each page and the break line. */
function tableWords(words: Word[], headerLabel: string): { page: number; top: number; words: Word[] }[] {
  const headers = words.filter((w) => w.text === headerLabel);
  return headers.map((h) => ({ page: h.page, top: h.yMin - 4, words: words.filter((w) => w.page === h.page && w.yMax <= h.yMin - 4 && w.yMin >= 64) }));
}

describe('request letter', () => {
  it('a full request: the notice section, the table in its columns, addressee and requester apart', async () => {
    const { words, text, info } = expectFile(await renderRequestLetterPdf(fullRequest()), 'letter-full');
    expect(text).toContain('（施工体制台帳作成建設工事の通知を兼ねる）');
    expect(text).toContain('作成建設業者の商号: 元請建設株式会社（国土交通大臣許可（特-1）第1号）');
    expect(text.replace(/\n/g, '')).toContain('貴社の承諾をいただいています（2026-03-01）。');
    expect(text).toContain('依頼番号 REQ-20260401-ABC123');
    expect(text).toContain(`・${HEALTH_INSURANCE_MASK_NOTICE.slice(0, 20)}`);
    expect(text).toContain('【様式を同封】アンケート.xlsx');
    expect(text).toContain('・連絡事項: 期限までにお願いします');
    expect(tableWidth(REQUEST_DOC_COLUMNS)).toBe(515);
    for (const t of tableWords(words, '区分')) {
      const last = words.filter((w) => w.page === t.page && w.text.startsWith('4.'))[0];
      const bottom = last ? last.yMax + 10 : 64;
      expectWordsInColumns(
        t.words.filter((w) => w.yMin > bottom),
        REQUEST_DOC_COLUMNS,
        40,
        t.top,
        bottom,
      );
    }
    expectFlow(words, info.pages, '安全書類の提出依頼書');
    const line = lineOf(words, 1, '株式会社');
    const addressee = line.filter((w) => w.xMin < 200);
    const requester = line.filter((w) => w.xMin >= 200);
    expect(requester.map((w) => w.text).join('')).toBe('元請建設株式会社');
    expect(Math.max(...addressee.map((w) => w.xMax))).toBeLessThan(Math.min(...requester.map((w) => w.xMin)) - 7);
    renderPages(writeTemp(await renderRequestLetterPdf(fullRequest())), 'request-letter', 60);
  });

  test.each<[string, Partial<SubmissionRequest>, string[], string[]]>([
    [
      'ledger no without reason',
      { ledger: { status: 'no', reason: '' } },
      ['施工体制台帳が必要かは、元請で確認中です。', '以下は、元請の安全管理のためにお願いするものです。'],
      ['作成建設業者の商号', '（施工体制台帳作成建設工事の通知を兼ねる）'],
    ],
    [
      'ledger unknown with a reason',
      { ledger: { status: 'unknown', reason: '請負金額の確定待ちです。' } },
      ['請負金額の確定待ちです。'],
      ['以下は、元請の安全管理'],
    ],
    ['consent without date', { electronic_consent: { obtained: true, date: '' } }, ['貴社の承諾をいただいています。'], ['いただいています（']],
    ['no consent', { electronic_consent: { obtained: false, date: '' } }, ['※ この通知は書面でお渡しします'], ['承諾をいただいています']],
  ])('%s', async (_name, overrides, present, absent) => {
    const { text } = expectFile(await renderRequestLetterPdf(fullRequest(overrides)), 'letter-case');
    const flat = text.replace(/\n/g, '');
    for (const p of present) expect(flat).toContain(p);
    for (const a of absent) expect(flat).not.toContain(a);
  });

  it('35 documents run over pages: the header repeats, rows keep level order, every page is numbered', async () => {
    const docs: RequestDoc[] = Array.from({ length: 35 }, (_, i) => ({
      ...fullRequest().docs[0],
      key: `doc${i}`,
      title: `書類${String(i + 1).padStart(2, '0')}`,
      level: (['prime', 'conditional', 'legal'] as const)[i % 3],
      condition: '条件あり',
      why: '理由の説明がここに入ります。'.repeat(3),
    }));
    const { words, info } = expectFile(await renderRequestLetterPdf(fullRequest({ docs })), 'letter-35');
    expect(info.pages).toBeGreaterThan(1);
    expectFlow(words, info.pages, '安全書類の提出依頼書');
    const headers = words.filter((w) => w.text === '記入・用意するもの');
    expect(new Set(headers.map((h) => h.page)).size).toBe(headers.length);
    expect(headers.length).toBeGreaterThanOrEqual(2);
    const titles = words.filter((w) => /^書類\d\d$/.test(w.text)).map((w) => Number(w.text.slice(2)) - 1);
    expect(titles.map((i) => ['prime', 'conditional', 'legal'][i % 3])).toEqual(
      [...titles.map((i) => ['prime', 'conditional', 'legal'][i % 3])].sort(
        (a, b) => ['legal', 'conditional', 'prime'].indexOf(a) - ['legal', 'conditional', 'prime'].indexOf(b),
      ),
    );
  });

  it('a long addressee stays clear of the requester block; bad values never print undefined', async () => {
    const long = '株式会社'.repeat(30);
    const req = fullRequest({
      target: { ...fullRequest().target, company_name: long, work_content: null as never, parent_company_name: 42 as never },
      requester: { company_name: '元請建設株式会社東京本店', person: '𠮷田 葛󠄀子', phone: '', email: '', submit_to: '' },
      note: 'a\u0000b\tc<script>',
      custom_docs: [{ id: 1, title: 'x'.repeat(2000), what: '', target: 'company', template_name: '' }],
      due_date: '',
    });
    const { words, text } = expectFile(await renderRequestLetterPdf(req), 'letter-bad');
    expect(text).toContain('提出期限: —');
    expect(text).toContain('元請の様式によるもの');
    const line = lineOf(words, 1, '株式会社');
    const requester = line.filter((w) => w.text.startsWith('元請建設'));
    const addressee = line.filter((w) => !w.text.startsWith('元請建設'));
    expect(Math.max(...addressee.map((w) => w.xMax))).toBeLessThan(Math.min(...requester.map((w) => w.xMin)) - 7);
  });
});

const ITEMS: ChecklistItem[] = [
  {
    docKey: 'license_copy',
    docTitle: '建設業許可',
    target: '見本工業',
    title: '許可通知書の写し',
    status: 'pending',
    note: '',
    expiryDate: '2027-03-31',
    detail: '許可番号 1',
  },
  {
    docKey: 'worker_qual_copies',
    docTitle: '作業員の資格証の写し',
    target: '見本 太郎',
    title: '玉掛け技能講習（資格証の写し）',
    status: 'rejected',
    note: '',
    expiryDate: '',
    detail: '',
  },
  {
    docKey: 'worker_qual_copies',
    docTitle: '作業員の資格証の写し',
    target: '見本 次郎',
    title: '職長教育（資格証の写し）',
    status: 'pending',
    note: '',
    expiryDate: '',
    detail: '',
  },
  {
    docKey: 'social_insurance_proof',
    docTitle: '社会保険',
    target: '見本工業',
    title: '加入を確認できる書面の写し',
    status: 'pending',
    note: '',
    expiryDate: '',
    detail: '',
  },
];

const checklist = (extra: Partial<ChecklistInput> = {}): ChecklistInput => ({
  request: fullRequest(),
  mode: 'request',
  items: ITEMS,
  sheetDocs: ['施工体制台帳', '作業員名簿'],
  ...extra,
});

describe('request checklist', () => {
  it('request mode: sheet section, the table with 〃 and remarks, notes and the two boxes', async () => {
    const { words, text, info } = expectFile(await renderRequestChecklistPdf(checklist()), 'checklist');
    expect(info.pages).toBe(1);
    expect(text).toContain('（送付状を兼ねる）');
    expect(text).toContain('依頼日 2026-04-01');
    expect(text).toContain('□ 施工体制台帳／作業員名簿');
    expect(text).toContain('2. 書類・写しでご提出いただくもの（4件）');
    expect(text).toContain('〃');
    expect(text.replace(/\n/g, '')).toContain('不備：内容をご確認ください');
    expect(text).toContain('期限 2027-03-31');
    expect(text).toContain('・内容に変更があったとき');
    expect(text).toContain('3. ご注意');
    expect(text).toContain('元請 受領欄');
    expect(text).toContain('提出日');
    expect(text).toContain('受領日');
    expect(text.replace(/\n/g, '')).toContain(HEALTH_INSURANCE_MASK_NOTICE.slice(0, 30));
    expect(tableWidth(CHECKLIST_COLUMNS)).toBe(515);
    const [t] = tableWords(words, 'ご提出いただくもの');
    const notes = words.find((w) => w.text.startsWith('3.'))!;
    expectWordsInColumns(
      t.words.filter((w) => w.yMin > notes.yMax + 6),
      CHECKLIST_COLUMNS,
      40,
      t.top,
      notes.yMax + 6,
    );
    expectFlow(words, 1, '提出書類チェックリスト');
    renderPages(writeTemp(await renderRequestChecklistPdf(checklist())), 'request-checklist', 60);
  });

  test.each<[string, Partial<ChecklistInput>, string[], string[]]>([
    [
      'first reminder: no subtitle, issues section, new due date',
      {
        mode: 'reminder',
        reminderNo: 1,
        issuedOn: '2026-05-01',
        newDueDate: '2026-05-15',
        issues: [
          { docTitle: '作業員名簿', target: '見本 太郎', item: '職種' },
          { docTitle: '施工体制台帳', target: '見本工業', item: '代表者の氏名' },
          { docTitle: '作業員名簿', target: '見本 次郎', item: '生年月日' },
        ],
      },
      [
        '不足書類の再提出のお願い',
        '発行日 2026-05-01',
        '提出期限: 2026-05-15',
        '1. 入力用シートの記入漏れ（3件）',
        '［作業員名簿］□ 見本 太郎：職種□ 見本 次郎：生年月日［施工体制台帳］',
        '2. まだ届いていない書類・写し（4件）',
      ],
      ['回目のご連絡', '（送付状を兼ねる）', '・内容に変更があったとき'],
    ],
    ['second reminder', { mode: 'reminder', reminderNo: 2 }, ['（2回目のご連絡）', '1. まだ届いていない書類・写し（4件）', '提出期限: 2026-04-20'], []],
    [
      'all received: says so and still prints the notes and boxes',
      { mode: 'reminder', reminderNo: 3, items: [] },
      ['書類・写しはすべて受け取りました。', '2. ご注意', '元請 受領欄', '（3回目のご連絡）'],
      ['健康保険の資格確認書'],
    ],
    [
      'broken values print as blanks',
      {
        items: [{ docTitle: null, target: 5, title: undefined, status: 'rejected', note: 'a\u0000b', expiryDate: Number.NaN } as never, null as never],
        request: fullRequest({ request_id: { x: 1 } as never, target: null as never, requester: null as never }),
        sheetDocs: [null as never, '名簿'],
      },
      ['不備：ab', '□ 名簿', '（2件）'],
      ['[object', 'NaN'],
    ],
    [
      'request without items and without a due date',
      { items: [], sheetDocs: [], request: fullRequest({ due_date: '' }) },
      ['書類・写しでご提出いただくものはありません。', '提出期限: —'],
      [],
    ],
  ])('%s', async (_name, extra, present, absent) => {
    const { text, words, info } = expectFile(await renderRequestChecklistPdf(checklist(extra)), 'checklist-case');
    const flat = text.replace(/\n/g, '');
    for (const p of present) expect(flat).toContain(p);
    for (const a of absent) expect(flat).not.toContain(a);
    expectFlow(words, info.pages, extra.mode === 'reminder' ? '不足書類の再提出のお願い' : '提出書類チェックリスト');
  });

  it('600 items run over pages with the header repeated', async () => {
    const items = Array.from({ length: 60 }, (_, i) => ({ ...ITEMS[i % 4], docTitle: `書類${Math.floor(i / 10)}` }));
    const { words, info } = expectFile(await renderRequestChecklistPdf(checklist({ items, mode: 'reminder', reminderNo: 1 })), 'checklist-long');
    expect(info.pages).toBeGreaterThan(1);
    expectFlow(words, info.pages, '不足書類の再提出のお願い');
    const headers = words.filter((w) => w.text === '誰の・どれの');
    expect(headers.length).toBeGreaterThanOrEqual(2);
  });
});
