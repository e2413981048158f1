import ExcelJS from 'exceljs';
import { describe, expect, test } from 'vitest';
import { bytesToBase64 } from './form_cells';
import { applyConfirmedBasis, confirmedBasis } from './form_basis_save';
import type { FormBasis } from './form_types';
import type { ExternalFormTemplates } from './write_state';

function basis(id: string, sheet: string, form: string, shape: string, patch: Partial<FormBasis> = {}): FormBasis {
  return { id, form, sheet, source: 's', version: '', shape, fields: [], checkedBy: '', checkedAt: '', ...patch };
}

describe('applyConfirmedBasis', () => {
  const state: ExternalFormTemplates = {
    completed: [1],
    templates: [
      { name: 'A社.xlsx', data: 'x', forms: [], warnings: [], bases: [basis('a:1', '名簿', 'roster', 'S1'), basis('a:2', '車両', 'vehicle', 'S1')] },
      { name: 'B社.xlsx', data: 'y', forms: [], warnings: [], bases: [basis('b:1', '作業員名簿', 'roster', 'S1'), basis('b:2', '名簿(2)', 'roster', 'S2')] },
    ],
  };
  const confirmed = basis('a:1', '名簿', 'roster', 'S1', { version: '2024年版', checkedBy: '山田', checkedAt: '2026-06-01' });

  test('the same id and the same form and shape elsewhere take the contents; their ids and sheets stay; another shape or form does not', () => {
    const next = applyConfirmedBasis(state, confirmed)!;
    const view = next.templates.flatMap((t) => t.bases.map((b) => [b.id, b.sheet, b.version]));
    expect(view).toEqual([
      ['a:1', '名簿', '2024年版'],
      ['a:2', '車両', ''],
      ['b:1', '作業員名簿', '2024年版'],
      ['b:2', '名簿(2)', ''],
    ]);
    expect(next.completed).toEqual([1]);
  });

  test('a basis no template holds any more answers null', () => {
    expect(applyConfirmedBasis(state, { ...confirmed, id: 'gone' })).toBeNull();
  });
});

describe('confirmedBasis', () => {
  async function template(): Promise<string> {
    const wb = new ExcelJS.Workbook();
    const ws = wb.addWorksheet('名簿');
    ws.getCell('A1').value = '氏名';
    ws.getCell('B1').value = '';
    ws.getCell('C1').value = { formula: '1+1', result: 2 };
    ws.getCell('A3').value = 'end';
    return bytesToBase64(new Uint8Array(await wb.xlsx.writeBuffer()));
  }
  const field = (address: string) => ({
    address,
    key: 'name',
    label: '氏名',
    group: 0,
    section: '明細・区画1',
    owner: 'reporter' as const,
    requirement: 'optional' as const,
    reason: '',
  });
  const ready = basis('t:1', '名簿', 'roster', 'old', { version: '第3版', checkedBy: '山田', fields: [field('B1')] });

  test('a good basis gets today and the sheet shape without its own cells', async () => {
    const out = await confirmedBasis(await template(), ready, '2026-06-01');
    expect(out.checkedAt).toBe('2026-06-01');
    expect(JSON.parse(out.shape)).toMatchObject({ rows: 3, columns: 3 });
  });

  test('a missing sheet and the problems of the basis are refused', async () => {
    const data = await template();
    await expect(confirmedBasis(data, { ...ready, sheet: '別' }, '2026-06-01')).rejects.toThrow('原本のシートが見つかりません');
    const bad = { ...ready, checkedBy: '', fields: [field('C1'), field('ZZ99'), field('C1')] };
    await expect(confirmedBasis(data, bad, '2026-06-01')).rejects.toThrow(
      '原本の版・記入要領の参照箇所、確認者、確認日が必要です／C1：入力範囲・結合・計算式を確認してください／ZZ99：入力範囲・結合・計算式を確認してください／C1：セル位置が不正または重複しています',
    );
    const many = { ...bad, fields: ['C1', 'ZZ91', 'ZZ92', 'ZZ93', 'ZZ94', 'ZZ95'].map(field) };
    const message = await confirmedBasis(data, many, '2026-06-01').then(
      () => '',
      (e: Error) => e.message,
    );
    expect(message.split('／')).toHaveLength(5);
  });
});
