import { describe, expect, it, test } from 'vitest';
import { REQUIRED_DOC_KEYS } from './required_docs';
import { DOC_FIELD_CHECKS, documentIssues, lastDateIn, type CheckRequest } from './return_checks';

const TODAY = '2026-05-01';

const request = (keys: readonly string[], extra: Partial<CheckRequest> = {}): CheckRequest => ({
  docs: keys.map((key) => ({ key, requested: true, title: `題:${key}`, condition: '' })),
  target: { company_name: '依頼先工業', work_end_date: '2026-09-30' },
  ...extra,
});

type Row = Record<string, unknown>;

/** A return that answers every requested document. */
function fullIntake(): {
  company: Row;
  assignment: Row;
  workers: { worker: Row; qualifications: Row[]; foreign: Row | null }[];
  machines: Row[];
  siteRecords: { vehicles: Row[]; chemicals: Row[]; fire_permits: Row[] };
  answers: Row;
} {
  return {
    company: {
      company_name: '見本工業',
      representative: '見本 一郎',
      address: '東京都',
      health_insurance_status: '加入',
      pension_status: '加入',
      emp_insurance_status: '加入',
      license_number: '知事許可（般-1）第1号',
      license_type: '一般',
      license_trades: '鉄筋工事業',
      extra_insurance_company: '見本損保',
      extra_insurance_number: 'A-1',
      extra_insurance_expiry: '2027-03-31',
      liability_insurance_company: '見本損保',
      liability_insurance_number: 'B-1',
      liability_insurance_expiry: '2027-03-31',
    },
    assignment: {
      work_content: '鉄筋工事',
      work_start_date: '2026-04-10',
      work_end_date: '2026-09-30',
      contract_date: '2026-03-20',
      chief_engineer: '見本 次郎',
      chief_engineer_qual: '1級技能士',
      engineer_exclusive: '専任',
      specific_specialty_work: '非該当',
      foreign_worker_status: '無',
    },
    workers: [
      {
        worker: {
          last_name: '見本',
          first_name: '太郎',
          birth_date: '1980-01-01',
          occupation: '鉄筋工',
          health_insurance_type: '協会けんぽ',
          pension_type: '厚生年金',
          health_check_date: '2026-01-10',
        },
        qualifications: [{ qualification_name: '玉掛け技能講習', expiry_date: '' }],
        foreign: null,
      },
    ],
    machines: [],
    siteRecords: { vehicles: [], chemicals: [], fire_permits: [] },
    answers: {
      machinery_planned: 'なし',
      vehicles_planned: 'なし',
      chemicals_planned: 'なし',
      fire_planned: 'なし',
      resub_planned: 'なし',
      planned_works: 'none',
    },
  };
}

type Intake = ReturnType<typeof fullIntake>;

const items = (keys: readonly string[], change: (i: Intake) => void) => {
  const intake = fullIntake();
  change(intake);
  const result = documentIssues(request(keys), intake, [], TODAY);
  return { issues: result.issues.map((i) => `${i.doc}|${i.target}|${i.item}`), notices: result.notices };
};

describe('lastDateIn', () => {
  test.each([
    ['2024年4月1日〜2027年3月31日', '2027-03-31'],
    ['2027/3/5', '2027-03-05'],
    ['２０２７．１２．０１まで', '2027-12-01'],
    ['2024-04-01 - 2027.3.1', '2027-03-01'],
    ['令和9年3月31日', ''],
    ['2024-04-01〜2025-02-30', ''],
    ['3年', ''],
    ['', ''],
    [null, ''],
    [20270331, ''],
  ])('%s → %s', (input, expected) => {
    expect(lastDateIn(input)).toBe(expected);
  });
});

describe('documentIssues', () => {
  it('a full return with nothing pending is complete and has no issue', () => {
    const result = documentIssues(request(['ledger_company', 'ledger_assignment', 'worker_roster', 'machinery', 'vehicles']), fullIntake(), [], TODAY);
    expect(result.issues).toEqual([]);
    expect(result.notices).toEqual([]);
    expect(result.items).toEqual([]);
    expect(result.complete).toBe(true);
  });

  it('issues carry the requested title and the company or worker', () => {
    const intake = fullIntake();
    intake.company.representative = '';
    const [first] = documentIssues(request(['ledger_company']), intake, [], TODAY).issues;
    expect(first).toEqual({ doc: 'ledger_company', docTitle: '題:ledger_company', target: '見本工業', item: '代表者の氏名' });
  });

  test.each<[string, string[], (i: Intake) => void, string[], string[]]>([
    [
      'ledger: licensed without trades',
      ['ledger_company'],
      (i) => {
        i.company.license_trades = ' ';
      },
      ['ledger_company|見本工業|許可業種'],
      [],
    ],
    [
      'ledger: unlicensed company is not asked for its permit fields',
      ['ledger_company'],
      (i) => {
        i.company.license_number = '';
        i.company.license_trades = '';
        i.company.license_type = '';
      },
      [],
      [],
    ],
    [
      'ledger: two insurances 未加入 give one notice with the guideline',
      ['ledger_company'],
      (i) => {
        i.company.health_insurance_status = '未加入';
        i.company.emp_insurance_status = '未加入';
      },
      [],
      ['見本工業：健康保険・雇用保険が「未加入」です。加入が必要な場合は加入の指導の対象です（国土交通省「社会保険の加入に関する下請指導ガイドライン」）。'],
    ],
    [
      'assignment: none returned',
      ['ledger_assignment'],
      (i) => {
        (i as { assignment: Row | null }).assignment = null;
      },
      ['ledger_assignment|見本工業|この工事での体制（工事内容・工期・契約日など）'],
      [],
    ],
    [
      'assignment: agent, specialist and foreign status',
      ['ledger_assignment'],
      (i) => {
        i.assignment.site_agent_name = '見本 三郎';
        i.assignment.specialist_engineer = '見本 四郎';
        i.assignment.foreign_worker_status = '';
        i.assignment.work_end_date = '';
      },
      [
        'ledger_assignment|見本工業|工期（終了）',
        'ledger_assignment|見本工業|現場代理人の権限及び意見申出方法',
        'ledger_assignment|見本工業|専門技術者の資格',
        'ledger_assignment|見本工業|専門技術者の担当工事',
        'ledger_assignment|見本工業|1号特定技能外国人・技能実習生の従事の有無',
      ],
      [],
    ],
    [
      'roster: no worker',
      ['worker_roster'],
      (i) => {
        i.workers = [];
      },
      ['worker_roster|見本工業|作業員（1名以上）'],
      [],
    ],
    [
      'roster: blank fields and health check under the roster',
      ['worker_roster'],
      (i) => {
        i.workers[0].worker.occupation = '';
        i.workers[0].worker.health_check_date = '';
      },
      ['worker_roster|見本 太郎|職種', 'worker_roster|見本 太郎|健康診断日'],
      [],
    ],
    [
      'health check asked on its own: the roster key does not ask for it',
      ['worker_roster', 'health_check'],
      (i) => {
        i.workers[0].worker.health_check_date = '';
      },
      ['health_check|見本 太郎|健康診断日'],
      [],
    ],
    [
      'health check exactly one year before the check date',
      ['health_check'],
      (i) => {
        i.workers[0].worker.health_check_date = '2025-05-01';
      },
      [],
      ['見本 太郎：健康診断の受診日（2025-05-01）から1年を過ぎています。直近の受診日か、受診の予定を確かめてください。'],
    ],
    [
      'health check one day short of a year',
      ['health_check'],
      (i) => {
        i.workers[0].worker.health_check_date = '2025-05-02';
      },
      [],
      [],
    ],
    [
      'health check that is no date is never compared',
      ['health_check'],
      (i) => {
        i.workers[0].worker.health_check_date = '2025-02-30';
      },
      ['health_check|見本 太郎|健康診断日（「2025-02-30」を日付として読めません。年月日で）'],
      [],
    ],
  ])('%s', (_name, keys, change, issues, notices) => {
    const got = items(keys, change);
    expect(got.issues).toEqual(issues);
    expect(got.notices).toEqual(notices);
  });

  test.each<[string, (i: Intake) => void, string[], string[]]>([
    [
      'expiry from the period text, before today and before the work end',
      (i) => {
        i.workers[0].foreign = {
          residence_status: '特定技能1号',
          nationality: 'ベトナム',
          work_category: '鉄筋施工',
          residence_period: '2024年4月1日〜2026年3月31日',
          ccus_checked_date: '2026-04-01',
          plan_period: '2024-04-01〜2027-03-31',
          plan_manager: '見本 五郎',
        };
      },
      [],
      [
        '見本 太郎：在留期間満了日（2026-03-31）を過ぎています。更新後の在留カードで確かめてください。',
        '見本 太郎：在留期間満了日（2026-03-31）が、この工事の工期の終了日（2026-09-30）より前です。現場入場の期間が在留期間内に収まるか確認してください。',
      ],
    ],
    [
      'blank fields, and an era-written period asks for the expiry',
      (i) => {
        i.workers[0].foreign = { residence_status: '特定技能１号', residence_period: '令和6年4月1日〜令和9年3月31日' };
      },
      [
        'foreign_entry|見本 太郎|国籍',
        'foreign_entry|見本 太郎|業務区分',
        'foreign_entry|見本 太郎|CCUS登録情報の確認日',
        'foreign_entry|見本 太郎|受入計画の計画期間',
        'foreign_entry|見本 太郎|受入計画の責任者',
        'foreign_entry|見本 太郎|在留期間満了日',
      ],
      [],
    ],
    [
      'an expiry that is no date',
      (i) => {
        i.workers[0].foreign = {
          residence_status: '特定技能1号',
          nationality: 'ベトナム',
          work_category: '鉄筋施工',
          residence_expiry: '2027年13月1日',
          ccus_checked_date: '2026-04-01',
          plan_period: 'x',
          plan_manager: 'y',
        };
      },
      ['foreign_entry|見本 太郎|在留期間満了日（「2027年13月1日」を日付として読めません。年月日で）'],
      [],
    ],
    [
      'trainees and No. 2 workers are not checked; status 有 with no foreign data is',
      (i) => {
        i.workers[0].foreign = null;
        i.assignment.foreign_worker_status = '有';
      },
      ['foreign_entry|見本工業|外国人の情報（従事「有」ですが、1号特定技能外国人・技能実習生の情報がありません）'],
      [],
    ],
    [
      '特定技能2号 gives nothing',
      (i) => {
        i.workers[0].foreign = { residence_status: '特定技能2号' };
        i.assignment.foreign_worker_status = '有';
      },
      [],
      [],
    ],
  ])('foreign entry: %s', (_name, change, issues, notices) => {
    const got = items(['foreign_entry'], change);
    expect(got.issues).toEqual(issues);
    expect(got.notices).toEqual(notices);
  });

  test.each<[string, (i: Intake) => void, string[], string[]]>([
    [
      '未加入 gives a notice and nothing else for its group',
      (i) => {
        i.company.extra_insurance_company = '未加入';
        i.company.extra_insurance_number = '';
        i.company.extra_insurance_expiry = '';
      },
      [],
      ['見本工業：労災上乗せ保険は「未加入」です。現場の基準（加入を求めるか）を確かめてください。'],
    ],
    [
      'blank number, expired and unreadable expiries',
      (i) => {
        i.company.extra_insurance_number = '';
        i.company.extra_insurance_expiry = '2026-04-30';
        i.company.liability_insurance_expiry = '来年3月';
      },
      [
        'optional_insurance|見本工業|労災上乗せ保険の証券番号',
        'optional_insurance|見本工業|労災上乗せ保険の保険期間が切れています（2026-04-30）。更新後の内容',
        'optional_insurance|見本工業|賠償責任保険の満了日（「来年3月」を日付として読めません。年月日で）',
      ],
      [
        '見本工業：労災上乗せ保険の満了日（2026-04-30）が、この工事の工期の終了日（2026-09-30）より前です。更新したら、更新後の証券の写しを出し直してもらってください。',
      ],
    ],
  ])('optional insurance: %s', (_name, change, issues, notices) => {
    const got = items(['optional_insurance'], change);
    expect(got.issues).toEqual(issues);
    expect(got.notices).toEqual(notices);
  });

  test.each<[string, string[], (i: Intake) => void, string[], string[]]>([
    [
      'planned works not answered',
      ['work_quals'],
      (i) => {
        i.answers.planned_works = '';
      },
      ['work_quals|見本工業|この工事で行う作業（該当しなければ「該当する作業なし」）'],
      [],
    ],
    [
      'forklift work without a holder of the course',
      ['work_quals'],
      (i) => {
        i.answers.planned_works = 'forklift_1t';
      },
      [
        'work_quals|見本工業|就業制限（免許・技能講習）「フォークリフト運転技能講習」を持つ方（フォークリフトの運転（最大荷重1t以上））。名簿と資格の欄に記入してください',
      ],
      [],
    ],
    [
      'forklift work with a holder',
      ['work_quals'],
      (i) => {
        i.answers.planned_works = 'forklift_1t';
        i.workers[0].qualifications.push({ qualification_name: 'フォークリフト運転技能講習', expiry_date: '' });
      },
      [],
      [],
    ],
    [
      'qualification expiries: expired and unreadable',
      ['worker_qual_copies'],
      (i) => {
        i.workers[0].qualifications = [
          { qualification_name: '玉掛け技能講習', expiry_date: '2026-04-01' },
          { qualification_name: '職長教育', expiry_date: 'なし?' },
        ];
      },
      [],
      [
        '見本 太郎：玉掛け技能講習の有効期限が切れています（2026-04-01）。更新後の資格証の写しを求めてください。',
        '見本 太郎：職長教育の有効期限「なし?」を日付として読めません。資格証の写しで確かめてください。',
      ],
    ],
    [
      'machinery: planned without machines',
      ['machinery'],
      (i) => {
        i.answers.machinery_planned = 'あり';
      },
      ['machinery|見本工業|持込機械（1台以上）'],
      [],
    ],
    [
      'machinery: blank fields named by the machine',
      ['machinery'],
      (i) => {
        i.answers.machinery_planned = 'あり';
        i.machines = [{ machine_name: '', inspection_date: '2026-04-01', operator: '見本 太郎', qualification_name: '', use_period: '4月' }];
      },
      ['machinery|（名称なし）|運転者の資格'],
      [],
    ],
    [
      'machinery: not answered',
      ['machinery'],
      (i) => {
        i.answers.machinery_planned = '';
      },
      ['machinery|見本工業|機械の持込予定（あり／なし）'],
      [],
    ],
    [
      'resubcontracting under the contract copy only',
      ['resub_contract_copy'],
      (i) => {
        i.answers.resub_planned = 'あり';
      },
      ['resub_contract_copy|見本工業|再下請先の会社名'],
      [],
    ],
    [
      'resubcontracting not answered',
      ['resub_notice', 'resub_contract_copy'],
      (i) => {
        i.answers.resub_planned = '';
      },
      ['resub_notice|見本工業|再下請の予定（あり／なし）'],
      [],
    ],
  ])('%s', (_name, keys, change, issues, notices) => {
    const got = items(keys, change);
    expect(got.issues).toEqual(issues);
    expect(got.notices).toEqual(notices);
  });

  test.each<[string, string[], (i: Intake) => void, string[], string[]]>([
    [
      'a question not answered',
      ['vehicles'],
      (i) => {
        i.answers.vehicles_planned = '';
      },
      ['vehicles|見本工業|車両の乗り入れの予定（あり／なし）'],
      [],
    ],
    [
      'あり without a record',
      ['fire_use'],
      (i) => {
        i.answers.fire_planned = 'あり';
      },
      ['fire_use|見本工業|火気使用（1件以上）'],
      [],
    ],
    [
      'a vehicle: expired, unreadable, ending early, limited cover',
      ['vehicles'],
      (i) => {
        i.answers.vehicles_planned = 'あり';
        i.siteRecords.vehicles = [
          {
            vehicle_name: 'ライトバン',
            plate_number: '品川 400 あ 1',
            driver_name: '見本 太郎',
            license_expiry: '2026-04-30',
            inspection_expiry: '2026-02-30',
            cmp_insurance_expiry: '2026-08-01',
            vol_insurance_company: '見本損保',
            vol_insurance_expiry: '2027-01-01',
            bodily_coverage: '無制限',
            property_coverage: '1000万円',
          },
        ];
      },
      [
        'vehicles|ライトバン|運転免許が切れています（2026-04-30）。更新後の内容',
        'vehicles|ライトバン|車検の満了日（「2026-02-30」を日付として読めません。年月日で）',
      ],
      [
        'ライトバン：運転免許の満了日（2026-04-30）が、この工事の工期の終了日（2026-09-30）より前です。更新したら、更新後の内容と写しを出し直してもらってください。',
        'ライトバン：自賠責保険の満了日（2026-08-01）が、この工事の工期の終了日（2026-09-30）より前です。更新したら、更新後の内容と写しを出し直してもらってください。',
        'ライトバン：対物賠償が「1000万円」です（無制限ではありません）。現場の基準を満たすか確かめてください。',
      ],
    ],
    [
      'a chemical without a chief and without SDS',
      ['chemicals'],
      (i) => {
        i.answers.chemicals_planned = 'あり';
        i.siteRecords.chemicals = [
          { substance_name: 'シンナー', category: '第2種有機溶剤', quantity: '1缶', storage_location: '倉庫', protective_equipment: 'マスク', sds: 'なし' },
          {
            substance_name: '',
            category: 'その他（SDSの交付対象物質）',
            quantity: '1缶',
            storage_location: '倉庫',
            protective_equipment: 'マスク',
            sds: 'あり',
          },
        ];
      },
      ['chemicals|シンナー|作業主任者（有機溶剤・特定化学物質を扱う作業では選任が必要）', 'chemicals|（名称なし）|品名'],
      ['シンナー：SDS（安全データシート）が「なし」です。販売元から交付を受け、現場に備えてもらってください。'],
    ],
  ])('bring-ins: %s', (_name, keys, change, issues, notices) => {
    const got = items(keys, change);
    expect(got.issues).toEqual(issues);
    expect(got.notices).toEqual(notices);
  });

  it('for each of the 24 keys, an empty return gives no issue when the key is not requested', () => {
    for (const key of REQUIRED_DOC_KEYS) {
      const others = REQUIRED_DOC_KEYS.filter((k) => k !== key);
      const req: CheckRequest = {
        docs: [...others.map((k) => ({ key: k, requested: true, title: k })), { key, requested: false, title: key }],
        target: { company_name: '依頼先' },
      };
      const result = documentIssues(req, {}, [], TODAY);
      expect(result.issues.filter((i) => i.doc === key)).toEqual([]);
      expect(result.issues.length).toBeGreaterThan(0);
    }
  });

  it('paper items come from the request items, with stored states and legacy keys', () => {
    const req = request(['subcontract_contract', 'license_copy']);
    const pending = documentIssues(req, fullIntake(), [], TODAY);
    expect(pending.complete).toBe(false);
    expect(pending.paperPending.map((p) => [p.key, p.itemKey, p.condition])).toEqual([
      ['subcontract_contract', 'doc:subcontract_contract', ''],
      ['license_copy', 'doc:license_copy', ''],
    ]);
    expect(pending.paperPending[1].title).toBe('見本工業：建設業許可通知書（又は許可証明書）の写し');
    const stored = [{ item_key: 'doc:license_copy', status: 'received', subject: pending.items[1].subject ?? '' }];
    const after = documentIssues(req, fullIntake(), ['subcontract_contract'], TODAY, stored);
    expect(after.items.map((i) => [i.key, i.status])).toEqual([
      ['doc:subcontract_contract', 'received'],
      ['doc:license_copy', 'received'],
    ]);
    expect(after.complete).toBe(true);
  });

  it('counts specified skilled workers and keeps the answers', () => {
    const intake = fullIntake();
    intake.workers.push({ worker: { last_name: 'グエン', first_name: 'ヴァン' }, qualifications: [], foreign: { residence_status: '1号特定技能' } });
    intake.answers.resub_planned = 'あり';
    const result = documentIssues(request([]), intake, [], TODAY);
    expect(result.specifiedSkilledCount).toBe(1);
    expect(result.resubPlanned).toBe('あり');
    expect(result.machineryPlanned).toBe('なし');
  });

  it('never throws on broken input and never prints undefined', () => {
    const weird: unknown[] = [
      null,
      undefined,
      42,
      'text',
      { company: null, workers: 'x', machines: [null, 3], siteRecords: { vehicles: 'y' }, answers: [] },
      {
        company: { company_name: 12345 },
        workers: [{ worker: null }, null, { worker: { last_name: 7, health_check_date: 20250101 }, qualifications: [null] }],
      },
    ];
    for (const intake of weird) {
      for (const req of [request(REQUIRED_DOC_KEYS), { docs: null } as unknown as CheckRequest, null as unknown as CheckRequest]) {
        const result = documentIssues(req, intake, [], TODAY);
        expect(JSON.stringify(result)).not.toContain('undefined');
      }
    }
  });

  test('the six optional-insurance fields are the flat list', () => {
    expect(DOC_FIELD_CHECKS.map((f) => f.key)).toEqual([
      'extra_insurance_company',
      'extra_insurance_number',
      'extra_insurance_expiry',
      'liability_insurance_company',
      'liability_insurance_number',
      'liability_insurance_expiry',
    ]);
  });
});
