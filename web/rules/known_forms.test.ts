import { describe, expect, it } from 'vitest';
import { labelKey } from '../data/cells';
import { REQUIRED_DOC_KEYS } from './required_docs';
import { FORM_HEADER_FIELDS, FORM_REQUIRED_FIELDS, HEADING_VOCABULARY, KNOWN_FORMS, findKnownForm, headingsIn } from './known_forms';

const IDS =
  'system_diagram ledger_notice labor_pledge work_chief_guidance machine_inspection safety_plan social_insurance ' +
  'retirement roster subcontract organization ledger machine vehicle qualification age safety_officer work_chief ' +
  'employment_manager safety_promoter resub_use chemical fire foreign checklist';

describe('known forms catalogue', () => {
  it('holds the 25 forms in catalogue order', () => {
    expect(KNOWN_FORMS.map((f) => f.id).join(' ')).toBe(IDS);
  });

  it('finds each form by its id and nothing else', () => {
    for (const form of KNOWN_FORMS) expect(findKnownForm(form.id)).toBe(form);
    expect(findKnownForm('unknown')).toBeNull();
    expect(findKnownForm('reference')).toBeNull();
  });

  it('gives every form a title among its variants, clues, a required field and distinct field keys', () => {
    for (const form of KNOWN_FORMS) {
      expect(new Set(form.titles).size, form.id).toBe(form.titles.length);
      expect(form.clues.length, form.id).toBeGreaterThan(0);
      expect(
        form.fields.some((f) => f.required),
        form.id,
      ).toBe(true);
      expect(new Set(form.fields.map((f) => f.key)).size, form.id).toBe(form.fields.length);
      for (const f of form.fields) expect(f.labels.length, `${form.id}.${f.key}`).toBeGreaterThan(0);
      if (form.docKey !== undefined) expect(REQUIRED_DOC_KEYS).toContain(form.docKey);
    }
  });

  it('lets only the three re-subcontracting forms answer the re-subcontracting notice', () => {
    expect(KNOWN_FORMS.filter((f) => f.docKey === 'resub_notice').map((f) => f.id)).toEqual(['subcontract', 'organization', 'resub_use']);
  });

  // The catalogue's own lists, written out: a title with "also" variants leads its list,
  // a title with "variants" is not among them, and their order is kept.
  it.each([
    ['system_diagram', ['施工体系図']],
    ['ledger_notice', ['施工体制台帳作成建設工事の通知', '施工体制台帳作成工事の通知']],
    ['labor_pledge', ['労務・安全衛生管理事項引受確約書', '労務安全衛生管理事項引受確約書', '労務・安全衛生管理に関する事項についての確約書']],
    ['work_chief_guidance', ['作業主任者指導書', '作業主任者確認書', '作業主任者指導・確認書']],
    ['machine_inspection', ['持込時の点検表', '持込時点検表', '持込機械点検表']],
    ['safety_plan', ['安全衛生管理計画書', '安全衛生計画書']],
    ['social_insurance', ['社会保険加入状況', '社会保険の加入状況', '社会保険等の加入状況']],
    ['retirement', ['建設業退職金共済制度加入労働者数報告書']],
    ['roster', ['作業員名簿']],
    ['subcontract', ['再下請負通知書']],
    ['organization', ['下請負業者編成表', '下請業者編成表']],
    ['ledger', ['施工体制台帳']],
    ['machine', ['持込機械', '搬入機械', '機械等使用届', '機械使用届']],
    ['vehicle', ['車両使用届', '車両届', '車両運行届']],
    ['qualification', ['就業資格証書台帳']],
    ['age', ['年少者・高年齢者', '年少者高年齢者', '高年齢者就労', '年少者就労']],
    ['safety_officer', ['安全衛生責任者選任届', '安全衛生責任者届', '安全衛生責任者']],
    ['work_chief', ['作業主任者選任届', '作業主任者届', '作業主任者']],
    ['employment_manager', ['雇用管理責任者報告書', '雇用管理責任者']],
    ['safety_promoter', ['安全衛生推進者選任報告書', '安全衛生推進者報告書', '安全衛生推進者']],
    ['resub_use', ['再下請負使用届']],
    ['chemical', ['危険物・有害物', '危険物有害物', '有機溶剤', '特定化学物質']],
    ['fire', ['火気使用届', '火気使用願', '火気使用許可']],
    ['foreign', ['外国人建設現場入場', '外国人入場届', '外国人建設就労者', '外国人技能実習生', '特定技能外国人']],
    ['checklist', ['提出書類一覧', '提出書類チェック']],
  ])('title variants of %s', (id, titles) => {
    expect(findKnownForm(id)!.titles).toEqual(titles);
  });

  it('names only fields of the form among its required fields', () => {
    for (const [id, keys] of Object.entries(FORM_REQUIRED_FIELDS)) {
      const fields = findKnownForm(id)!.fields.map((f) => f.key);
      for (const key of keys) expect(fields, `${id}.${key}`).toContain(key);
    }
  });

  it('takes the site-record fields of the bring-in forms with the extra label words after their own', () => {
    const vehicle = findKnownForm('vehicle')!;
    expect(vehicle.fields.find((f) => f.key === 'vehicle_name')).toEqual({
      key: 'vehicle_name',
      labels: ['車名・車種', '車名', '車種'],
      required: true,
    });
    expect(vehicle.fields.find((f) => f.key === 'driver_name')!.labels).toEqual(['運転者', '運転者氏名']);
    const chemical = findKnownForm('chemical')!;
    expect(chemical.fields.find((f) => f.key === 'quantity')!.labels).toEqual(['持込量', '持込数量', '数量']);
    expect(chemical.fields.find((f) => f.key === 'substance_name')!.labels).toHaveLength(13);
    expect(findKnownForm('fire')!.fields[0]).toEqual({ key: 'work_content', labels: ['作業内容'], required: true });
  });

  it('derives the retirement report from the company fields with more company-name words', () => {
    const retirement = findKnownForm('retirement')!;
    expect(retirement.fields[0].labels).toEqual(['会社名', '商号又は名称', '商号名称', '業者名', '商号', '下請業者', '下請業者名', '下請負業者名', '事業主名']);
    expect(retirement.fields.map((f) => f.key).slice(-2)).toEqual(['enrolled_workers', 'worker_count']);
    // The shared company spec itself is untouched.
    expect(findKnownForm('ledger')!.fields[0].labels).toHaveLength(5);
  });

  it('leaves the qualification out of the age report only', () => {
    expect(findKnownForm('age')!.fields.map((f) => f.key)).toEqual(['name', 'birth_date', 'occupation']);
    expect(findKnownForm('qualification')!.fields.map((f) => f.key)).toContain('qualification_name');
  });
});

describe('heading vocabulary', () => {
  it('holds every header label and every title, clue and label of the forms, once each', () => {
    expect(new Set(HEADING_VOCABULARY).size).toBe(HEADING_VOCABULARY.length);
    expect(HEADING_VOCABULARY.slice(0, 5)).toEqual(FORM_HEADER_FIELDS[0].labels);
    for (const form of KNOWN_FORMS) {
      for (const word of [...form.titles, ...form.clues, ...form.fields.flatMap((f) => f.labels)]) {
        expect(HEADING_VOCABULARY).toContain(word);
      }
    }
  });

  it('finds each form by its own title and clues, however the cells are spaced', () => {
    for (const form of KNOWN_FORMS) {
      const cells = [` ＊${form.title} `, ...form.clues.map((c) => c.split('').join(' '))];
      const found = headingsIn(cells);
      expect(found, form.id).toContain(form.title);
      for (const clue of form.clues) expect(found, `${form.id}: ${clue}`).toContain(clue);
      // The sheet's title also contains one of the form's title variants.
      expect(
        form.titles.some((t) => labelKey(form.title).includes(labelKey(t))),
        form.id,
      ).toBe(true);
    }
  });

  it('answers in vocabulary order and at most 100 entries', () => {
    expect(headingsIn(['生年月日', '会社名', 'ありえない見出し'])).toEqual(['会社名', '生年月日']);
    expect(headingsIn(HEADING_VOCABULARY)).toEqual(HEADING_VOCABULARY.slice(0, 100));
    expect(headingsIn([])).toEqual([]);
    expect(headingsIn(['', null])).toEqual([]);
  });
});
