import { describe, expect, it } from 'vitest';
import type { AnalysedRecord, AnalysedSheet } from '../exchange/external_types';
import type { CopyFieldSet } from './copy_fields';
import { CONFIRMED_COPY_SHEET_TITLE, copyRecords, packageWithoutExcludedWorkers, recordsToImport, withoutExcludedWorkers } from './import_records';
import type { ReceivedEntry } from './pick_received';

function rec(kind: string, values: Record<string, string>): AnalysedRecord {
  return { kind, values, cells: [] };
}

function sheet(form: string, records: AnalysedRecord[], extra: Partial<AnalysedSheet> = {}): AnalysedSheet {
  return {
    choiceShape: `shape-${form}`,
    form,
    title: form,
    sheet: `${form}シート`,
    score: 1,
    records,
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: 'received',
    readDiagnostics: {},
    ...extra,
  };
}

const NOW = '2026-04-01T00:00:00.000Z';

describe('recordsToImport', () => {
  it('builds the company, its assignment, tier and parent from its own company records only', () => {
    const out = recordsToImport(
      [
        sheet('subcontract', [
          rec('company', {
            company_name: '山田建設株式会社',
            representative: '山田 一郎',
            chief_engineer: '佐藤 次郎',
            tier: '2次',
            parent_company_name: '一次工業',
          }),
          rec('company', { company_name: '別会社工業', representative: '別 人' }),
        ]),
      ],
      '山田建設',
      NOW,
      undefined,
      { appVersion: '2.0.1' },
    );
    expect(out.pkg.company.company_name).toBe('山田建設');
    expect(out.pkg.company.representative).toBe('山田 一郎');
    expect(out.pkg.assignment?.chief_engineer).toBe('佐藤 次郎');
    expect([out.tier, out.parentName]).toEqual(['2次', '一次工業']);
    expect(out.pkg.app_version).toBe('2.0.1');
    expect(out.pkg.created_at).toBe(NOW);
  });

  it('keeps the first of two different values and warns once', () => {
    const out = recordsToImport(
      [
        sheet('subcontract', [rec('company', { company_name: '山田建設', representative: '山田 一郎' })]),
        sheet('ledger', [rec('company', { company_name: '山田建設', representative: '山田 二郎' })]),
        sheet('organization', [rec('company', { company_name: '山田建設', representative: '山田　二郎' })]),
      ],
      '山田建設',
      NOW,
    );
    expect(out.pkg.company.representative).toBe('山田 一郎');
    expect(out.warnings).toEqual(['代表者名：書類間で記載が食い違います']);
  });

  it('takes tier and parent from a sheet without company records only when it names no other company', () => {
    const other = sheet('roster', [], { context: { company_name: '別会社工業', tier: '3次', parent_company_name: 'X' } });
    const own = sheet('roster', [], {
      context: { company_name: '山田建設', tier: '2次', parent_company_name: '一次工業', ccus_jigyousha_id: '12345678901234' },
    });
    const out = recordsToImport([other, own], '山田建設', NOW);
    expect([out.tier, out.parentName, out.pkg.company.ccus_jigyousha_id]).toEqual(['2次', '一次工業', '12345678901234']);
  });

  it('splits names and readings, warns once per name without a space, merges the same person', () => {
    const out = recordsToImport(
      [
        sheet('roster', [
          rec('worker', { name: '鈴木 花子', kana: 'すずき はなこ', birth_date: '1990-02-03', qualification_name: '玉掛け技能講習' }),
          rec('worker', { name: '田中太郎', birth_date: '1985-01-01' }),
          rec('worker', { name: '', occupation: '鳶' }),
        ]),
        sheet('roster', [
          rec('worker', { name: '鈴木　花子', birth_date: '1990-02-03', qualification_name: '足場の組立て等作業主任者技能講習', occupation: '鳶' }),
          rec('worker', { name: '田中太郎', birth_date: '1985-01-01' }),
        ]),
      ],
      '山田建設',
      NOW,
    );
    expect(out.pkg.workers).toHaveLength(2);
    const hanako = out.pkg.workers[0];
    expect([hanako.worker.last_name, hanako.worker.first_name, hanako.worker.last_name_kana, hanako.worker.first_name_kana, hanako.worker.occupation]).toEqual([
      '鈴木',
      '花子',
      'すずき',
      'はなこ',
      '鳶',
    ]);
    expect(hanako.qualifications.map((q) => q.qualification_name)).toEqual(['玉掛け技能講習', '足場の組立て等作業主任者技能講習']);
    expect(out.warnings).toEqual([
      '田中太郎：姓と名を分けられませんでした（姓と名の間に空白がありません）。登録後に作業員の編集で直してください',
      'rosterシート：氏名のない作業員は登録できません',
    ]);
  });

  it('leaves reference sheets out', () => {
    const out = recordsToImport([sheet('roster', [rec('worker', { name: '鈴木 花子' })], { status: 'reference' })], '山田建設', NOW);
    expect(out.pkg.workers).toEqual([]);
  });

  it('attaches qualification and foreign records to roster people, warning on name-only matches and on no single match', () => {
    const roster = sheet('roster', [
      rec('worker', { name: '鈴木 花子', birth_date: '1990-02-03' }),
      rec('worker', { name: 'グエン バン', birth_date: '1999-09-09' }),
      rec('worker', { name: '佐藤 一', birth_date: '1970-01-01' }),
      rec('worker', { name: '佐藤 一', birth_date: '1971-01-01' }),
    ]);
    const quals = sheet(
      'qualification',
      [
        rec('qualification', { name: '鈴木 花子', birth_date: '1990-02-03', qualification_name: '玉掛け技能講習' }),
        rec('qualification', { name: '佐藤 一', qualification_name: 'フォークリフト運転技能講習' }),
      ],
      { sheet: '資格' },
    );
    const foreign = sheet('foreign', [rec('foreign', { name: 'グエンバン', nationality: 'ベトナム', residence_status: '特定技能1号' })], { sheet: '外国人' });
    const out = recordsToImport([roster, quals, foreign], '山田建設', NOW);
    expect(out.pkg.workers[0].qualifications.map((q) => q.qualification_name)).toEqual(['玉掛け技能講習']);
    expect(out.pkg.workers[1].foreign?.nationality).toBe('ベトナム');
    expect(out.warnings).toContain('資格：名簿の本人を確定できません');
    expect(out.warnings).toContain('外国人：氏名だけの照合は同姓同名の恐れがあります');
  });

  it('collects machines and site records, and the employment manager from its form', () => {
    const out = recordsToImport(
      [
        sheet('machine', [rec('machine', { machine_name: 'バックホウ', specification: '0.25m3' })]),
        sheet('vehicle', [rec('vehicle', { vehicle_name: '軽トラック', plate_number: '品川 400 あ 12-34' })]),
        sheet('employment_manager', [rec('person', { name: '高橋 管理' })]),
      ],
      '山田建設',
      NOW,
    );
    expect(out.pkg.machines[0].machine_name).toBe('バックホウ');
    expect(out.pkg.site_records.vehicles[0].vehicle_name).toBe('軽トラック');
    expect(out.pkg.company.employment_manager).toBe('高橋 管理');
  });

  it('keeps control characters, HTML and SQL in cells as text', () => {
    const odd = "<b>山田</b>'; DROP TABLE workers;--";
    const out = recordsToImport([sheet('subcontract', [rec('company', { company_name: '山田建設', representative: odd })])], '山田建設', NOW);
    expect(out.pkg.company.representative).toBe(odd);
  });
});

function copyEntry(set: CopyFieldSet | undefined, extra: Partial<ReceivedEntry> = {}): ReceivedEntry {
  return {
    id: '1',
    path: '/x/許可.pdf',
    filename: '許可.pdf',
    type: 'copy',
    sheets: [],
    companyName: '山田建設',
    tier: '1次',
    parentName: '',
    docKey: 'license_copy',
    itemKey: 'license_copy',
    enabled: true,
    warnings: [],
    ...(set ? { copyFields: set } : {}),
    ...extra,
  };
}

const license: CopyFieldSet = {
  kind: 'construction_license',
  fields: {
    licenseAuthority: { value: '東京都知事', evidence: [] },
    licenseNumber: { value: '第12345号', evidence: [] },
    trades: { value: '土木工事業', evidence: [], ambiguous: true },
    startDate: { value: '2024-04-01', evidence: [] },
    endDate: { value: '2029-03-31', evidence: [], ambiguous: true, corrected: true },
  },
};

describe('copyRecords', () => {
  it('gives nothing before the values are reviewed', () => {
    expect(copyRecords(copyEntry({ ...license, reviewed: false }))).toEqual([]);
    expect(copyRecords(copyEntry(undefined))).toEqual([]);
  });

  it('gives a permit as a company record, ambiguous values only when corrected', () => {
    const [s] = copyRecords(copyEntry({ ...license, reviewed: true }));
    expect([s.form, s.title, s.status]).toEqual(['qualification', CONFIRMED_COPY_SHEET_TITLE, 'received']);
    expect(s.records).toEqual([
      {
        kind: 'company',
        values: { company_name: '山田建設', license_number: '東京都知事 第12345号', license_expiry: '2029-03-31', license_renewal_date: '2024-04-01' },
        cells: [],
      },
    ]);
  });

  it('gives a name with a qualification as a worker record', () => {
    const set: CopyFieldSet = {
      kind: 'skill_training',
      fields: { name: { value: '鈴木 花子', evidence: [] }, qualification: { value: '玉掛け技能講習', evidence: [] } },
      reviewed: true,
    };
    const [s] = copyRecords(copyEntry(set));
    expect(s.records).toEqual([{ kind: 'worker', values: { name: '鈴木 花子', qualification_name: '玉掛け技能講習' }, cells: [] }]);
  });

  it('gives a workbook its sheets without the excluded workers', () => {
    const entry = copyEntry(undefined, {
      type: 'excel',
      sheets: [
        sheet('roster', [rec('worker', { name: '鈴木 花子', birth_date: '1990-02-03' }), rec('worker', { name: '田中 太郎', birth_date: '1985-01-01' })]),
      ],
      excludedWorkerKeys: ['鈴木花子|1990-02-03'],
    });
    expect(copyRecords(entry)[0].records.map((r) => r.values.name)).toEqual(['田中 太郎']);
  });
});

describe('excluded workers', () => {
  const records = [
    rec('worker', { name: '鈴木 花子', birth_date: '1990-02-03' }),
    rec('worker', { name: '鈴木 花子', birth_date: '1991-01-01' }),
    rec('qualification', { name: '鈴木花子', qualification_name: '玉掛け技能講習' }),
    rec('foreign', { name: '鈴木 花子', birth_date: '1990-02-03', nationality: 'ベトナム' }),
    rec('machine', { machine_name: '鈴木 花子' }),
  ];
  it.each([
    ['nothing excluded', [], 5],
    ['one person by name and birth date, and the same name without birth date', ['鈴木花子|1990-02-03'], 2],
    ['a key without birth date', ['鈴木花子|'], 4],
  ])('%s', (_case, keys, left) => {
    const [s] = withoutExcludedWorkers({ sheets: [sheet('roster', records)], excludedWorkerKeys: keys });
    expect(s.records).toHaveLength(left);
  });

  it('filters an intake-sheet package by the same rule', () => {
    const pkg = recordsToImport(
      [sheet('roster', [rec('worker', { name: '鈴木 花子', birth_date: '1990-02-03' }), rec('worker', { name: '田中 太郎', birth_date: '1985-01-01' })])],
      '山田建設',
      NOW,
    ).pkg;
    expect(packageWithoutExcludedWorkers(pkg, ['田中太郎|1985-01-01']).workers.map((w) => w.worker.last_name)).toEqual(['鈴木']);
  });
});
