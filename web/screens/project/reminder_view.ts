// The reminder dialog's texts and checks: the sending methods, the default
// dates, the refusals of the two dates, the history lines and the messages.
import { normalizeDate } from '../../data/dates';
import type { RequestReminderRecord } from '../../data/records';
import { ui, type UiText } from '../../core/terminology';

export const REMINDER_TITLE = '催促（不足分だけの再提出のお願い）';
export const REMINDER_METHODS = ['メール', '郵送', 'FAX', '手渡し', '電話'] as const;
export const DEFAULT_METHOD = REMINDER_METHODS[0];
export const PREPARE_LABEL = 'いまの不足で催促を準備する';
export const PREPARE_HINT = '不足を最新にしてから、再提出のお願い（PDF）と連絡文を作ります。送ったら「催促したことを記録」を押します。';
export const NOTHING_MISSING = '不足はありません。催促は不要です。';
export const REBUILT_WARNING = '新しい提出期限で中身を作り直しました。確かめてから、もう一度押してください。';
export const COPIED_TEXT = '連絡文をコピーしました。メールなどに貼り付けて送ってください。';
export const COPY_FAILED = 'コピーに失敗しました';
const DUE_UNREADABLE = '新しい提出期限の日付が読めません。カレンダーから選んでください。';
const SENT_ON_MISSING = '催促した日を入れてください。';

/** The date `days` calendar days after the ISO date (month and year ends included). */
export function addCalendarDays(iso: string, days: number): string {
  const [y, m, d] = iso.split('-').map(Number);
  const moment = new Date(Date.UTC(y, m - 1, d + days));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(moment.getUTCFullYear()).padStart(4, '0')}-${pad(moment.getUTCMonth() + 1)}-${pad(moment.getUTCDate())}`;
}

/**
 * The new due date offered: a week from today, or the request's current due
 * date when that is later, so that a second reminder never shortens the
 * deadline the first one gave.
 */
export function defaultNewDueDate(today: string, currentDue: string | null | undefined = ''): string {
  const week = addCalendarDays(today, 7);
  const current = normalizeDate((currentDue ?? '').trim());
  return current && current > week ? current : week;
}

export type DateCheck = { ok: true; date: string } | { ok: false; error: string };

/** The new due date: empty (the request keeps its own) or a date from today on. */
export function checkNewDueDate(text: string, today: string): DateCheck {
  const date = normalizeDate(text.trim());
  if (date === null) return { ok: false, error: DUE_UNREADABLE };
  if (date === '') return { ok: true, date: '' };
  if (date < today) {
    return { ok: false, error: `新しい提出期限に過去の日付（${date}）は入れられません。今日（${today}）以降の日付にするか、空欄にしてください。` };
  }
  return { ok: true, date };
}

/** The day the reminder went out: a date, today or earlier. */
export function checkSentOn(text: string, today: string): DateCheck {
  const date = normalizeDate(text.trim());
  if (date === null || date === '') return { ok: false, error: SENT_ON_MISSING };
  if (date > today) return { ok: false, error: `催促した日に先の日付（${date}）は入れられません。送った日（今日か、それより前）にしてください。` };
  return { ok: true, date };
}

export function reminderHeader(reminders: readonly Pick<RequestReminderRecord, 'sent_on' | 'method'>[]): string {
  const last = reminders[reminders.length - 1];
  return last ? `催促 ${reminders.length}回（最後 ${last.sent_on}・${last.method}）` : 'まだ催促していません';
}

export interface HistoryRow {
  no: string;
  sentOn: string;
  method: string;
  missing: string;
  newDue: string;
}

export function historyRows(reminders: readonly Pick<RequestReminderRecord, 'sent_on' | 'method' | 'item_count' | 'new_due_date'>[]): HistoryRow[] {
  return reminders.map((r, i) => ({
    no: String(i + 1),
    sentOn: r.sent_on,
    method: r.method,
    missing: `${Number(r.item_count) || 0}件`,
    newDue: (r.new_due_date ?? '').trim() === '' ? '—' : r.new_due_date,
  }));
}

export function preparedHeading(reminderNo: number, count: number): string {
  return `${reminderNo}回目の催促・不足 ${count}件`;
}

export function recordedMessage(reminderNo: number, sentOn: string, newDueDate: string): UiText {
  return newDueDate === ''
    ? ui`${reminderNo}回目の催促を記録しました（${sentOn}・期限 変更なし）`
    : ui`${reminderNo}回目の催促を記録しました（${sentOn}・期限 ${newDueDate}）`;
}

/** What of a request row makes a prepared reminder stale. */
export function requestStamp(row: { last_check_json?: string | null; due_date?: string | null; status?: string | null }): string {
  return JSON.stringify([row.last_check_json ?? '', row.due_date ?? '', row.status ?? '']);
}
