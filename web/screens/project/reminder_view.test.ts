import { describe, expect, test } from 'vitest';
import { addCalendarDays, checkNewDueDate, checkSentOn, defaultNewDueDate, historyRows, recordedMessage, reminderHeader } from './reminder_view';

test.each([
  ['2026-06-01', '2026-06-08'],
  ['2026-06-28', '2026-07-05'],
  ['2026-12-29', '2027-01-05'],
  ['2028-02-25', '2028-03-03'],
  ['2027-02-25', '2027-03-04'],
])('the default new due date of %s is %s', (today, due) => {
  expect(defaultNewDueDate(today)).toBe(due);
});

test.each([
  ['no current due date', '', '2026-06-17'],
  ['a passed one', '2026-06-01', '2026-06-17'],
  ['one sooner than a week', '2026-06-12', '2026-06-17'],
  // The first reminder gave until the 30th: the second must not take days away.
  ['one set later by the first reminder', '2026-06-30', '2026-06-30'],
  ['one written in the era form', '令和8年6月30日', '2026-06-30'],
  ['one that is no date', '未定', '2026-06-17'],
])('the default new due date against %s', (_name, current, expected) => {
  expect(defaultNewDueDate('2026-06-10', current)).toBe(expected);
});

test('calendar arithmetic backwards too', () => {
  expect(addCalendarDays('2026-03-01', -1)).toBe('2026-02-28');
});

describe('new due date', () => {
  const today = '2026-06-10';
  test.each([
    ['', { ok: true, date: '' }],
    ['2026-06-10', { ok: true, date: '2026-06-10' }],
    ['2026/6/17', { ok: true, date: '2026-06-17' }],
    [
      '2026-06-09',
      { ok: false, error: '新しい提出期限に過去の日付（2026-06-09）は入れられません。今日（2026-06-10）以降の日付にするか、空欄にしてください。' },
    ],
    ['2026-06-31', { ok: false, error: '新しい提出期限の日付が読めません。カレンダーから選んでください。' }],
    ['来週', { ok: false, error: '新しい提出期限の日付が読めません。カレンダーから選んでください。' }],
  ])('%j', (text, result) => {
    expect(checkNewDueDate(text, today)).toEqual(result);
  });
});

describe('sent-on date', () => {
  const today = '2026-06-10';
  test.each([
    ['2026-06-10', { ok: true, date: '2026-06-10' }],
    ['2026-05-01', { ok: true, date: '2026-05-01' }],
    ['', { ok: false, error: '催促した日を入れてください。' }],
    ['6月', { ok: false, error: '催促した日を入れてください。' }],
    ['2026-06-11', { ok: false, error: '催促した日に先の日付（2026-06-11）は入れられません。送った日（今日か、それより前）にしてください。' }],
  ])('%j', (text, result) => {
    expect(checkSentOn(text, today)).toEqual(result);
  });
});

test('header, history and the recorded message', () => {
  expect(reminderHeader([])).toBe('まだ催促していません');
  const stored = [
    { sent_on: '2026-06-01', method: 'メール', item_count: 3, new_due_date: '2026-06-08' },
    { sent_on: '2026-06-09', method: 'FAX', item_count: 1, new_due_date: '' },
  ];
  expect(reminderHeader(stored)).toBe('催促 2回（最後 2026-06-09・FAX）');
  expect(historyRows(stored)).toEqual([
    { no: '1', sentOn: '2026-06-01', method: 'メール', missing: '3件', newDue: '2026-06-08' },
    { no: '2', sentOn: '2026-06-09', method: 'FAX', missing: '1件', newDue: '—' },
  ]);
  expect(recordedMessage(2, '2026-06-09', '')).toBe('2回目の催促を記録しました（2026-06-09・期限 変更なし）');
  expect(recordedMessage(1, '2026-06-01', '2026-06-08')).toBe('1回目の催促を記録しました（2026-06-01・期限 2026-06-08）');
});
