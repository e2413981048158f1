import { describe, expect, it } from 'vitest';
import { parentStatus, projectInfoGaps, type CompanyGapEntry, type ProjectGapFields } from './project_gaps';

describe('parentStatus', () => {
  const ids = new Set([1, 2, 3]);
  it.each<[unknown, number, string]>([
    [null, 2, 'none'],
    [undefined, 2, 'none'],
    ['', 2, 'none'],
    ['  ', 2, 'none'],
    [1, 2, 'assigned'],
    ['1', 2, 'assigned'],
    [2, 2, 'invalid'],
    [9, 2, 'invalid'],
    ['abc', 2, 'invalid'],
    [Number.NaN, 2, 'invalid'],
    [Number.POSITIVE_INFINITY, 2, 'invalid'],
  ])('parent %j of company %d is %s', (parent, own, expected) => {
    expect(parentStatus(parent, own, ids)).toBe(expected);
  });
});

const PROJECT: ProjectGapFields = {
  clientName: '県',
  clientAddress: '県庁前1',
  startDate: '2026-04-01',
  endDate: '2027-03-31',
  contractOfficeName: '本店',
  contractOfficeAddress: '本町1',
  subcontractOfficeName: '本店',
  subcontractOfficeAddress: '本町1',
};

const FULL: CompanyGapEntry = {
  companyName: '山田建設',
  role: '1次',
  isPrime: false,
  hasParent: true,
  parentOutside: false,
  address: '本町2',
  representative: '山田 太郎',
  licenseType: '一般',
  licenseNumber: '東京都知事 許可（般-5）第1号',
  licenseTrades: '土木',
  healthInsuranceStatus: '加入',
  pensionStatus: '加入',
  empInsuranceStatus: '加入',
  managerEngineer: '',
  managerEngineerQual: '',
  chiefEngineer: '主任 一郎',
  chiefEngineerQual: '1級土木施工管理技士',
  engineerExclusive: '専任',
  assistantEngineer: '',
  assistantEngineerQual: '',
  specialistEngineer: '',
  specialistEngineerQual: '',
  specialistWork: '',
  siteAgentName: '',
  siteAgentAuthority: '',
  supervisorName: '',
  supervisorAuthority: '',
  contractDate: '2026-04-01',
  workContent: '土工',
  workStartDate: '2026-04-01',
  workEndDate: '2026-09-30',
  specificSpecialtyWork: '非該当',
};

const PRIME: CompanyGapEntry = { ...FULL, companyName: '元請建設', role: '元請', isPrime: true, hasParent: false };

const gapsOf = (c: Partial<CompanyGapEntry>) =>
  projectInfoGaps(PROJECT, [PRIME, { ...FULL, ...c }])
    .issues.filter((g) => g.target !== '元請建設')
    .map((g) => [g.doc, g.item, g.where]);

describe('projectInfoGaps', () => {
  it('is ready when every value is there', () => {
    expect(projectInfoGaps(PROJECT, [PRIME, FULL])).toEqual({ ready: true, issues: [], companiesTotal: 2, companiesComplete: 2 });
  });

  it('lists the project gaps in their order, all entered on the project form', () => {
    const r = projectInfoGaps({}, [PRIME, FULL]);
    expect(r.issues.map((g) => [g.target, g.doc, g.item, g.where])).toEqual([
      ['工事', '体系図・台帳', '発注者', '工事の編集'],
      ['工事', '体系図・台帳', '工期（着工日・竣工日）', '工事の編集'],
      ['工事', '台帳', '発注者の住所', '工事の編集'],
      ['工事', '台帳', '契約営業所（元請契約）の名称・所在地', '工事の編集'],
      ['工事', '台帳', '契約営業所（下請契約）の名称・所在地', '工事の編集'],
    ]);
    expect(r.companiesComplete).toBe(2);
    expect(r.ready).toBe(false);
  });

  it('asks for the subcontract office only when a company is not the prime', () => {
    const r = projectInfoGaps({ ...PROJECT, subcontractOfficeName: ' ' }, [PRIME]);
    expect(r.issues).toEqual([]);
  });

  it('asks for companies, then for a prime', () => {
    expect(projectInfoGaps(PROJECT, []).issues).toEqual([{ target: '工事', doc: '体系図・台帳', item: '会社の現場への登録（元請・下請）', where: '体制' }]);
    expect(projectInfoGaps(PROJECT, [FULL]).issues).toEqual([
      { target: '工事', doc: '体系図・台帳', item: '元請（作成建設業者）の現場への登録', where: '体制' },
    ]);
  });

  it.each<[string, Partial<CompanyGapEntry>, string[][]]>([
    ['no parent', { hasParent: false }, [['体系図・台帳', '上位会社（注文者）の設定', '体制']]],
    [
      'a parent outside the project',
      { hasParent: false, parentOutside: true },
      [['体系図・台帳', '上位会社（注文者）の設定（この工事に入っていない会社になっています。選び直してください）', '体制']],
    ],
    ['address', { address: ' ' }, [['台帳', '住所', '会社']]],
    ['representative', { representative: '' }, [['体系図', '代表者の氏名', '会社']]],
    ['licence type', { licenseType: '' }, [['体系図', '一般建設業／特定建設業の別', '会社']]],
    ['licence trades', { licenseTrades: '' }, [['台帳', '許可を受けた建設業の種類（許可業種）', '会社']]],
    ['one insurance status', { pensionStatus: '' }, [['台帳', '健康保険等の加入状況（健康保険・厚生年金・雇用保険）', '会社']]],
    ['no engineer at all', { chiefEngineer: '', chiefEngineerQual: '' }, [['体系図・台帳', '主任技術者の氏名', '体制']]],
    ['supervising engineer without qualification', { managerEngineer: '監理 一郎' }, [['台帳', '監理技術者の資格', '体制']]],
    ['chief engineer without qualification', { chiefEngineerQual: '' }, [['台帳', '主任技術者の資格', '体制']]],
    ['exclusivity', { engineerExclusive: '' }, [['台帳', '専任か否かの別', '体制']]],
    ['assistant without qualification', { assistantEngineer: '補佐 一郎' }, [['台帳', '監理技術者補佐の資格', '体制']]],
    [
      'specialist without work and qualification',
      { specialistEngineer: '専門 一郎' },
      [
        ['体系図・台帳', '専門技術者の担当工事', '体制'],
        ['台帳', '専門技術者の資格', '体制'],
      ],
    ],
    ['site agent without authority', { siteAgentName: '代理 一郎' }, [['台帳', '現場代理人の権限及び意見申出方法', '体制']]],
    ['supervisor without authority', { supervisorName: '監督 一郎' }, [['台帳', '監督員の権限及び意見申出方法', '体制']]],
    ['contract date', { contractDate: '' }, [['台帳', '下請契約の締結日', '体制']]],
    ['work content', { workContent: '' }, [['体系図・台帳', '請け負った工事の内容', '体制']]],
    ['work period', { workEndDate: '' }, [['体系図・台帳', '請け負った工事の工期', '体制']]],
    ['specific specialty work', { specificSpecialtyWork: '' }, [['体系図', '特定専門工事の該当の有無', '体制']]],
    // Without a licence the company is not a licensed builder: no licence, engineer or specialty questions.
    ['no licence', { licenseNumber: '', licenseType: '', licenseTrades: '', chiefEngineer: '', chiefEngineerQual: '', specificSpecialtyWork: '' }, []],
  ])('a subcontractor missing %s', (_, change, expected) => {
    expect(gapsOf(change)).toEqual(expected);
  });

  it('asks a prime for its own items only', () => {
    const prime: CompanyGapEntry = {
      ...PRIME,
      address: '',
      representative: '',
      licenseType: '',
      managerEngineer: '',
      chiefEngineer: '',
      contractDate: '',
      workContent: '',
      workStartDate: '',
    };
    expect(projectInfoGaps(PROJECT, [prime]).issues.map((g) => g.item)).toEqual(['監理技術者又は主任技術者の氏名', '発注者との請負契約の締結日', '工事の内容']);
  });

  it('names a company without name and counts complete companies', () => {
    const r = projectInfoGaps(PROJECT, [PRIME, { ...FULL, companyName: ' ', address: '' }, FULL]);
    expect(r.issues).toEqual([{ target: '（会社名なし）', doc: '台帳', item: '住所', where: '会社' }]);
    expect([r.companiesTotal, r.companiesComplete]).toEqual([3, 2]);
  });
});
