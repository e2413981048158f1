// Test-only: the rounds record of a return whose one workbook (written by
// scripts/fixtures/chief_engineers.py) holds a ledger and a re-subcontract
// notice naming different chief engineers, stored as an import leaves it.
import type { ReturnRounds } from '../foreign_rounds';

/** The chief engineer the notice names; the ledger names the one the script is given. */
export const NOTICE_CHIEF = '見本 次郎';
export const LEDGER_CHIEF = '見本 三郎';
export const CHIEF_ENGINEERS_SCRIPT = 'scripts/fixtures/chief_engineers.py';

function recorded(sheet: string, form: string) {
  return { sheet, form, title: sheet, status: 'received', records: [], cells: [], context: {}, contextCells: [], warnings: [] };
}

export function chiefEngineerRounds(storedPath: string, companyId: number, companyName: string): ReturnRounds {
  return {
    rounds: [
      {
        number: 1,
        receivedAt: '2026-12-05T00:00:00Z',
        state: 'complete',
        entries: [
          {
            id: 'forms',
            type: 'excel',
            filename: 'forms.xlsx',
            storedPath,
            companyId,
            companyName,
            outcome: 'imported',
            sheets: [recorded('施工体制台帳', 'ledger'), recorded('再下請負通知書', 'subcontract')],
          },
        ],
      },
    ],
  } as unknown as ReturnRounds;
}
