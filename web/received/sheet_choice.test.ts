import { describe, expect, it } from 'vitest';
import type { AnalysedSheet, SheetChoice } from '../exchange/external_types';
import type { ReceivedEntry } from './pick_received';
import { applySheetChoice, COMPANY_PARTS_GONE, SHEET_GONE, withSheetChoice, type SheetChoiceIo } from './sheet_choice';

function sheet(name: string, shape: string, form = 'unknown', extra: Partial<AnalysedSheet> = {}): AnalysedSheet {
  return {
    choiceShape: shape,
    form,
    title: name,
    sheet: name,
    score: 0,
    records: [],
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: form === 'unknown' ? 'unresolved' : 'received',
    readDiagnostics: {},
    ...extra,
  };
}

function entry(id: string, path: string, s: AnalysedSheet, companyName = ''): ReceivedEntry {
  return {
    id,
    path,
    filename: path.slice(1),
    type: 'excel',
    sheets: [s],
    companyName,
    tier: '',
    parentName: '',
    docKey: '',
    itemKey: '',
    enabled: false,
    warnings: [],
  };
}

/** Reads every workbook as the given sheets, with the chosen form applied by shape. */
function fakeIo(workbooks: Record<string, AnalysedSheet[]>, split?: (s: AnalysedSheet) => AnalysedSheet[]): SheetChoiceIo & { reads: string[] } {
  const reads: string[] = [];
  return {
    reads,
    readFile: (path) => {
      reads.push(path);
      return Promise.resolve(new TextEncoder().encode(path));
    },
    analyze: (bytes, _name, _bases, choices: readonly SheetChoice[]) => {
      const path = new TextDecoder().decode(bytes);
      return Promise.resolve({
        sheets: (workbooks[path] ?? []).map((s) => {
          const c = choices.find((x) => x.shape === s.choiceShape);
          if (!c) return s;
          return c.form === 'reference'
            ? { ...s, form: 'reference', status: 'reference', chosenForm: 'reference' }
            : { ...s, form: c.form, status: 'received', chosenForm: c.form };
        }),
      });
    },
    split: split ?? ((s) => [s]),
  };
}

describe('applySheetChoice', () => {
  it('treats every sheet of the shape as reference, in every file, reading each file once', async () => {
    const a = sheet('記入例', 'S1');
    const b = sheet('説明', 'S1');
    const other = sheet('名簿', 'S2', 'roster');
    const io = fakeIo({ '/a.xlsx': [a, other], '/b.xlsx': [b] });
    const entries = [entry('1', '/a.xlsx', a), entry('2', '/a.xlsx', other, '山田建設'), entry('3', '/b.xlsx', b)];
    const next = await applySheetChoice(entries, [], [{ shape: 'S1', form: 'reference' }], 'S1', io);
    expect(next.map((e) => [e.id, e.sheets[0].status, e.enabled])).toEqual([
      ['1', 'reference', false],
      ['2', 'received', false],
      ['3', 'reference', false],
    ]);
    expect(next[1]).toBe(entries[1]);
    expect(io.reads).toEqual(['/a.xlsx', '/b.xlsx']);
  });

  it('reads the sheet as the chosen form, enabled, with the form requirement key', async () => {
    const a = sheet('名簿', 'S1');
    const next = await applySheetChoice([entry('1', '/a.xlsx', a)], [], [{ shape: 'S1', form: 'roster' }], 'S1', fakeIo({ '/a.xlsx': [a] }));
    expect([next[0].sheets[0].form, next[0].enabled, next[0].docKey]).toEqual(['roster', true, 'worker_roster']);
  });

  it('refuses when the sheet is gone from the workbook', async () => {
    const a = sheet('名簿', 'S1');
    await expect(applySheetChoice([entry('1', '/a.xlsx', a)], [], [{ shape: 'S1', form: 'roster' }], 'S1', fakeIo({ '/a.xlsx': [] }))).rejects.toThrow(
      SHEET_GONE,
    );
  });

  it('keeps only its own company part for an entry that shares its sheet, and refuses when none is left', async () => {
    const a = sheet('体制', 'S1');
    const part = (name: string) => ({ ...a, context: { company_name: name } });
    const io = fakeIo({ '/a.xlsx': [a] }, () => [part('山田建設'), part('鈴木工業')]);
    const shared = [entry('1', '/a.xlsx', a, '山田建設'), entry('2', '/a.xlsx', a, '鈴木工業')];
    const next = await applySheetChoice(shared, [], [{ shape: 'S1', form: 'subcontract' }], 'S1', io);
    expect(next.map((e) => e.companyName)).toEqual(['山田建設', '鈴木工業']);
    const gone = [entry('1', '/a.xlsx', a, '田中設備'), entry('2', '/a.xlsx', a, '鈴木工業')];
    await expect(applySheetChoice(gone, [], [{ shape: 'S1', form: 'subcontract' }], 'S1', io)).rejects.toThrow(COMPANY_PARTS_GONE);
  });

  it('gives each company part of an unshared sheet its own entry', async () => {
    const a = sheet('体制', 'S1');
    const io = fakeIo({ '/a.xlsx': [a] }, (s): AnalysedSheet[] => [
      { ...s, context: { company_name: '山田建設', tier: '1次' } },
      { ...s, context: { company_name: '鈴木工業', tier: '2次', parent_company_name: '山田建設' } },
    ]);
    const next = await applySheetChoice([entry('7', '/a.xlsx', a)], [], [{ shape: 'S1', form: 'subcontract' }], 'S1', io);
    expect(next.map((e) => [e.id, e.companyName, e.tier, e.parentName])).toEqual([
      ['7', '山田建設', '1次', ''],
      ['7-2', '鈴木工業', '2次', '山田建設'],
    ]);
  });
});

describe('withSheetChoice', () => {
  it('replaces the choice of the same shape and removes it for automatic', () => {
    const stored = [
      { shape: 'S1', form: 'roster' },
      { shape: 'S2', form: 'machine' },
    ];
    expect(withSheetChoice(stored, { shape: 'S1', form: 'reference' })).toEqual([
      { shape: 'S2', form: 'machine' },
      { shape: 'S1', form: 'reference' },
    ]);
    expect(withSheetChoice(stored, { shape: 'S2', form: '' })).toEqual([{ shape: 'S1', form: 'roster' }]);
  });
});
