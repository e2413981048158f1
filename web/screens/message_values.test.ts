// Every message that carries a value a user typed or a file brought keeps that
// value exactly, wherever the message is shown: a toast item, a question, a banner.
import { describe, expect, it } from 'vitest';
import { describeError } from '../core/errors';
import { TERMINOLOGY_REPLACEMENTS, type UiText } from '../core/terminology';
import { makeToastItem } from '../core/toast_items';
import { companyDeleteMessage } from '../data/company_delete_message';
import { readCsvDate } from '../data/csv/csv_values';
import { returnNameMismatch } from '../exchange/package';
import { arrivalListFailed, importFailedToast } from '../exchange/handoff_texts';
import { reissueQuestion } from '../received/request_tab_model';
import { copiesLoadFailed, copyRemoveFailed } from './exchange/handoff_copy_labels';
import { recordAgainQuestion, recordedAgainToast } from './project/company_record_texts';
import { deleteMessage } from './project/custom_docs_view';
import { backToPendingMessage, removeRecordMessage } from './project/request_items_view';
import { importResultMessage } from './data_tools/data_tools_texts';

/** A value holding every old term of the table, and names a site office really has. */
const VALUES = [TERMINOLOGY_REPLACEMENTS.map(([from]) => from).join('／'), '東都工事管理株式会社', '生成建設工業株式会社', '市民病院工事管理棟改修工事'];

const BUILDERS: [string, (v: string) => UiText][] = [
  ['company delete question', (v) => companyDeleteMessage(v)],
  ['record-again question', (v) => recordAgainQuestion(v, 3)],
  ['record-again toast', (v) => recordedAgainToast(v)],
  ['custom document delete question', (v) => deleteMessage(v)],
  ['back-to-pending question', (v) => backToPendingMessage({ target: v, title: v })],
  ['remove-record question', (v) => removeRecordMessage(v, true)],
  ['re-issue question', (v) => reissueQuestion([v])],
  ['returned name mismatch', (v) => returnNameMismatch(v, '別会社') ?? ('' as UiText)],
  ['hand-off list failure', (v) => arrivalListFailed(v)],
  ['hand-off import failure', (v) => importFailedToast(v)],
  ['copies load failure', (v) => copiesLoadFailed(v)],
  ['copy remove failure', (v) => copyRemoveFailed(v)],
  ['error text', (v) => describeError(new Error(v))],
  ['csv date note', (v) => readCsvDate(v, 3, '生年月日', true).note ?? ('' as UiText)],
  [
    'csv import banner',
    (v) => {
      const shown = importResultMessage('会社', { success: 1, skipped: 0, errors: [], notes: [readCsvDate(v, 2, '許可期限', true).note!] });
      return shown.details[0];
    },
  ],
];

describe('values reach the screen as stored', () => {
  it.each(BUILDERS.flatMap(([name, build]) => VALUES.map((v) => [name, v, build] as const)))('%s keeps 「%s」', (_name, value, build) => {
    const shown = makeToastItem(build(value)).message;
    expect(shown).toContain(value);
  });

  it('the wording around the value is still folded', () => {
    expect(companyDeleteMessage('生成建設')).toContain('現場への登録情報も全て削除されます');
    expect(readCsvDate('生成', 2, '許可期限', true).note).toContain('「生成」');
  });
});
