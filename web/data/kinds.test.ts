import { describe, expect, test } from 'vitest';
import { BRING_IN_QUESTIONS } from './bring_in_questions';
import { CERTIFIED_MACHINE_KINDS, MACHINE_KINDS, isCertifiedMachineKind } from './machine_kinds';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS, SITE_RECORD_TABLES } from './site_record_kinds';
import {
  emptySiteRecord,
  emptySiteRecords,
  expiryFields,
  fieldKeys,
  isSiteRecordComplete,
  isUnlimitedCoverage,
  siteRecordKindDef,
  siteRecordToForm,
} from './site_records';

describe('site-record kinds', () => {
  test('each kind names its own table, its name, summary and period fields among its fields', () => {
    expect(SITE_RECORD_TABLES).toEqual(['project_vehicles', 'project_chemicals', 'project_fire_permits']);
    for (const kind of SITE_RECORD_KIND_KEYS) {
      const def = SITE_RECORD_KINDS[kind];
      const keys = fieldKeys(kind);
      expect(def.kind).toBe(kind);
      expect(new Set(keys).size).toBe(keys.length);
      for (const k of [def.nameKey, def.periodKey, ...def.summaryKeys]) expect(keys).toContain(k);
      // The field that names a record is the one required field.
      expect(def.fields.filter((f) => f.required).map((f) => f.key)).toEqual([def.nameKey]);
      for (const f of def.fields) expect(f.key).toMatch(/^[a-z_]+$/);
    }
    expect(fieldKeys('vehicles')).toHaveLength(20);
    expect(fieldKeys('chemicals')).toHaveLength(12);
    expect(fieldKeys('fire_permits')).toHaveLength(10);
  });

  test('the bring-in questions ask for fields the kinds have', () => {
    expect(BRING_IN_QUESTIONS.map((q) => [q.kind, q.docKey, q.answerKey])).toEqual([
      ['vehicles', 'vehicles', 'vehicles_planned'],
      ['chemicals', 'chemicals', 'chemicals_planned'],
      ['fire_permits', 'fire_use', 'fire_planned'],
    ]);
    for (const q of BRING_IN_QUESTIONS) {
      for (const f of q.requiredFields) expect(fieldKeys(q.kind)).toContain(f.key);
    }
  });

  test('an unknown kind is refused with its name', () => {
    expect(() => siteRecordKindDef('trucks')).toThrow('不明な届出の種類: trucks');
    expect(() => siteRecordKindDef('toString')).toThrow('不明な届出の種類: toString');
  });

  test('form values: empty, from a row, completeness', () => {
    const empty = emptySiteRecord('fire_permits');
    expect(Object.keys(empty)).toEqual(['company_id', ...fieldKeys('fire_permits')]);
    expect(Object.values(empty).every((v) => v === '')).toBe(true);

    const form = siteRecordToForm('vehicles', { id: 3, company_id: 7, vehicle_name: 'バン', plate_number: null, route: undefined });
    expect(form.company_id).toBe('7');
    expect(form.vehicle_name).toBe('バン');
    expect(form.plate_number).toBe('');
    expect(form.route).toBe('');
    expect('id' in form).toBe(false);

    expect(isSiteRecordComplete('vehicles', { vehicle_name: ' 　 ' })).toBe(false);
    expect(isSiteRecordComplete('vehicles', { vehicle_name: 'バン' })).toBe(true);
    expect(isSiteRecordComplete('chemicals', {})).toBe(false);
    expect(emptySiteRecords()).toEqual({ vehicles: [], chemicals: [], fire_permits: [] });
  });

  test('expiry fields are the vehicle dates with their report names', () => {
    expect(expiryFields('vehicles').map((f) => [f.key, f.expiryLabel])).toEqual([
      ['license_expiry', '運転免許'],
      ['inspection_expiry', '車検'],
      ['cmp_insurance_expiry', '自賠責保険'],
      ['vol_insurance_expiry', '任意保険'],
    ]);
    expect(expiryFields('chemicals')).toEqual([]);
  });
});

test.each([
  ['移動式クレーン', true],
  [' 高所作業車 ', true],
  ['一般（電動工具・電気溶接機等）', false],
  ['', false],
  [null, false],
])('isCertifiedMachineKind(%s) → %s', (text, expected) => {
  expect(isCertifiedMachineKind(text)).toBe(expected);
  expect(CERTIFIED_MACHINE_KINDS).toHaveLength(MACHINE_KINDS.length - 1);
});

test.each([
  ['無制限', true],
  ['対人 無制限', true],
  ['Unlimited', true],
  ['UNLIMITED cover', true],
  ['1億円', false],
  ['', false],
  [null, false],
])('isUnlimitedCoverage(%s) → %s', (text, expected) => {
  expect(isUnlimitedCoverage(text)).toBe(expected);
});
