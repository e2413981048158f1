import { describe, expect, it } from 'vitest';
import { DOC_TITLE_SYNONYMS, FILE_NAME_DOC_PATTERNS, docKeyFromFileName } from './doc_names';
import { REQUIRED_DOC_KEYS } from './required_docs';

describe('docKeyFromFileName', () => {
  it.each([
    // Order decides: the engineer row comes before the permit row.
    ['主任技術者_許可証.pdf', 'chief_engineer_proof'],
    ['監理技術者資格者証.jpg', 'chief_engineer_proof'],
    ['在籍証明書.pdf', 'chief_engineer_proof'],
    // The bare word followed by a dot, a slash or a digit is the permit.
    ['許可.pdf', 'license_copy'],
    ['scan/許可2.png', 'license_copy'],
    ['建設業許可通知書.pdf', 'license_copy'],
    // Voluntary insurance comes before the generic licence/qualification row.
    ['任意保険_運転免許.pdf', 'optional_insurance'],
    ['運転免許証.pdf', 'worker_qual_copies'],
    ['火気使用許可申請.pdf', 'fire_use'],
    ['火気使用願.xlsx', 'fire_use'],
    ['作業主任者選任届.xlsx', 'work_quals'],
    ['就業資格証書台帳.xlsx', 'work_quals'],
    ['健康保険_加入.pdf', 'social_insurance_proof'],
    ['雇用保険被保険者証.pdf', 'social_insurance_proof'],
    // "雇用" alone, after the insurance rows.
    ['雇用契約.pdf', 'chief_engineer_proof'],
    ['車検証.jpg', 'vehicles'],
    ['自賠責.pdf', 'vehicles'],
    ['賠償責任保険証券.pdf', 'optional_insurance'],
    ['作業員名簿.xlsx', 'worker_roster'],
    ['施工体制台帳.xlsx', 'ledger_company'],
    ['再下請負通知書.xlsx', 'resub_notice'],
    ['下請業者編成表.xlsx', 'resub_notice'],
    ['注文請書.pdf', 'subcontract_contract'],
    ['持込機械等使用届.xlsx', 'machinery'],
    ['年少者就労報告.pdf', 'age_report'],
    ['有機溶剤_持込.xlsx', 'chemicals'],
    ['ＳＤＳ.pdf', 'chemicals'],
    ['外国人建設現場入場届出書.pdf', 'foreign_entry'],
    ['新規入場者アンケート.pdf', 'entry_education'],
    // White space and underscores are removed before matching.
    ['作業員 名簿.xlsx', 'worker_roster'],
    ['施工_体制_台帳.xlsx', 'ledger_company'],
    ['写真.jpg', null],
    ['', null],
  ])('%s → %s', (name, key) => {
    expect(docKeyFromFileName(name)).toBe(key);
  });

  it('points only at requirement keys', () => {
    for (const row of FILE_NAME_DOC_PATTERNS) expect(REQUIRED_DOC_KEYS).toContain(row.key);
    expect(FILE_NAME_DOC_PATTERNS).toHaveLength(21);
  });
});

describe('DOC_TITLE_SYNONYMS', () => {
  it('names requirement keys or a prime’s own document, each title once', () => {
    const titles = Object.values(DOC_TITLE_SYNONYMS).flat();
    expect(new Set(titles).size).toBe(titles.length);
    for (const key of Object.keys(DOC_TITLE_SYNONYMS)) {
      expect([...REQUIRED_DOC_KEYS, 'custom']).toContain(key);
    }
    expect(DOC_TITLE_SYNONYMS.custom).toContain('建退共');
  });
});
