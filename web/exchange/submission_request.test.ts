import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { describeRequiredDoc, type RequiredDocRecord } from '../rules/required_docs';
import {
  REQUEST_ID_PATTERN,
  buildSubmissionRequest,
  newRequestId,
  parseLastCheck,
  parseReceivedPaper,
  parseRequestText,
  parseStoredAnswers,
  parseSubmissionRequest,
  readStoredRequest,
  requestFileText,
} from './submission_request';
import { fullRequest } from './testing/request_fixture';

const PYTHON = '/usr/bin/python3';
const CTX = { ledger: 'yes', publicWorks: false, exclusiveRequired: 'unknown', specifiedSkilledCount: 0 } as const;

function docs(): RequiredDocRecord[] {
  return ['ledger_company', 'worker_roster', 'worker_qual_copies', 'vehicles'].map((k) => describeRequiredDoc(k, CTX)!);
}

function built(customDocs: { id: number; title: string; template_name?: string; extra?: string }[] = []) {
  const d = docs();
  return buildSubmissionRequest({
    requestId: 'REQ-20261201-0A1B2C',
    createdAt: '2026-12-01',
    dueDate: '2026-12-15',
    determination: { ledger: 'yes', ledgerReasonForSubs: '下請契約の総額が基準以上です' },
    company: { docs: d, exclusiveRequired: 'no' },
    project: {
      name: '𠮷野ビル新築',
      client_name: '発注者',
      site_address: '',
      start_date: '2026-12-01',
      end_date: '',
      public_works: true,
      building_ichishiki: null,
    },
    prime: { company_name: '元請建設', license_number: '第1号' },
    requester: { company_name: '元請建設', person: '担当', phone: '03', email: '', submit_to: '' },
    target: {
      company_name: '見本工業',
      role: '1次',
      parent_company_name: '元請建設',
      contract_amount: 0,
      contract_date: '',
      work_content: '',
      work_start_date: '',
      work_end_date: '',
    },
    requestedOverride: { [d[1].key]: false, [d[3].key]: true, [d[0].key]: false },
    electronicConsent: { obtained: true, date: '2026-11-30' },
    note: '',
    customDocs,
  });
}

describe('request id', () => {
  test('REQ, the date and six characters of 0-9 A-Z, drawn afresh each time', () => {
    const ids = new Set(Array.from({ length: 200 }, () => newRequestId('2026-12-01')));
    for (const id of ids) {
      expect(id).toMatch(REQUEST_ID_PATTERN);
      expect(id.startsWith('REQ-20261201-')).toBe(true);
    }
    expect(ids.size).toBeGreaterThan(190);
  });
});

describe('building a request', () => {
  test('locked documents stay requested; the override decides the others; custom members are copied', () => {
    const r = built([{ id: 7, title: '独自の書類', template_name: '様式.xlsx', extra: 'kept' }]);
    const byKey = Object.fromEntries(r.docs.map((d) => [d.key, d]));
    const d = docs();
    expect(byKey[d[0].key].requested).toBe(d[0].locked ? true : false);
    expect(byKey[d[1].key].requested).toBe(d[1].locked ? true : false);
    expect(byKey.vehicles.requested).toBe(true);
    expect(byKey.vehicles.copies).toBeTruthy();
    expect('copies' in byKey.worker_roster).toBe(false);
    expect(r.custom_docs).toEqual([{ id: 7, title: '独自の書類', what: '', target: 'company', template_name: '様式.xlsx', extra: 'kept' }]);
    expect(r.ledger).toEqual({ status: 'yes', reason: '下請契約の総額が基準以上です' });
    expect(r.exclusive_required).toBe('no');
  });

  test('the file is UTF-8 without byte-order mark, two-space indented, its members in order; Python reads it', () => {
    const r = built([{ id: 1, title: 'アンケート' }]);
    const dir = mkdtempSync(join(tmpdir(), 'req-'));
    const path = join(dir, 'request.json');
    writeFileSync(path, requestFileText(r), 'utf8');
    const out = execFileSync(
      PYTHON,
      [
        '-c',
        'import json,sys\nb=open(sys.argv[1],"rb").read()\nassert not b.startswith(b"\\xef\\xbb\\xbf")\nd=json.loads(b.decode("utf-8"))\nprint(json.dumps([list(d.keys()), d["project"]["name"], b.split(b"\\n")[1][:4].decode()], ensure_ascii=False))',
        path,
      ],
      { encoding: 'utf8' },
    );
    const [keys, name, indent] = JSON.parse(out) as [string[], string, string];
    expect(keys).toEqual([
      'kind',
      'version',
      'request_id',
      'created_at',
      'due_date',
      'project',
      'prime',
      'requester',
      'target',
      'ledger',
      'exclusive_required',
      'docs',
      'electronic_consent',
      'note',
      'custom_docs',
      'foreign_bases',
    ]);
    expect(name).toBe('𠮷野ビル新築');
    expect(indent).toBe('  "k');
    const back = parseRequestText(requestFileText(r));
    expect(back.ok).toBe(true);
    expect(back.request).toEqual(r);
  });
});

describe('reading a request', () => {
  const base = () => JSON.parse(JSON.stringify(fullRequest())) as Record<string, unknown>;
  const withDocs = (list: unknown[]) => ({ ...base(), docs: list });
  const doc = {
    key: 'worker_roster',
    title: '名簿',
    level: 'legal',
    collect: 'sheet',
    requested: true,
    locked: false,
    condition: '',
    what: '',
    why: '',
    basis: '',
  };

  test.each<[string, unknown, string[]]>([
    ['null', null, ['ファイルの中身がJSONオブジェクトではありません']],
    ['a list', [], ['ファイルの中身がJSONオブジェクトではありません']],
    [
      'a package',
      { kind: 'Calverond-SubmissionPackage' },
      ['これは提出ファイルです（提出依頼ではありません）。元請側の「返送を取り込む」で読み込んでください。'],
    ],
    ['another kind', { kind: 'other' }, ['Calverond の提出依頼ファイルではありません（種別が一致しません）']],
    [
      'nothing filled in',
      { kind: 'Calverond-SubmissionRequest' },
      ['依頼番号がありません', '工事名がありません', '依頼先の会社名がありません', '提出物の一覧がありません'],
    ],
    ['blank id', { ...base(), request_id: '  ' }, ['依頼番号がありません']],
    ['an object as the project name', { ...base(), project: { name: { a: 1 } } }, ['工事名がありません', '工事の「name」が文字・数値ではありません']],
    ['a list as the note', { ...base(), note: ['x'] }, ['提出依頼の「note」が文字・数値ではありません']],
    ['an object as a document title', withDocs([{ ...doc, title: {} }]), ['提出物[1]の「title」が文字・数値ではありません']],
    ['an unreadable checklist', { ...base(), foreign_checklist: 'x' }, []],
  ])('%s', (_name, value, errors) => {
    const read = parseSubmissionRequest(value);
    if (errors.length === 0) {
      // A checklist that is not a list is simply not there.
      expect(read.ok).toBe(true);
      expect(read.request?.foreign_checklist).toBeUndefined();
      return;
    }
    expect(read.ok).toBe(false);
    expect(read.errors).toEqual(errors);
  });

  // Half of a character read from a request file: the same sentence the package reader gives, naming the text.
  test.each<[string, (r: Record<string, unknown>) => void, string]>([
    ['the project name', (r) => ((r.project as Record<string, unknown>).name = '𠮷野\uD842ビル'), '工事の「name」に壊れた文字があります'],
    ['the requester', (r) => ((r.requester as Record<string, unknown>).company_name = '\uDFB7元請'), '依頼者の「company_name」に壊れた文字があります'],
    ['the note', (r) => (r.note = '\uD800'), '提出依頼の「note」に壊れた文字があります'],
    ['a document title', (r) => ((r.docs as Record<string, unknown>[])[0].title = '名簿\uDC00'), '提出物[1]の「title」に壊れた文字があります'],
    [
      'a checklist entry',
      (r) => (r.foreign_checklist = [{ title: '名簿\uD800', key: 'worker_roster', first: true, all: true }]),
      '提出依頼の「foreign_checklist[1].title」に壊れた文字があります',
    ],
  ])('a text holding half of a character is refused: %s', (_name, spoil, error) => {
    const value = base();
    spoil(value);
    const read = parseSubmissionRequest(value);
    expect(read.ok).toBe(false);
    expect(read.errors).toEqual([`${error}（元のファイルを作り直してもらってください）`]);
    // As written in a file: the escape of a lone surrogate is valid JSON.
    expect(parseRequestText(JSON.stringify(value)).errors).toEqual(read.errors);
  });

  test('normalises what it keeps', () => {
    const read = parseSubmissionRequest({
      ...base(),
      version: '',
      due_date: null,
      note: 12,
      exclusive_required: 'maybe',
      project: { name: '工事 ', public_works: 1, building_ichishiki: false },
      target: { company_name: ' 見本 ', contract_amount: '1000' },
      ledger: { status: 'YES' },
      electronic_consent: { obtained: 'true' },
      docs: [
        { ...doc, key: 'not_a_key' },
        { ...doc, level: 'optional', collect: 'fax', requested: 'yes', copies: '' },
        { ...doc, key: 'health_check', locked: true, requested: false, copies: '写し' },
        'junk',
      ],
      custom_docs: [
        { id: '', title: 'x' },
        { id: 3, title: ' ' },
        { id: 'a', title: '独自', target: 'Worker', extra: 1 },
      ],
      foreign_checklist: [{ title: '作業員名簿', key: 'worker_roster', first: true, all: 'x' }],
      foreign_bases: [{ form: 'nonsense', shape: 'x' }, 'junk'],
    });
    expect(read.errors).toEqual([]);
    const r = read.request!;
    expect(r.version).toBe('1.0.0');
    expect(r.due_date).toBe('');
    expect(r.note).toBe('12');
    expect(r.exclusive_required).toBe('unknown');
    expect(r.project).toMatchObject({ name: '工事 ', public_works: null, building_ichishiki: false, client_name: '' });
    expect(r.target).toMatchObject({ company_name: ' 見本 ', contract_amount: 0 });
    expect(r.ledger).toEqual({ status: 'unknown', reason: '' });
    expect(r.electronic_consent.obtained).toBe(false);
    expect(r.docs).toEqual([
      { ...doc, level: 'prime', collect: 'paper', requested: false },
      { ...doc, key: 'health_check', locked: true, requested: true, copies: '写し' },
    ]);
    expect(r.custom_docs).toEqual([{ id: 'a', title: '独自', what: '', target: 'company', template_name: '' }]);
    expect(r.foreign_checklist).toEqual([
      { title: '作業員名簿', key: 'worker_roster', first: true, all: null, viewpoint: '', note: '', source: '', companyChoices: {} },
    ]);
    expect(r.foreign_bases).toEqual([]);
  });

  test('file text: not JSON, one byte-order mark ignored, two are not', () => {
    expect(parseRequestText('{').errors).toEqual(['ファイルを読み取れませんでした（JSONとして解析できません）']);
    const text = JSON.stringify(fullRequest());
    expect(parseRequestText('\uFEFF' + text).ok).toBe(true);
    expect(parseRequestText('\uFEFF\uFEFF' + text).ok).toBe(false);
  });
});

describe('stored rows', () => {
  test('readStoredRequest names unreadable and invalid records', () => {
    expect(() => readStoredRequest({ request_json: '{' })).toThrow('記録した依頼の内容を読み取れませんでした（依頼を出し直してください）');
    expect(() => readStoredRequest({ request_json: '{"kind":"Calverond-SubmissionRequest"}' })).toThrow(
      '記録した依頼の内容が不正です: 依頼番号がありません／工事名がありません／依頼先の会社名がありません／提出物の一覧がありません',
    );
    expect(readStoredRequest({ request_json: JSON.stringify(fullRequest()) }).request_id).toBe('REQ-20260401-ABC123');
  });

  test.each<[string, string | null, unknown]>([
    ['empty', '', null],
    ['null', null, null],
    ['unreadable', '{x', null],
    ['a list', '[1]', null],
    ['an object', '{"complete":true}', { complete: true }],
  ])('parseLastCheck of %s', (_n, text, expected) => {
    expect(parseLastCheck({ last_check_json: text })).toEqual(expected);
  });

  test.each<[string, string]>([
    ['["worker_roster","nonsense",3,"health_check"]', '["worker_roster","health_check"]'],
    ['{"a":1}', '[]'],
    ['garbage', '[]'],
  ])('parseReceivedPaper %s', (text, expected) => {
    expect(parseReceivedPaper(text)).toEqual(JSON.parse(expected));
  });

  test.each<[string, Record<string, string>]>([
    ['{"a":1,"b":null,"c":"x","d":true}', { a: '1', b: '', c: 'x', d: 'true' }],
    ['[1]', {}],
    ['', {}],
  ])('parseStoredAnswers %s', (text, expected) => {
    expect(parseStoredAnswers(text)).toEqual(expected);
  });
});
