import { describe, expect, it, test } from 'vitest';
import {
  distinctNames,
  healthCheckDocKey,
  primeAttachmentItems,
  reconcileItemStates,
  requestItemsFor,
  subjectChange,
  subjectText,
  uniqueKeys,
  type CompanyItemsData,
  type ItemsRequest,
} from './request_items';

const request = (keys: string[], extra: Partial<ItemsRequest> = {}): ItemsRequest => ({
  docs: keys.map((key) => ({ key, requested: true, title: `題:${key}`, condition: '' })),
  target: { company_name: '依頼先' },
  ...extra,
});

const COMPANY = {
  company_name: ' 山田工業 ',
  license_number: '知事 許可（般-5）第123号',
  license_expiry: '2026-03-31',
  health_insurance_status: '加入',
  pension_status: '適用除外',
  emp_insurance_status: '未加入',
  extra_insurance_company: '',
  extra_insurance_number: '',
  extra_insurance_expiry: '',
  liability_insurance_company: '未加入',
};

const worker = (birth: string, quals: string[] = []) => ({
  worker: { last_name: '山田', first_name: '太郎', birth_date: birth },
  qualifications: quals.map((q) => ({ qualification_name: q, expiry_date: '2027-01-01' })),
});

describe('keys, names and subjects', () => {
  test('uniqueKeys: "#2" skips keys of the list', () => {
    expect(uniqueKeys(['K', 'K', 'K#2', 'K'])).toEqual(['K', 'K#3', 'K#2', 'K#4']);
  });
  test('distinctNames: birth-date hints, then occurrence numbers', () => {
    expect(distinctNames(['山田 太郎', '山田 太郎'], ['1980-01-01生', '1990-05-05生'], '人')).toEqual([
      '山田 太郎（1980-01-01生）',
      '山田 太郎（1990-05-05生）',
    ]);
    expect(distinctNames(['山田 太郎', '山田 太郎', '佐藤'], ['1980-01-01生', '1980-01-01生', ''], '人')).toEqual([
      '山田 太郎（1980-01-01生）',
      '山田 太郎（1980-01-01生）（2人目）',
      '佐藤',
    ]);
  });
  test('subjects: U+001F joined; change names the old parts', () => {
    expect(subjectText(' a ', '', 'c')).toBe('a\u001f\u001fc');
    expect(subjectText('', ' ')).toBe('');
    expect(subjectChange('', 'x')).toBe('');
    expect(subjectChange('A\u001f2026-03-31', 'Ａ\u001f2026-03-31')).toBe('');
    expect(subjectChange('A\u001f2026-03-31', 'A\u001f2027-03-31')).toBe('A／2026-03-31');
    expect(subjectChange('A\u001f2026-03-31', 'A')).toBe('A／2026-03-31');
  });
});

describe('requestItemsFor', () => {
  test('two 山田 太郎 with the same birth date: person keys K and K#2, told apart by name', () => {
    const data: CompanyItemsData = { company: COMPANY, workers: [worker('1980-01-01', ['玉掛け技能講習']), worker('1980-01-01', ['玉掛け技能講習'])] };
    const items = requestItemsFor(request(['worker_qual_copies']), data);
    expect(items.map((i) => [i.key, i.target, i.docTitle])).toEqual([
      ['qual:山田太郎|1980-01-01:玉掛け技能講習', '山田 太郎（1980-01-01生）', '作業員の資格証の写し'],
      ['qual:山田太郎|1980-01-01#2:玉掛け技能講習', '山田 太郎（1980-01-01生）（2人目）', '作業員の資格証の写し'],
    ]);
  });

  test('work_quals alone skips qualifications no planned work needs; with copies every one is listed', () => {
    const data: CompanyItemsData = {
      company: COMPANY,
      workers: [worker('1980-01-01', ['玉掛け技能講習', '普通自動車免許'])],
      answers: { planned_works: 'slinging_1t' },
    };
    const alone = requestItemsFor(request(['work_quals']), data);
    expect(alone.map((i) => [i.title, i.detail])).toEqual([
      ['玉掛け技能講習（資格証の写し）', '工事に必要：玉掛け（つり上げ荷重1t以上のクレーン・移動式クレーン・デリック）'],
    ]);
    const both = requestItemsFor(request(['work_quals', 'worker_qual_copies']), data);
    expect(both.map((i) => [i.docKey, i.detail === '' ? '' : 'works'])).toEqual([
      ['worker_qual_copies', 'works'],
      ['worker_qual_copies', ''],
    ]);
  });

  test('insurance: exempt and not enrolled left out; "未加入" insurer suppresses only its own item; an empty insurer still an item', () => {
    const items = requestItemsFor(request(['social_insurance_proof', 'optional_insurance']), { company: COMPANY });
    expect(items.map((i) => [i.key, i.detail])).toEqual([
      ['doc:social_insurance_proof', '健康保険'],
      ['ins:extra', ''],
    ]);
    const none = requestItemsFor(request(['social_insurance_proof']), {
      company: { ...COMPANY, health_insurance_status: '適用除外', pension_status: '適用除外', emp_insurance_status: '適用除外' },
    });
    expect(none).toEqual([]);
  });

  test('licence and engineer: items when licensed, placeholders only on request otherwise', () => {
    const licensed = requestItemsFor(request(['license_copy', 'chief_engineer_proof']), {
      company: COMPANY,
      assignment: { chief_engineer: '鈴木', chief_engineer_qual: '1級建築施工管理技士' },
    });
    expect(licensed.map((i) => [i.target, i.detail, i.subject])).toEqual([
      ['山田工業', '知事 許可（般-5）第123号', '知事 許可（般-5）第123号\u001f2026-03-31'],
      ['鈴木', '1級建築施工管理技士', '鈴木\u001f1級建築施工管理技士'],
    ]);
    const unlicensed = { company: { ...COMPANY, license_number: '' } };
    expect(requestItemsFor(request(['license_copy']), unlicensed)).toEqual([]);
    expect(requestItemsFor(request(['license_copy']), unlicensed, { placeholders: true })[0]).toMatchObject({
      title: '建設業許可通知書（又は許可証明書）の写し（建設業の許可がある場合）',
      placeholder: true,
    });
  });

  test('re-subcontractors split and unique; the contract title follows public works', () => {
    const items = requestItemsFor(request(['resub_contract_copy'], { project: { public_works: true } }), {
      company: COMPANY,
      answers: { resub_planned: 'あり', resub_companies: 'A社、B社／A社\nC 社' },
    });
    expect(items.map((i) => [i.key, i.title])).toEqual([
      ['resub:A社:contract', '再下請契約書の写し（請負代金の額を含む）'],
      ['resub:B社:contract', '再下請契約書の写し（請負代金の額を含む）'],
      ['resub:C社:contract', '再下請契約書の写し（請負代金の額を含む）'],
    ]);
    expect(items[0].detail).toBe('山田工業が請け負わせた会社');
  });

  test('vehicles: three items per vehicle; custom documents per worker', () => {
    const items = requestItemsFor(request(['vehicles'], { custom_docs: [{ id: 7, title: '誓約書', what: '署名', target: 'worker' }] }), {
      company: COMPANY,
      answers: { vehicles_planned: 'あり' },
      siteRecords: { vehicles: [{ vehicle_name: 'バン', plate_number: '品川 400 あ 1', driver_name: '運転 一郎', inspection_expiry: '2026-01-01' }] },
      workers: [worker('1980-01-01')],
    });
    expect(items.map((i) => [i.key, i.target])).toEqual([
      ['veh:品川400あ1:inspection', 'バン 品川 400 あ 1'],
      ['veh:品川400あ1:cmp', 'バン 品川 400 あ 1'],
      ['veh:品川400あ1:vol', 'バン 品川 400 あ 1'],
      ['custom:7:山田太郎|1980-01-01', '山田 太郎'],
    ]);
  });
});

describe('reconcileItemStates', () => {
  const item = {
    key: 'doc:license_copy',
    docKey: 'license_copy',
    docTitle: 't',
    target: 'c',
    title: 'x',
    detail: '',
    expiry: '2027-03-31',
    subject: 'No.2\u001f2027-03-31',
  };
  test.each([
    ['number changed', 'No.1\u001f2027-03-31', '前：No.1／2027-03-31'],
    ['expiry changed', 'No.2\u001f2026-03-31', '前：No.2／2026-03-31'],
  ])('received, %s → pending with the caution', (_, subject, part) => {
    const [r] = reconcileItemStates(
      [item],
      [{ item_key: item.key, status: 'received', note: 'n', received_at: '2025-01-01', expiry_date: '2026-03-31', file_count: 2, subject }],
    );
    expect(r).toMatchObject({ status: 'pending', note: '', receivedAt: '', expiryDate: '2027-03-31', fileCount: 2, subjectChanged: true });
    expect(r.caution).toBe(`対象が変わりました（${part}）。今の内容の書類を受け取り直してください`);
  });
  test('a pending item gets no caution; unknown status reads as pending; stored expiry wins', () => {
    const [p] = reconcileItemStates([item], [{ item_key: item.key, status: 'pending', subject: 'old' }]);
    expect(p.caution).toBeUndefined();
    const [u] = reconcileItemStates([item], [{ item_key: item.key, status: 'lost', expiry_date: '2030-01-01', subject: item.subject }]);
    expect(u).toMatchObject({ status: 'pending', expiryDate: '2030-01-01', fileCount: 0 });
  });
  test('legacy received keys mark unrecorded items received with the caution', () => {
    const [r] = reconcileItemStates([item], [], ['license_copy']);
    expect(r.status).toBe('received');
    expect(r.caution).toContain('旧版の受領の印');
  });
});

describe('primeAttachmentItems', () => {
  test('none without the ledger; the supervising engineer first', () => {
    expect(primeAttachmentItems({ ledger: 'unknown', clientName: 'x', prime: {} })).toEqual([]);
    const items = primeAttachmentItems({
      ledger: 'yes',
      clientName: '',
      prime: { manager_engineer: '監理', manager_engineer_qual: '1級', chief_engineer: '主任', specialist_engineer: '専門' },
    });
    expect(items.map((i) => [i.key, i.target, i.detail])).toEqual([
      ['prime:client_contract', '発注者', '建設業法施行規則第14条の2第2項第1号'],
      ['prime:engineer', '監理（監理技術者）', '1級／同項第2号'],
      ['prime:specialist', '専門（専門技術者）', '同項第4号'],
    ]);
    expect(items[1].subject).toBe('監理\u001f監理技術者\u001f1級');
    expect(primeAttachmentItems({ ledger: 'yes', prime: {} })[1].target).toBe('監理技術者又は主任技術者（未入力）');
  });
});

describe('healthCheckDocKey', () => {
  it.each([
    [
      'health_check requested',
      [
        { key: 'worker_roster', requested: true },
        { key: 'health_check', requested: true },
      ],
      'health_check',
    ],
    [
      'health_check not requested',
      [
        { key: 'worker_roster', requested: true },
        { key: 'health_check', requested: false },
      ],
      null,
    ],
    ['older list, roster requested', [{ key: 'worker_roster', requested: true }], 'worker_roster'],
    ['older list, roster not requested', [{ key: 'worker_roster', requested: false }], null],
    ['no list', null, null],
  ])('%s', (_name, docs, expected) => {
    expect(healthCheckDocKey(docs)).toBe(expected);
  });
});
