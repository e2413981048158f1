// Expiry alerts: every date by which something must be renewed or returned,
// read from the database (nothing is written), each with a traffic-light
// level, the days left and what to do.
import { getDb } from '../data/connection';
import { addOneYear, isRealDate, normalizeDate, oneYearAfter, parseLocalDate, todayIso } from '../data/dates';
import { isCertifiedMachineKind } from '../data/machine_kinds';
import { primeRequestId } from '../data/db_projects';
import { notRetiredSql } from '../data/retirement';
import { expiryFields } from '../data/site_records';
import { SITE_RECORD_KINDS } from '../data/site_record_kinds';
import type { SqlHandle } from '../host/sql';
import {
  ALERT_TARGET_TYPES,
  COPY_ACTIONS,
  GREEN_ACTION,
  RED_ACTIONS,
  REQUEST_ACTIONS,
  YELLOW_ACTIONS,
  type AlertTargetType,
  type StandardAlertType,
} from './alert_types';
import { currentOwnProfile, profileExpiryItems as itemsOfProfile } from '../profile/own_profile';
import { primeAttachmentItems, subjectChange } from './request_items';
import { compactText } from './worker_rules';

export * from './alert_types';

export type AlertLevel = 'red' | 'yellow' | 'green';

export interface AlertRecord {
  id: string;
  target_type: AlertTargetType;
  target_name: string;
  related_name: string;
  expiry_date: string;
  alert_level: AlertLevel;
  days_remaining: number;
  action_required: string;
  date_invalid: boolean;
}

const DAY_MS = 86_400_000;

function midnight(d: Date): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

function iso(d: Date): string {
  return todayIso(d);
}

function text(v: unknown): string {
  return v === null || v === undefined ? '' : String(v);
}

function trimmed(v: unknown): string {
  return text(v).trim();
}

/** "日付を確認", "本日まで", "{n}日超過", or the prefix with the days left. */
export function daysLeftLabel(alert: Pick<AlertRecord, 'days_remaining' | 'date_invalid'>, prefix = '残り'): string {
  if (alert.date_invalid) return '日付を確認';
  if (alert.days_remaining === 0) return '本日まで';
  if (alert.days_remaining < 0) return `${-alert.days_remaining}日超過`;
  return `${prefix}${alert.days_remaining}日`;
}

export function effectiveAlertLevel(alert: Pick<AlertRecord, 'days_remaining' | 'alert_level'>): AlertLevel {
  return alert.days_remaining <= 0 ? 'red' : alert.alert_level;
}

const THRESHOLDS = new Map(ALERT_TARGET_TYPES.map((t) => [t.target_type, t] as const));

function levelFor(type: AlertTargetType, days: number): AlertLevel {
  const def = THRESHOLDS.get(type)!;
  if (days <= 0 || days <= def.red_threshold_days) return 'red';
  if (days <= def.yellow_threshold_days) return 'yellow';
  return 'green';
}

function standardAction(type: StandardAlertType, level: AlertLevel, days: number): string {
  if (level === 'green') return GREEN_ACTION;
  if (level === 'yellow') return YELLOW_ACTIONS[type];
  const red = RED_ACTIONS[type];
  return days < 0 ? red.overdue : days === 0 ? red.today : red.soon;
}

interface Identity {
  id: string;
  target_type: AlertTargetType;
  target_name: string;
  related_name: string;
}

type Dated = { kind: 'blank' } | { kind: 'invalid'; raw: string } | { kind: 'ok'; date: string; days: number };

interface Collector {
  today: Date;
  todayNumber: number;
  todayText: string;
  alerts: AlertRecord[];
}

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Days since 1970-01-01 of a calendar date; differences are whole days between local midnights. */
function dayNumber(year: number, month: number, day: number): number {
  return Math.round(Date.UTC(year, month - 1, day) / DAY_MS);
}

interface ReadDate {
  iso: string;
  day: number;
}

/** A date text as "YYYY-MM-DD" and its day number; plain ISO text skips the general reader (most stored dates are in that form). */
function readIso(t: string): ReadDate | null {
  const m = ISO_DATE.exec(t);
  if (m && isRealDate(Number(m[1]), Number(m[2]), Number(m[3]))) return { iso: t, day: dayNumber(Number(m[1]), Number(m[2]), Number(m[3])) };
  const d = parseLocalDate(t);
  return d ? { iso: iso(d), day: dayNumber(d.getFullYear(), d.getMonth() + 1, d.getDate()) } : null;
}

function readDate(c: Collector, raw: unknown): Dated {
  const t = trimmed(raw);
  if (t === '') return { kind: 'blank' };
  const d = readIso(t);
  if (!d) return { kind: 'invalid', raw: t };
  return { kind: 'ok', date: d.iso, days: d.day - c.todayNumber };
}

function invalidAlert(c: Collector, who: Identity, raw: string, where: string): void {
  c.alerts.push({
    ...who,
    expiry_date: raw,
    alert_level: 'red',
    days_remaining: 0,
    action_required: `「${raw}」を日付として読めません。${where}で日付を入れ直してください`,
    date_invalid: true,
  });
}

/** A standard alert for a date; blank gives none, unreadable gives an invalid-date alert. */
function standardAlert(c: Collector, who: Identity & { target_type: StandardAlertType }, raw: unknown, where: string): void {
  const d = readDate(c, raw);
  if (d.kind === 'blank') return;
  if (d.kind === 'invalid') return invalidAlert(c, who, d.raw, where);
  const level = levelFor(who.target_type, d.days);
  c.alerts.push({
    ...who,
    expiry_date: d.date,
    alert_level: level,
    days_remaining: d.days,
    action_required: standardAction(who.target_type, level, d.days),
    date_invalid: false,
  });
}

/** The work end as "YYYY-MM-DD", or null when it is not a date. */
function workEndOf(raw: unknown): string | null {
  return readIso(trimmed(raw))?.iso ?? null;
}

/** Received copies: due before the end of the work (given as from `workEndOf`) makes a green copy yellow. */
function copyAlert(c: Collector, who: Identity, raw: unknown, end: string | null, where: string): void {
  const d = readDate(c, raw);
  if (d.kind === 'blank') return;
  if (d.kind === 'invalid') return invalidAlert(c, { ...who, target_type: 'received_copy' }, d.raw, where);
  let level = levelFor('received_copy', d.days);
  const beforeEnd = !!end && d.date < end;
  if (level === 'green' && beforeEnd) level = 'yellow';
  let action: string;
  if (d.days < 0) action = COPY_ACTIONS.overdue;
  else if (level === 'red') action = COPY_ACTIONS.red;
  else if (beforeEnd) action = `工期の途中（終了 ${end}）で満了します。更新したら写しを出し直してもらってください`;
  else action = COPY_ACTIONS.green;
  c.alerts.push({
    ...who,
    target_type: 'received_copy',
    expiry_date: d.date,
    alert_level: level,
    days_remaining: d.days,
    action_required: action,
    date_invalid: false,
  });
}

type Row = Record<string, unknown>;

function personName(r: Row): string {
  return `${text(r.last_name)}${text(r.first_name)}`;
}

const LEVEL_ORDER: Record<AlertLevel, number> = { red: 0, yellow: 1, green: 2 };

/** An expiry item of the own company's shared profile. */
interface ProfileExpiryItem {
  kind: StandardAlertType;
  name: string;
  id: string;
  date: string;
  /** The same date is also kept in the own-company row of the companies table. */
  mirrored?: boolean;
}

export interface ProfileExpiryItems {
  profileName: string;
  items: ProfileExpiryItem[];
}

/** The expiry items of the loaded default profile of the shared company profile (none when none is loaded). */
export async function loadedProfileExpiryItems(): Promise<ProfileExpiryItems> {
  const profile = currentOwnProfile();
  if (!profile) return { profileName: '', items: [] };
  const basic = profile.basic;
  const name =
    typeof basic === 'object' && basic !== null && typeof (basic as Record<string, unknown>).name === 'string'
      ? String((basic as Record<string, unknown>).name)
      : '';
  return {
    profileName: name,
    items: itemsOfProfile(profile).map((i) => ({ kind: i.kind, name: i.name, id: i.id, date: i.expiresOn, mirrored: i.mirroredInOwnRow })),
  };
}

let profileExpiryItems: () => Promise<ProfileExpiryItems> = loadedProfileExpiryItems;

/** Replaces the source of the shared profile's expiry items (tests stand in for the shared folder). */
export function setProfileExpirySource(source: () => Promise<ProfileExpiryItems>): void {
  profileExpiryItems = source;
}

async function profileAlerts(c: Collector, db: SqlHandle): Promise<void> {
  const profile = await profileExpiryItems();
  if (profile.items.length === 0) return;
  const own = await db.select<Row>('SELECT company_name FROM companies WHERE is_own_company = 1 ORDER BY id LIMIT 1');
  const ownName = own.length > 0 ? trimmed(own[0].company_name) : '';
  const related = `${profile.profileName.trim() || ownName || '自社'}（自社情報・共通）`;
  for (const item of profile.items) {
    if (item.mirrored) {
      const d = readDate(c, item.date);
      const date = d.kind === 'ok' ? d.date : trimmed(item.date);
      if (c.alerts.some((a) => a.target_type === item.kind && a.related_name === ownName && a.expiry_date === date)) continue;
    }
    standardAlert(c, { id: item.id, target_type: item.kind, target_name: item.name, related_name: related }, item.date, '［設定とデータ］→［自社情報］');
  }
}

export interface CollectAlertsOptions {
  /** "YYYY-MM-DD" or a moment; today by default. */
  today?: string | Date;
}

function startOf(today: string | Date | undefined): Date {
  if (today instanceof Date) return midnight(today);
  if (typeof today === 'string') {
    const d = parseLocalDate(today);
    if (d) return d;
  }
  return midnight(new Date());
}

const ACTIVE_PROJECT = "p.status = 'active'";
const STILL_ASSIGNED = 'EXISTS (SELECT 1 FROM project_companies pc WHERE pc.project_id = s.project_id AND pc.company_id = s.company_id)';
const IS_REQUEST = "(s.record_kind = 'request' OR s.record_kind IS NULL)";

/** Every alert in one list: red, yellow, green, and within a level the fewest days first. */
export async function collectAlerts(options: CollectAlertsOptions = {}): Promise<AlertRecord[]> {
  const today = startOf(options.today);
  const todayText = iso(today);
  const c: Collector = { today, todayNumber: dayNumber(today.getFullYear(), today.getMonth() + 1, today.getDate()), todayText, alerts: [] };
  const db = await getDb();
  const notRetired = notRetiredSql('w', todayText);

  // 1. Qualifications.
  for (const r of await db.select<Row>(
    `SELECT q.id, q.qualification_name, q.expiry_date, w.last_name, w.first_name FROM qualifications q JOIN workers w ON w.id = q.worker_id ` +
      `WHERE ${notRetired} AND TRIM(COALESCE(q.expiry_date, '')) != '' ORDER BY q.expiry_date, q.id`,
  )) {
    standardAlert(
      c,
      { id: `qual-${String(r.id)}`, target_type: 'qualification', target_name: text(r.qualification_name), related_name: personName(r) },
      r.expiry_date,
      '作業員の資格（有効期限）',
    );
  }

  // 2. Health checks: due one year after the check, less one day.
  const workers = await db.select<Row>(
    `SELECT w.id, w.last_name, w.first_name, w.health_check_date, w.ccus_expiry FROM workers w WHERE ${notRetired} ORDER BY w.id`,
  );
  for (const r of workers) {
    const raw = trimmed(r.health_check_date);
    if (raw === '') continue;
    const who = { id: `health-${String(r.id)}`, target_type: 'health_check' as const, target_name: '健康診断', related_name: personName(r) };
    const after = oneYearAfter(raw);
    if (!after) {
      invalidAlert(c, { ...who, target_name: '健康診断（受診日）' }, raw, '作業員の編集（健康診断日）');
      continue;
    }
    after.setDate(after.getDate() - 1);
    standardAlert(c, who, iso(after), '作業員の編集（健康診断日）');
  }

  // 3. CCUS cards.
  for (const r of workers) {
    standardAlert(
      c,
      { id: `ccus-${String(r.id)}`, target_type: 'ccus_card', target_name: 'CCUS技能者カード', related_name: personName(r) },
      r.ccus_expiry,
      '作業員の編集（CCUSカード有効期限）',
    );
  }

  const companies = await db.select<Row>(
    'SELECT id, company_name, license_expiry, fiscal_month, extra_insurance_expiry, liability_insurance_expiry FROM companies ORDER BY id',
  );
  // 4. Construction permits.
  for (const r of companies) {
    standardAlert(
      c,
      { id: `license-${String(r.id)}`, target_type: 'license', target_name: '建設業許可', related_name: text(r.company_name) },
      r.license_expiry,
      '会社の画面（許可の有効期限）',
    );
  }
  // 5. Business-evaluation review: 120 days after the end of the fiscal year.
  for (const r of companies) {
    const month = trimmed(r.fiscal_month).normalize('NFKC');
    if (!/^\d{1,2}$/.test(month)) continue;
    const m = Number(month);
    if (m < 1 || m > 12) continue;
    let end = new Date(today.getFullYear(), m, 0);
    if (end.getTime() > today.getTime()) end = new Date(today.getFullYear() - 1, m, 0);
    const left = 120 - Math.round((today.getTime() - end.getTime()) / DAY_MS);
    if (left < 0) continue;
    const due = new Date(today.getFullYear(), today.getMonth(), today.getDate() + left);
    standardAlert(
      c,
      { id: `keizai-${String(r.id)}`, target_type: 'keizai_shinsa', target_name: '経営事項審査', related_name: text(r.company_name) },
      iso(due),
      '',
    );
  }
  // 6. Optional insurances.
  for (const [field, prefix, target, where] of [
    ['extra_insurance_expiry', 'extra-ins', '労災上乗せ保険', '会社の画面（上乗せ保険の満了日）'],
    ['liability_insurance_expiry', 'liability-ins', '請負業者賠償責任保険', '会社の画面（賠償責任保険の満了日）'],
  ] as const) {
    for (const r of companies) {
      standardAlert(c, { id: `${prefix}-${String(r.id)}`, target_type: 'insurance', target_name: target, related_name: text(r.company_name) }, r[field], where);
    }
  }

  // 7. Vehicles of active projects, one alert per vehicle, label and date.
  const vehicleFields = expiryFields('vehicles');
  const seenVehicles = new Set<string>();
  for (const r of await db.select<Row>(
    `SELECT v.*, p.project_name FROM ${SITE_RECORD_KINDS.vehicles.table} v JOIN projects p ON p.id = v.project_id WHERE ${ACTIVE_PROJECT} ORDER BY v.id`,
  )) {
    const name = [trimmed(r.vehicle_name), trimmed(r.plate_number)].filter((x) => x !== '').join(' ') || '（車名なし）';
    const identity =
      compactText(r.plate_number) !== '' ? `plate:${compactText(r.plate_number)}` : `name:${compactText(r.vehicle_name)}|${compactText(r.driver_name)}`;
    for (const f of vehicleFields) {
      const raw = trimmed(r[f.key]);
      if (raw === '') continue;
      const label = f.expiryLabel!;
      const key = `${identity}|${label}|${normalizeDate(raw) ?? raw}`;
      if (seenVehicles.has(key)) continue;
      seenVehicles.add(key);
      standardAlert(
        c,
        { id: `vehicle-${String(r.id)}-${label}`, target_type: 'vehicle', target_name: label, related_name: `${name}｜${text(r.project_name)}` },
        raw,
        '工事の［持ち込み］→［車両］',
      );
    }
  }

  // 8. Machines of a specific kind in active projects.
  const seenMachines = new Set<string>();
  for (const r of await db.select<Row>(
    `SELECT m.*, p.project_name FROM project_machines m JOIN projects p ON p.id = m.project_id WHERE ${ACTIVE_PROJECT} ORDER BY m.id`,
  )) {
    if (!isCertifiedMachineKind(text(r.machine_kind))) continue;
    const dates: [string, string][] = [];
    const inspected = trimmed(r.self_inspection_date);
    if (inspected !== '') dates.push(['年次の自主検査', addOneYear(inspected) || inspected]);
    if (trimmed(r.certificate_expiry) !== '') dates.push(['移動式クレーン検査証', trimmed(r.certificate_expiry)]);
    if (trimmed(r.insurance_expiry) !== '') dates.push(['任意保険（機械）', trimmed(r.insurance_expiry)]);
    const identity = [r.machine_name, r.specification, r.manufacturer, r.company_id].map(compactText).join('|');
    for (const [label, raw] of dates) {
      const key = `${identity}|${label}|${normalizeDate(raw) ?? raw}`;
      if (seenMachines.has(key)) continue;
      seenMachines.add(key);
      standardAlert(
        c,
        {
          id: `machine-${String(r.id)}-${label}`,
          target_type: 'machine',
          target_name: label,
          related_name: `${trimmed(r.machine_name) || '（名称なし）'}｜${text(r.project_name)}`,
        },
        raw,
        '工事の［持ち込み］→［持込機械］',
      );
    }
  }

  // 9. Submission requests still open.
  await requestAlerts(c, db);
  // 10. Received copies filed for a request.
  for (const r of await db.select<Row>(
    `SELECT a.id, a.file_name, a.expiry_date, c.company_name, p.project_name, pc.work_end_date, p.end_date FROM request_attachments a ` +
      `JOIN submission_requests s ON s.request_id = a.request_id JOIN projects p ON p.id = s.project_id ` +
      `JOIN project_companies pc ON pc.project_id = s.project_id AND pc.company_id = s.company_id ` +
      `LEFT JOIN companies c ON c.id = s.company_id ` +
      `WHERE ${ACTIVE_PROJECT} AND TRIM(COALESCE(a.expiry_date, '')) != '' ORDER BY a.id`,
  )) {
    copyAlert(
      c,
      { id: `copy-${String(r.id)}`, target_type: 'received_copy', target_name: `写し：${text(r.file_name)}`, related_name: requestRelated(r) },
      r.expiry_date,
      workEndOf(trimmed(r.work_end_date) || r.end_date),
      '工事の［提出］の受け取った写し（有効期限）',
    );
  }
  // 11. Request items with an expiry date.
  await itemAlerts(c, db);
  // 12. Copies received through the sibling product.
  const seenCopies = new Set<string>();
  for (const r of await db.select<Row>(
    `SELECT pc.id, pc.handoff_id, pc.item_id, pc.doc_type, pc.expiry_date, pc.company_id, pc.worker_id, c.company_name, w.last_name, w.first_name ` +
      `FROM pellumo_copies pc LEFT JOIN companies c ON c.id = pc.company_id LEFT JOIN workers w ON w.id = pc.worker_id ` +
      `WHERE TRIM(COALESCE(pc.expiry_date, '')) != '' AND (pc.worker_id IS NULL OR (w.id IS NOT NULL AND ${notRetired})) ORDER BY pc.id`,
  )) {
    const key = [r.handoff_id, r.item_id, r.doc_type, r.expiry_date, r.company_id, r.worker_id].map(text).join('\u0000');
    if (seenCopies.has(key)) continue;
    seenCopies.add(key);
    const related =
      r.worker_id === null || r.worker_id === undefined ? text(r.company_name) : `${text(r.last_name)} ${text(r.first_name)}｜${text(r.company_name)}`;
    copyAlert(
      c,
      { id: `pellumo-copy-${String(r.id)}`, target_type: 'received_copy', target_name: `写し：${text(r.doc_type)}`, related_name: related },
      r.expiry_date,
      null,
      '書類の写し（Pellumoから受領）',
    );
  }
  // 13. The own company's shared profile: its failure does not stop the rest.
  try {
    await profileAlerts(c, db);
  } catch (e) {
    console.error('自社情報の期限を読めませんでした', e);
  }

  for (const a of c.alerts) {
    if (!a.date_invalid && !ISO_DATE.test(a.expiry_date)) a.expiry_date = normalizeDate(a.expiry_date) || a.expiry_date;
  }
  // Array.prototype.sort is stable: equal alerts keep the order of the sources.
  return c.alerts.sort((a, b) => LEVEL_ORDER[a.alert_level] - LEVEL_ORDER[b.alert_level] || a.days_remaining - b.days_remaining);
}

function requestRelated(r: Row): string {
  return `${trimmed(r.company_name) || '（会社名なし）'}｜${text(r.project_name)}`;
}

interface LastCheck {
  issues: number;
  paperPending: number;
  items: { key: string; status: string; subject: string }[] | null;
}

/** The request's last check; anything unreadable counts as no issues and no papers pending. */
function readLastCheck(raw: unknown): LastCheck {
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(text(raw));
  } catch {
    parsed = null;
  }
  const o = typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  const items = Array.isArray(o.items)
    ? o.items
        .filter((i): i is Record<string, unknown> => typeof i === 'object' && i !== null)
        .map((i) => ({ key: text(i.key ?? i.item_key), status: text(i.status), subject: text(i.subject) }))
    : null;
  return {
    issues: Array.isArray(o.issues) ? o.issues.length : 0,
    paperPending: Array.isArray(o.paperPending) ? o.paperPending.length : 0,
    items: items && items.length > 0 ? items : null,
  };
}

async function requestAlerts(c: Collector, db: SqlHandle): Promise<void> {
  const rows = await db.select<Row>(
    `SELECT s.id, s.request_id, s.status, s.due_date, s.last_check_json, c.company_name, p.project_name, ` +
      `(SELECT COUNT(*) FROM request_reminders r WHERE r.request_id = s.request_id) AS reminder_count, ` +
      `(SELECT MAX(r.sent_on) FROM request_reminders r WHERE r.request_id = s.request_id) AS last_reminder ` +
      `FROM submission_requests s JOIN projects p ON p.id = s.project_id LEFT JOIN companies c ON c.id = s.company_id ` +
      `WHERE ${ACTIVE_PROJECT} AND ${IS_REQUEST} AND COALESCE(s.status, '') != 'complete' AND TRIM(COALESCE(s.due_date, '')) != '' AND ${STILL_ASSIGNED} ` +
      `ORDER BY s.id`,
  );
  for (const r of rows) {
    const who = { id: `request-${String(r.id)}`, target_type: 'submission' as const, related_name: requestRelated(r) };
    const d = readDate(c, r.due_date);
    if (d.kind === 'blank') continue;
    if (d.kind === 'invalid') {
      invalidAlert(c, { ...who, target_name: '提出依頼の期限' }, d.raw, '工事の［提出］（提出期限）');
      continue;
    }
    const incomplete = r.status === 'incomplete';
    let level = levelFor('submission', d.days);
    if (incomplete && level === 'green') level = 'yellow';
    const check = readLastCheck(r.last_check_json);
    const summary = [check.issues > 0 ? `足りない項目 ${check.issues}件` : '', check.paperPending > 0 ? `未受領の書類 ${check.paperPending}件` : '']
      .filter((x) => x !== '')
      .join('・');
    const reminders = Number(r.reminder_count) || 0;
    const suffix = reminders > 0 ? `・催促 ${reminders}回（最後 ${text(r.last_reminder)}）` : '';
    const target = incomplete ? `提出依頼（${summary || '不足あり'}${suffix}）` : `提出依頼（未返送${suffix}）`;
    let action: string;
    if (incomplete) action = d.days < 0 ? REQUEST_ACTIONS.incompleteOverdue : REQUEST_ACTIONS.incomplete;
    else if (d.days < 0) action = REQUEST_ACTIONS.overdue;
    else if (level === 'green') action = REQUEST_ACTIONS.waiting;
    else action = REQUEST_ACTIONS.soon;
    c.alerts.push({
      ...who,
      target_name: target,
      expiry_date: d.date,
      alert_level: level,
      days_remaining: d.days,
      action_required: action,
      date_invalid: false,
    });
  }
}

async function itemAlerts(c: Collector, db: SqlHandle): Promise<void> {
  const place = '工事の［提出］の明細（有効期限）';
  // Items of requests whose company is still assigned. The request's own
  // columns are read once per request, not once per item.
  const requests = new Map<string, { check: LastCheck; related: string; workEnd: string | null }>();
  for (const r of await db.select<Row>(
    `SELECT s.request_id, s.last_check_json, c.company_name, p.project_name, pc.work_end_date, p.end_date FROM submission_requests s ` +
      `JOIN projects p ON p.id = s.project_id JOIN project_companies pc ON pc.project_id = s.project_id AND pc.company_id = s.company_id ` +
      `LEFT JOIN companies c ON c.id = s.company_id WHERE ${ACTIVE_PROJECT}`,
  )) {
    requests.set(text(r.request_id), {
      check: readLastCheck(r.last_check_json),
      related: requestRelated(r),
      workEnd: workEndOf(trimmed(r.work_end_date) || r.end_date),
    });
  }
  const requestItems = await db.select<Row>(
    `SELECT i.id, i.request_id, i.item_key, i.label, i.expiry_date, i.subject FROM request_items i ` +
      `WHERE COALESCE(i.status, '') != 'waived' AND TRIM(COALESCE(i.expiry_date, '')) != '' ORDER BY i.id`,
  );
  // Items of other requests (inactive projects, companies no longer assigned, the prime's own) find no entry in the map.
  const checkItems = new Map<LastCheck, Map<string, { status: string; subject: string }>>();
  for (const r of requestItems) {
    const request = requests.get(text(r.request_id));
    if (!request) continue;
    const { check } = request;
    if (check.items) {
      let byKey = checkItems.get(check);
      if (!byKey) {
        byKey = new Map(check.items.map((i) => [i.key, i] as const));
        checkItems.set(check, byKey);
      }
      const current = byKey.get(text(r.item_key));
      if (!current || current.status === 'waived' || subjectChange(text(r.subject), current.subject) !== '') continue;
    }
    copyAlert(
      c,
      { id: `item-${String(r.id)}`, target_type: 'received_copy', target_name: `書類：${text(r.label)}`, related_name: request.related },
      r.expiry_date,
      request.workEnd,
      place,
    );
  }
  // The prime's own attachment items, while they still match its assignment.
  const primeItems = await db.select<Row>(
    `SELECT i.id, i.request_id, i.item_key, i.label, i.expiry_date, i.subject, p.id AS project_id, p.project_name, p.client_name, p.end_date ` +
      `FROM request_items i JOIN projects p ON p.id = CAST(substr(i.request_id, 7) AS INTEGER) ` +
      `WHERE i.request_id GLOB 'prime-[0-9]*' AND ${ACTIVE_PROJECT} AND COALESCE(i.status, '') != 'waived' AND TRIM(COALESCE(i.expiry_date, '')) != '' ORDER BY i.id`,
  );
  if (primeItems.length === 0) return;
  const primes = await db.select<Row>(`SELECT pc.* FROM project_companies pc WHERE pc.role = '元請' ORDER BY pc.id`);
  for (const r of primeItems) {
    if (text(r.request_id) !== primeRequestId(text(r.project_id))) continue;
    const prime = primes.find((p) => text(p.project_id) === text(r.project_id));
    if (!prime) continue;
    const current = primeAttachmentItems({ ledger: 'yes', clientName: text(r.client_name), prime: prime }).find((i) => i.key === text(r.item_key));
    if (!current || subjectChange(text(r.subject), current.subject) !== '') continue;
    copyAlert(
      c,
      {
        id: `item-${String(r.id)}`,
        target_type: 'received_copy',
        target_name: `書類：${text(r.label)}`,
        related_name: `元請（自社）｜${text(r.project_name)}`,
      },
      r.expiry_date,
      workEndOf(trimmed(prime.work_end_date) || r.end_date),
      place,
    );
  }
}
