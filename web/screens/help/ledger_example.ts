// The worked example of the ledger threshold, built from the amounts in force
// so that it follows a law-data update.
import { amountOf, type LawAmountsState } from '../../rules/law_amounts';
import { formatAmountShort } from '../../rules/law_format';

interface LedgerExampleRow {
  company: string;
  amount: string;
  counted: boolean;
}

export interface LedgerExample {
  rows: LedgerExampleRow[];
  total: string;
  threshold: string;
  building: string;
  required: boolean;
}

/** Two first-tier contracts of 60 % and 50 % of the general threshold, one second-tier contract of 16 %. */
export function ledgerExample(law: LawAmountsState): LedgerExample {
  const { general, building } = amountOf(law, 'ledger_total');
  const a = Math.round(general * 0.6);
  const b = Math.round(general * 0.5);
  const c = Math.round(general * 0.16);
  return {
    rows: [
      { company: 'A社（1次）', amount: formatAmountShort(a), counted: true },
      { company: 'B社（1次）', amount: formatAmountShort(b), counted: true },
      { company: 'C社（2次・A社の下請）', amount: formatAmountShort(c), counted: false },
    ],
    total: formatAmountShort(a + b),
    threshold: formatAmountShort(general),
    building: formatAmountShort(building),
    required: a + b >= general,
  };
}
