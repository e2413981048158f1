import { describe, expect, it } from 'vitest';
import { isCalendarDate, isPhoneNumber, isPostalCode, validateCompanyInput, validateProjectInput, validateWorkerInput } from './form_validation';

describe('format checks', () => {
  it.each([
    ['', true],
    ['03 1234 5678', true],
    ['0312345678', true],
    ['03-1234-5678', true],
    ['090-1234-5678', true],
    ['3-1234-5678', false],
    ['03-1234-56', false],
    ['０３-1234-5678', false],
  ])('isPhoneNumber(%j) = %s', (v, ok) => expect(isPhoneNumber(v)).toBe(ok));

  it.each([
    ['', true],
    ['123-4567', true],
    ['1234567', true],
    [' 123 4567 ', true],
    ['12-34567', false],
    ['123-456', false],
  ])('isPostalCode(%j) = %s', (v, ok) => expect(isPostalCode(v)).toBe(ok));

  it.each([
    ['', true],
    ['2024/2/29', true],
    ['2024-2-3', true],
    ['2024-02-03', true],
    ['2000-02-29', true],
    ['2023-02-29', false],
    ['1900-02-29', false],
    ['2024/2/30', false],
    ['2024-13-01', false],
    ['2024-02-03 ', false],
    ['R6-02-03', false],
  ])('isCalendarDate(%j) = %s', (v, ok) => expect(isCalendarDate(v)).toBe(ok));
});

describe('validateCompanyInput', () => {
  const good = { company_name: '山田建設', representative: '山田太郎' };

  it('a minimal company is valid with nothing to say', () => {
    expect(validateCompanyInput(good)).toEqual({ valid: true, errors: [], warnings: [], fields: {} });
  });

  it('names the missing required fields and lists warnings in field order', () => {
    const r = validateCompanyInput({
      company_name: ' ',
      representative: '',
      phone: '3-1234-5678',
      fax: 'x',
      postal_code: '12-3',
      license_expiry: '2024-02-30',
      ccus_jigyousha_id: '１２３４５６７８９０１２３',
    });
    expect(r.valid).toBe(false);
    expect(r.errors).toEqual(['会社名は必須です', '代表者名は必須です']);
    expect(r.warnings).toEqual([
      '電話番号の形式が不正です（例: 03-1234-5678）',
      'FAX番号の形式が不正です',
      '郵便番号の形式が不正です（例: 123-4567）',
      '許可期限の日付形式が不正です（YYYY-MM-DD）',
      'CCUS事業者IDは14桁の数字です（入力: 13桁）',
    ]);
  });

  it.each(['12345678901234', '1234-5678-9012-34', '１２３４５６７８９０１２３４'])('accepts the CCUS id %s', (id) => {
    expect(validateCompanyInput({ ...good, ccus_jigyousha_id: id }).warnings).toEqual([]);
  });
});

describe('validateWorkerInput', () => {
  const good = { last_name: '山田', first_name: '太郎', birth_date: '1980-04-01', company_id: 3 };

  it('a minimal worker is valid', () => {
    expect(validateWorkerInput(good)).toEqual({ valid: true, errors: [], warnings: [], fields: {} });
  });

  it.each<[string, Record<string, unknown>, string[], string[]]>([
    [
      'missing names, birth date and company',
      { last_name: '', first_name: ' ', birth_date: '', company_id: null },
      ['姓は必須です', '名は必須です', '生年月日は必須です', '所属会社は必須です'],
      [],
    ],
    ['unreadable birth date', { birth_date: '1980-02-30' }, ['生年月日の形式が不正です（YYYY-MM-DD）'], []],
    [
      'phones and postal code',
      { phone: '1', emergency_phone: '2', postal_code: '3' },
      [],
      ['電話番号の形式が不正です', '緊急連絡先電話番号の形式が不正です', '郵便番号の形式が不正です'],
    ],
    [
      'health check and retirement dates',
      { health_check_date: '2024-2-30', retired_at: ' 2026-13-01 ' },
      [],
      ['健康診断日の形式が不正です', '退職日の形式が不正です（退職として扱います）'],
    ],
    ['a padded retirement date is fine', { retired_at: ' 2026-03-31 ' }, [], []],
    ['blood type', { blood_type: 'C' }, [], ['血液型はA/B/O/ABのいずれかを入力してください']],
    ['blood type in lower case', { blood_type: 'ab' }, [], []],
    [
      'CCUS id and card expiry',
      { ccus_id: '123', ccus_expiry: '2030/02/30' },
      [],
      ['CCUS技能者IDは14桁の数字です（入力: 3桁）', 'CCUSカード有効期限の形式が不正です（YYYY-MM-DD）'],
    ],
  ])('%s', (_name, change, errors, warnings) => {
    const r = validateWorkerInput({ ...good, ...(change as Record<string, string>) });
    expect(r.errors).toEqual(errors);
    expect(r.warnings).toEqual(warnings);
    expect(r.valid).toBe(errors.length === 0);
  });
});

describe('validateProjectInput', () => {
  it.each<[string, Record<string, string | number>, string[], string[]]>([
    ['the same calendar day written two ways', { project_name: 'A', start_date: '2024-01-05', end_date: '2024/1/5' }, [], []],
    ['start after end', { project_name: 'A', start_date: '2024-01-06', end_date: '2024/1/5' }, ['着工日が竣工日より後になっています'], []],
    [
      'start after end in an earlier month of a later year',
      { project_name: 'A', start_date: '2025-01-01', end_date: '2024-12-31' },
      ['着工日が竣工日より後になっています'],
      [],
    ],
    [
      'unreadable dates are not compared',
      { project_name: 'A', start_date: '2024-13-01', end_date: '2024-01-01' },
      [],
      ['着工日の形式が不正です（YYYY-MM-DD）'],
    ],
    ['missing name, bad end date', { project_name: '', end_date: 'x' }, ['工事名は必須です'], ['竣工日の形式が不正です（YYYY-MM-DD）']],
    ['negative amount', { project_name: 'A', contract_amount: -1 }, [], ['契約金額が負の値です']],
    ['zero amount', { project_name: 'A', contract_amount: '0' }, [], []],
    ['short CCUS site id', { project_name: 'A', ccus_site_id: '1234567890123' }, [], ['CCUS現場IDは14桁の数字です（入力: 13桁）']],
  ])('%s', (_name, values, errors, warnings) => {
    const r = validateProjectInput(values);
    expect(r.errors).toEqual(errors);
    expect(r.warnings).toEqual(warnings);
  });
});

describe('field keys of the messages', () => {
  it.each([
    [
      'company',
      validateCompanyInput({ company_name: '', representative: 'x', phone: '3-1', license_expiry: '2024-02-30', ccus_jigyousha_id: '1' }),
      ['company_name', 'phone', 'license_expiry', 'ccus_jigyousha_id'],
    ],
    [
      'worker',
      validateWorkerInput({ last_name: '', first_name: 'x', birth_date: '', company_id: null, blood_type: 'Z', ccus_id: '1' }),
      ['last_name', 'birth_date', 'company_id', 'blood_type', 'ccus_id'],
    ],
    [
      'project',
      validateProjectInput({ project_name: '', start_date: '2026-05-01', end_date: '2026-04-01', contract_amount: '-1' }),
      ['project_name', 'start_date', 'contract_amount'],
    ],
  ])('%s: every message names its field, the first message per field wins', (_kind, r, keys) => {
    expect(Object.keys(r.fields).sort()).toEqual([...keys].sort());
    for (const message of Object.values(r.fields)) expect([...r.errors, ...r.warnings]).toContain(message);
  });
});
