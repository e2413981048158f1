import { describe, expect, test } from 'vitest';
import { applyExternalChecklist } from '../exchange/external_checklist';
import { fullRequest } from '../exchange/testing/request_fixture';
import type { ExternalChecklistRow } from '../exchange/external_types';
import { returnResultMessage } from '../rules/return_message';
import {
  dueDateValue,
  effectiveCustomFlag,
  effectiveDocFlag,
  eligibleIssueIds,
  firstOpenStep,
  ISSUE_DUE_DATE_PAST,
  ISSUE_NEEDS_DUE_DATE,
  ISSUE_NEEDS_SUBMIT_TO,
  ISSUE_NONE_ELIGIBLE,
  ISSUE_NOTHING_MARKED,
  issueLines,
  issueRefusal,
  lacksHealthCheckDoc,
  levelCountsText,
  missingCountText,
  nextActionText,
  openCount,
  reissueQuestion,
  requestStateLabel,
  resultHeadline,
  resultIdLine,
  storedCheckOf,
  checkItems,
} from './request_tab_model';

function row(key: string, marks: Partial<ExternalChecklistRow> = {}): ExternalChecklistRow {
  return { title: key, key, first: null, all: null, viewpoint: '', note: '', source: '', companyChoices: {}, ...marks };
}

const check = (value: unknown) => JSON.stringify(value);

describe('request state', () => {
  const issues = [
    { doc: 'worker_roster', docTitle: '作業員名簿', target: '山田', item: '生年月日', kind: 'missing' },
    { doc: 'worker_roster', docTitle: '作業員名簿', target: '佐藤', item: 'A1：住所', kind: 'review', form: 'f' },
    { doc: 'worker_roster', docTitle: '作業員名簿', target: '鈴木', item: 'B9：住所', kind: 'review', form: 'f' },
  ];
  const stored = check({ complete: false, issues, paperPending: [{ key: 'x', title: '誓約書' }], items: [] });

  test.each([
    ['no row', null, '未依頼', '未確認', '依頼を作る'],
    ['receipt', { record_kind: 'receipt', status: 'incomplete', last_check_json: stored }, '依頼なしで受領', '4', '受領内容と不足を開く'],
    ['complete', { record_kind: 'request', status: 'complete', last_check_json: check({ complete: true, issues: [] }) }, 'そろった', '0', '取込・不足を確認'],
    // one plain finding, two reviews of one group, one paper pending: four lines in the notice
    ['incomplete', { record_kind: 'request', status: 'incomplete', last_check_json: stored }, '不足・確認 4件', '4', '取込・不足を確認'],
    ['sent without check', { record_kind: 'request', status: 'sent', last_check_json: '' }, '依頼済み（返送待ち）', '未確認', '取込・不足を確認'],
    ['unreadable check', { record_kind: 'request', status: 'incomplete', last_check_json: '{oops' }, '不足・確認 0件', '未確認', '取込・不足を確認'],
    [
      'check with junk lists',
      { status: 'incomplete', last_check_json: check({ issues: 'x', paperPending: [null, 3] }) },
      '不足・確認 0件',
      '0',
      '取込・不足を確認',
    ],
  ] as const)('%s', (_name, r, label, count, next) => {
    expect(requestStateLabel(r)).toBe(label);
    expect(missingCountText(r)).toBe(count);
    expect(nextActionText(1, r)).toBe(next);
  });

  test('the count is the number of things the notice asks the subcontractor for', () => {
    const c = storedCheckOf({ last_check_json: stored })!;
    const message = returnResultMessage(fullRequest(), JSON.parse(stored) as Parameters<typeof returnResultMessage>[1]);
    const asked = message.split('\n').filter((l) => l.startsWith('　・')).length;
    expect(asked).toBe(4);
    expect(openCount(c)).toBe(asked);
    expect(requestStateLabel({ status: 'incomplete', last_check_json: stored })).toBe(`不足・確認 ${asked}件`);
  });

  test('a deeper tier without row points to its first-tier company', () => {
    expect(nextActionText(2, null)).toBe('内容を見る（依頼は一次会社にまとめます）');
  });

  test('result box lines', () => {
    const c = storedCheckOf({ last_check_json: stored })!;
    expect(resultHeadline({ status: 'incomplete' }, c)).toBe('不足・照合 1 件／要確認 2 件／まだ受け取っていない書類 1 件');
    expect(resultHeadline({ status: 'complete', record_kind: 'receipt' }, c)).toBe('受領内容の確認が完了しています');
    expect(resultHeadline({ status: 'sent' }, null)).toBe('返送を待っています（届いたら「5.」で取り込みます）');
    expect(resultHeadline({ status: 'incomplete', record_kind: 'receipt' }, null)).toBe('依頼なしで受領。受領内容を確認してください');
    expect(issueLines(c)).toEqual(['・作業員名簿｜山田：生年月日']);
    expect(resultIdLine({ request_id: 'REQ-20250601-ABCDEF', due_date: '', received_at: '2025-06-03 10:11:12' })).toBe(
      '依頼番号 REQ-20250601-ABCDEF／提出期限 —／最後に取り込んだ日時 2025-06-03 10:11',
    );
    expect(resultIdLine({ record_kind: 'receipt', received_at: '' })).toBe('依頼なしで受領');
  });
});

describe('first open step', () => {
  test.each([
    [1, 1, false, 1],
    [2, 3, false, 4],
    [3, 3, false, 5],
    [4, 3, false, 4],
    [5, 3, false, 4],
    [1, 0, true, 4],
    [5, 2, true, 4],
  ] as const)('step %i (total %i, receipt %s) opens %i', (step, total, receipt, open) => {
    expect(firstOpenStep(step, total, receipt)).toBe(open);
  });
});

describe('effective requested flags agree with the issued request', () => {
  // Marks as the checklist reader gives them: ○ true, ー false, blank and 未確定 null.
  const marks: [string, boolean | null][] = [
    ['○', true],
    ['ー', false],
    ['blank', null],
    ['未確定', null],
  ];
  const cases: [string, ExternalChecklistRow[]][] = [];
  for (const [name, first] of marks) cases.push([`first ${name}`, [row('worker_roster', { first })]]);
  cases.push(['company choice yes over ー', [row('worker_roster', { first: false, companyChoices: { '7': true } })]]);
  cases.push(['company choice no over ○', [row('worker_roster', { first: true, companyChoices: { '7': false } })]]);
  cases.push(['two rows, one undecided', [row('worker_roster', { first: false }), row('worker_roster', { first: null })]]);
  cases.push(['two rows, both no', [row('worker_roster', { first: false }), row('worker_roster', { all: true, first: false })]]);
  cases.push(['row of another key', [row('other', { first: true })]]);

  const table = cases.flatMap(([name, rows]) =>
    [true, false].flatMap((locked) => [undefined, true, false].map((override) => [name, locked, override, rows] as const)),
  );

  test.each(table)('%s, locked %s, override %s', (_name, locked, override, rows) => {
    const doc = { key: 'worker_roster', requested: true, locked };
    const flag = effectiveDocFlag(doc, rows, 1, 7, override);
    // What the issue path stores: the override applied by the builder, then the checklist.
    const built = {
      docs: [{ ...doc, title: 'worker_roster', condition: '', requested: locked ? true : (override ?? doc.requested) }],
      foreign_checklist: rows,
    };
    const issued = applyExternalChecklist(built, 1, 7).docs[0].requested;
    expect(flag.requested).toBe(issued);
    if (locked) expect(flag.requested).toBe(true);
    expect(flag.byChecklist).toBe(rows.some((r) => r.key === 'worker_roster'));
  });

  test('a checklist row that does not apply cannot switch off a legal document', () => {
    expect(effectiveDocFlag({ key: 'worker_roster', requested: true, locked: true }, [row('worker_roster', { first: false })], 1, 7, undefined).requested).toBe(
      true,
    );
  });

  test('an undecided row keeps the clerk choice', () => {
    expect(effectiveDocFlag({ key: 'worker_roster', requested: true, locked: false }, [row('worker_roster', { first: null })], 1, 7, false)).toEqual({
      requested: false,
      byChecklist: true,
    });
  });

  test.each([
    ['no rows, default on', [], undefined, true, { requested: true, byChecklist: false }],
    ['no rows, override off', [], false, true, { requested: false, byChecklist: false }],
    ['applying row', [row('', { customId: '5', first: true })], false, false, { requested: true, byChecklist: true }],
    ['rows all no', [row('', { customId: '5', first: false })], true, true, { requested: false, byChecklist: true }],
    ['undecided row', [row('', { customId: '5' })], true, false, { requested: true, byChecklist: true }],
  ] as const)('custom document: %s', (_name, rows, override, defaultOn, expected) => {
    expect(effectiveCustomFlag({ id: 5, default_on: defaultOn }, rows, 1, 7, override)).toEqual(expected);
  });
});

describe('issuing', () => {
  const base = { chosenIds: [1], ledgerRequired: true, submitTo: '作業所', dueDate: '2025-06-10', today: '2025-06-10', eligibleIds: [1] };
  test.each([
    ['nothing marked', { chosenIds: [] }, ISSUE_NOTHING_MARKED, false],
    ['ledger without submit-to', { submitTo: '  ' }, ISSUE_NEEDS_SUBMIT_TO, true],
    ['no due date', { dueDate: '' }, ISSUE_NEEDS_DUE_DATE, true],
    ['yesterday', { dueDate: '2025-06-09' }, ISSUE_DUE_DATE_PAST, true],
    ['nobody eligible', { eligibleIds: [] }, ISSUE_NONE_ELIGIBLE, false],
    ['submit-to and due date both missing: submit-to first', { submitTo: '', dueDate: '' }, ISSUE_NEEDS_SUBMIT_TO, true],
  ] as const)('%s', (_name, patch, text, openStep3) => {
    expect(issueRefusal({ ...base, ...patch })).toEqual({ text, openStep3 });
  });

  test('today is accepted, and no ledger needs no submit-to', () => {
    expect(issueRefusal(base)).toBeNull();
    expect(issueRefusal({ ...base, ledgerRequired: false, submitTo: '' })).toBeNull();
  });

  test.each([
    ['2025-06-10', '2025-06-10'],
    [' 2025/6/1 ', '2025-06-01'],
    ['2025-02-30', ''],
    ['来週', ''],
    ['', ''],
  ])('due date %j reads as %j', (typed, value) => {
    expect(dueDateValue(typed)).toBe(value);
  });

  test('only first-tier companies without a receipt row are issued', () => {
    const companies = [
      { companyId: 1, tier: 1 },
      { companyId: 2, tier: 1 },
      { companyId: 3, tier: 2 },
    ];
    const requests = new Map([[2, { record_kind: 'receipt' }]]);
    expect(eligibleIssueIds([1, 2, 3, 4], companies, requests)).toEqual([1]);
  });

  test('re-issue question', () => {
    expect(reissueQuestion(['甲建設', '乙工業'])).toBe(
      '次の会社には、すでに依頼書を作っています。\n\n・甲建設\n・乙工業\n\n作り直すと、依頼の内容と提出期限が今の内容で置き換わり、受け取った内容と突き合わせ直します。新しい会社だけに出すときは「キャンセル」を押し、会社の印を付け直してください。',
    );
  });
});

describe('small texts', () => {
  test('level counts in the order legal, conditional, prime', () => {
    expect(levelCountsText(['prime', 'legal', 'legal', 'prime'])).toBe('法定2・元請の指定2');
    expect(levelCountsText([])).toBe('');
  });

  test('health check: an older request asks it through the roster only', () => {
    const base = fullRequest();
    const withDocs = (keys: string[]) => ({
      request_json: JSON.stringify({ ...base, docs: keys.map((key) => ({ ...base.docs[0], key, title: key })) }),
    });
    expect(lacksHealthCheckDoc(withDocs(['worker_roster']))).toBe(true);
    expect(lacksHealthCheckDoc(withDocs(['worker_roster', 'health_check']))).toBe(false);
    // Unreadable or missing requests say nothing about the version.
    expect(lacksHealthCheckDoc({ request_json: '{' })).toBe(false);
    expect(lacksHealthCheckDoc(null)).toBe(false);
  });
});

describe('stored check items', () => {
  test('a damaged item list shows its readable rows with empty texts, never undefined', () => {
    const c = storedCheckOf({
      last_check_json: JSON.stringify({
        items: [
          { key: 'a', docKey: 'worker_roster', title: '健康診断', status: 'received', fileCount: 2 },
          { key: 'b', status: 'lost', fileCount: 'x', expiry: null },
          { title: 'no key' },
          'text',
          null,
        ],
      }),
    })!;
    const items = checkItems(c);
    expect(items.map((i) => [i.key, i.status, i.fileCount])).toEqual([
      ['a', 'received', 2],
      ['b', 'pending', 0],
    ]);
    for (const i of items)
      for (const field of ['docTitle', 'target', 'detail', 'expiry', 'note', 'expiryDate', 'receivedAt'] as const) expect(i[field]).toBe('');
  });
});
