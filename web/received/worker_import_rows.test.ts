import { describe, expect, it } from 'vitest';
import type { AnalysedRecord, AnalysedSheet } from '../exchange/external_types';
import type { ReceivedEntry } from './pick_received';
import { AMBIGUOUS_WORKER_REASON, NO_FIRST_NAME_REASON, RETIRED_WORKER_REASON, SEVERAL_COMPANIES_REASON } from './worker_field_labels';
import { setWorkerSelected, workerImportRows, type RegisteredWorkerData } from './worker_import_rows';

const TODAY = '2026-04-01';

function rec(values: Record<string, string>, extra: Partial<AnalysedRecord> = {}): AnalysedRecord {
  return { kind: 'worker', values, cells: [], ...extra };
}

function roster(records: AnalysedRecord[], name = '名簿'): AnalysedSheet {
  return {
    choiceShape: 's',
    form: 'roster',
    title: '作業員名簿',
    sheet: name,
    score: 1,
    records,
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: 'received',
    readDiagnostics: {},
  };
}

function entry(companyName: string, sheets: AnalysedSheet[], extra: Partial<ReceivedEntry> = {}): ReceivedEntry {
  return {
    id: companyName,
    path: `/in/${companyName}.xlsx`,
    filename: `${companyName}.xlsx`,
    type: 'excel',
    sheets,
    companyName,
    tier: '1次',
    parentName: '',
    docKey: 'worker_roster',
    itemKey: '',
    enabled: true,
    warnings: [],
    ...extra,
  };
}

const registered: RegisteredWorkerData = {
  companies: [
    { id: 1, company_name: '山田建設株式会社' },
    { id: 2, company_name: '鈴木工業' },
    { id: 3, company_name: '鈴木工業株式会社' },
  ],
  workers: [
    { id: 10, company_id: 1, last_name: '田中', first_name: '太郎', birth_date: '1985-01-01', occupation: '', blood_type: 'A', retired_at: '' },
    { id: 11, company_id: 1, last_name: '佐藤', first_name: '一', birth_date: '', retired_at: '' },
    { id: 12, company_id: 1, last_name: '佐藤', first_name: '一', birth_date: '', retired_at: '' },
    { id: 13, company_id: 1, last_name: '高橋', first_name: '退', birth_date: '1960-05-05', retired_at: '2026-03-31' },
  ],
  qualifications: [{ worker_id: 10, qualification_name: '玉掛け技能講習' }],
  foreign: [],
};

describe('workerImportRows', () => {
  it('offers a new worker with every field read, and an existing one only with its empty fields and new qualifications', () => {
    const rows = workerImportRows(
      [
        entry('山田建設', [
          roster([
            rec({ name: '鈴木 花子', birth_date: '1990-02-03', occupation: '鳶' }),
            rec({
              name: '田中 太郎',
              birth_date: '1985-01-01',
              occupation: '大工',
              blood_type: 'B',
              qualification_name: '玉掛け技能講習・フォークリフト運転技能講習',
            }),
          ]),
        ]),
      ],
      registered,
      TODAY,
    );
    const [hanako, taro] = rows;
    expect([hanako.existing, hanako.selected, hanako.blocked]).toEqual([false, true, false]);
    expect(hanako.additions).toEqual([
      ['last_name', '鈴木'],
      ['first_name', '花子'],
      ['birth_date', '1990-02-03'],
      ['occupation', '鳶'],
    ]);
    expect(hanako.sources).toEqual(['山田建設.xlsx ／ 名簿']);
    expect(taro.existing).toBe(true);
    expect(taro.additions).toEqual([
      ['occupation', '大工'],
      ['qualification_name', 'フォークリフト運転技能講習'],
    ]);
    expect(taro.key).toBe(`${taro.companyKey}|田中太郎|1985-01-01`);
  });

  it('blocks a worker whose namesakes cannot be told apart, and flags retired, unsplit and doubtful cells', () => {
    const rows = workerImportRows(
      [
        entry('山田建設', [
          roster([
            rec({ name: '佐藤 一' }),
            rec({ name: '高橋 退', birth_date: '1960-05-05' }),
            rec(
              { name: '伊藤一郎', birth_date: '1980-01-01' },
              { cells: [{ sheet: '名簿', address: 'D5', key: 'birth_date', label: '生年月日', required: true, value: '', uncertain: true }] },
            ),
          ]),
        ]),
      ],
      registered,
      TODAY,
    );
    const [sato, takahashi, ito] = rows;
    expect([sato.blocked, sato.selected, sato.additions]).toEqual([true, false, []]);
    expect(sato.reasons).toContain(AMBIGUOUS_WORKER_REASON);
    expect(takahashi.reasons).toContain(RETIRED_WORKER_REASON);
    expect(ito.reasons).toEqual(['生年月日を確認してください', NO_FIRST_NAME_REASON]);
  });

  it('asks about several registered companies of one key and matches none of a new company', () => {
    const read = [roster([rec({ name: '田中 太郎', birth_date: '1985-01-01' })])];
    const [several] = workerImportRows([entry('鈴木工業', read)], registered, TODAY);
    expect(several.reasons).toContain(SEVERAL_COMPANIES_REASON);
    const [fresh] = workerImportRows([entry('山田建設', read, { matchedCompanyId: null })], registered, TODAY);
    expect(fresh.existing).toBe(false);
  });

  it('lists a person read twice once, with both sources and the conflict', () => {
    const rows = workerImportRows(
      [
        entry('山田建設', [
          roster([rec({ name: '鈴木 花子', birth_date: '1990-02-03', blood_type: 'A' })], '名簿1'),
          roster([rec({ name: '鈴木 花子', birth_date: '1990-02-03', blood_type: 'O' })], '名簿2'),
        ]),
      ],
      registered,
      TODAY,
    );
    expect(rows).toHaveLength(1);
    expect(rows[0].sources).toEqual(['山田建設.xlsx ／ 名簿1', '山田建設.xlsx ／ 名簿2']);
    expect(rows[0].reasons).toContain('血液型：書類間で記載が食い違います');
  });

  it('unticking a worker excludes them from every entry of that company and ticking brings them back', () => {
    const sheets = [roster([rec({ name: '鈴木 花子', birth_date: '1990-02-03' })])];
    const entries = [entry('山田建設', sheets), entry('山田建設株式会社', sheets, { id: 'b' }), entry('鈴木工業', sheets, { id: 'c' })];
    const [row] = workerImportRows(entries, registered, TODAY);
    const off = setWorkerSelected(entries, row, false);
    expect(off.map((e) => e.excludedWorkerKeys ?? [])).toEqual([['鈴木花子|1990-02-03'], ['鈴木花子|1990-02-03'], []]);
    const [left] = workerImportRows(off, registered, TODAY);
    expect([left.selected, left.additions]).toEqual([false, []]);
    expect(setWorkerSelected(off, row, true).map((e) => e.excludedWorkerKeys ?? [])).toEqual([[], [], []]);
  });
});
