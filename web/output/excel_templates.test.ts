import { describe, expect, it } from 'vitest';
import { decodeTemplateData, mergeReport, templateBaseName } from './excel_templates';

describe('template helpers', () => {
  it.each<[string, string]>([
    ['/home/u/様式A.xlsx', '様式A'],
    ['C:\\様式\\名簿.XLSX', '名簿'],
    ['old.xls', 'old'],
    ['noext', 'noext'],
    ['a.xlsx.xlsx', 'a.xlsx'],
  ])('base name of %s', (path, name) => {
    expect(templateBaseName(path)).toBe(name);
  });

  it.each<[unknown, number | null]>([
    ['UEsDBA==', 4],
    ['UEsD BA==\n', 4],
    ['', null],
    [null, null],
    ['UEsDBA=', null],
    ['UEs*BA==', null],
    ['UEsDBA==UEsD', null],
  ])('decodes %j strictly', (data, length) => {
    const bytes = decodeTemplateData(data as string);
    expect(bytes === null ? null : bytes.length).toBe(length);
  });

  it('reports unknown keys: up to three, "…" only beyond three, as a warning', () => {
    expect(mergeReport(5, [])).toEqual({ message: 'Excel差込完了: 5件差込', kind: 'success' });
    expect(mergeReport(2, ['a', 'b', 'c']).message).toBe('Excel差込完了: 2件差込・未対応 3件（a, b, c）');
    expect(mergeReport(2, ['a', 'b', 'c', 'd'])).toEqual({ message: 'Excel差込完了: 2件差込・未対応 4件（a, b, c…）', kind: 'warning' });
  });
});
