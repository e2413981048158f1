// The month grid of the deadline calendar: months step across year ends, the
// leading empty cells follow the weekday of the first day, and only alerts
// with a readable date take part.
import type { AlertRecord } from '../../rules/alerts';

export interface MonthRef {
  year: number;
  /** 1 to 12. */
  month: number;
}

export function monthOf(date: Date): MonthRef {
  return { year: date.getFullYear(), month: date.getMonth() + 1 };
}

export function stepMonth(shown: MonthRef, delta: number): MonthRef {
  const index = shown.year * 12 + (shown.month - 1) + delta;
  return { year: Math.floor(index / 12), month: (((index % 12) + 12) % 12) + 1 };
}

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

export function dayIso(shown: MonthRef, day: number): string {
  return `${shown.year}-${pad(shown.month)}-${pad(day)}`;
}

export interface MonthGrid {
  /** Empty cells before day 1 (0 = Sunday). */
  leading: number;
  days: number;
}

export function monthGrid(shown: MonthRef): MonthGrid {
  return {
    leading: new Date(shown.year, shown.month - 1, 1).getDay(),
    days: new Date(shown.year, shown.month, 0).getDate(),
  };
}

export function isDated(alert: Pick<AlertRecord, 'expiry_date' | 'date_invalid'>): boolean {
  return alert.expiry_date !== '' && !alert.date_invalid;
}

/** Dated alerts by their "YYYY-MM-DD" day, in input order within a day. */
export function alertsByDay<T extends Pick<AlertRecord, 'expiry_date' | 'date_invalid'>>(alerts: readonly T[]): Map<string, T[]> {
  const byDay = new Map<string, T[]>();
  for (const alert of alerts) {
    if (!isDated(alert)) continue;
    const list = byDay.get(alert.expiry_date);
    if (list) list.push(alert);
    else byDay.set(alert.expiry_date, [alert]);
  }
  return byDay;
}

/** The dated alerts of the shown month, earliest first (stable within a day). */
export function alertsOfMonth<T extends Pick<AlertRecord, 'expiry_date' | 'date_invalid'>>(alerts: readonly T[], shown: MonthRef): T[] {
  const prefix = `${shown.year}-${pad(shown.month)}-`;
  return alerts
    .filter((a) => isDated(a) && a.expiry_date.startsWith(prefix))
    .map((alert, index) => ({ alert, index }))
    .sort((a, b) => (a.alert.expiry_date < b.alert.expiry_date ? -1 : a.alert.expiry_date > b.alert.expiry_date ? 1 : a.index - b.index))
    .map(({ alert }) => alert);
}
