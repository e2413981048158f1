import { describe, expect, it } from 'vitest';
import type { FormField } from './form_types';
import type { AnalysedRecord, AnalysedSheet } from './external_types';
import { sheetChecks, splitRecordsByCompany } from './sheet_companies';

function cell(key: string, address: string, value: string, over: Partial<FormField> = {}): FormField {
  return { sheet: '台帳', key, label: key, address, value, required: false, ...over };
}

function company(name: string, tier: string, parent: string, row: number): AnalysedRecord {
  const cells = [cell('company_name', `B${row}`, name), cell('tier', `B${row + 1}`, tier), cell('parent_company_name', `B${row + 2}`, parent)];
  return { kind: 'company', values: { company_name: name, tier, parent_company_name: parent }, cells };
}

function sheet(records: AnalysedRecord[], contextCells: FormField[]): AnalysedSheet {
  return {
    choiceShape: '',
    form: 'ledger',
    title: '施工体制台帳',
    sheet: '台帳',
    score: 20,
    records,
    cells: [...contextCells, ...records.flatMap((r) => r.cells)],
    context: Object.fromEntries(contextCells.map((c) => [c.key, c.value])),
    contextCells,
    warnings: [],
    status: 'received',
    readDiagnostics: {},
  };
}

describe('splitting a ledger by company', () => {
  const ctx = [cell('project_name', 'B1', '○○ビル'), cell('company_name', 'B2', '山田建設', { required: true })];
  const s = sheet([company('(株)山田建設', '1次', '元請建設', 3), company('田中工業', '2次', '山田建設', 6)], ctx);

  it('leaves out the context company cell a record names, and cells records stand on', () => {
    expect(sheetChecks(s).map((c) => c.address)).toEqual(['B1']);
  });

  it('gives each company its records and context, the sheet checks to the main company', () => {
    const parts = splitRecordsByCompany(s);
    expect(parts.map((p) => [p.context.company_name, p.context.tier, p.context.parent_company_name, p.records.length])).toEqual([
      ['(株)山田建設', '1次', '元請建設', 1],
      ['田中工業', '2次', '山田建設', 1],
    ]);
    expect(parts[0].cells.map((c) => c.address)).toContain('B1');
    expect(parts[1].cells.map((c) => c.address)).not.toContain('B1');
  });

  it('returns a sheet without company records alone', () => {
    const alone = sheet([], ctx);
    expect(splitRecordsByCompany(alone)).toEqual([alone]);
  });
});
