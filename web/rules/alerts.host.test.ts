// Expiry alerts read from a database of their own on a real test host.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { getDb } from '../data/connection';
import { useHost } from '../data/testing/hosts';
import { collectAlerts, daysLeftLabel, effectiveAlertLevel, loadedProfileExpiryItems, setProfileExpirySource, type AlertRecord } from './alerts';

let host: TestHost;

async function insert(table: string, values: Record<string, string | number | null>): Promise<number> {
  const db = await getDb();
  if (table === 'companies') values = { representative: '代表', ...values };
  if (table === 'workers') values = { birth_date: '1980-01-01', ...values };
  const keys = Object.keys(values);
  const r = await db.execute(`INSERT INTO ${table} (${keys.join(', ')}) VALUES (${keys.map((_, i) => `$${i + 1}`).join(', ')})`, Object.values(values));
  return Number(r.lastInsertId);
}

const ids: Record<string, number> = {};

beforeAll(async () => {
  host = await startTestHost();
  useHost(host);
  const company = await insert('companies', { company_name: '山田工業' });
  const worker = await insert('workers', { company_id: company, last_name: '山田', first_name: '太郎' });
  for (const date of ['2025-06-14', '2025-06-15', '2025-07-15', '2025-07-16', '2025-09-13', '2025-09-14', '令和7年7月16日', '2025-02-30', ' ']) {
    ids[`qual ${date}`] = await insert('qualifications', { worker_id: worker, qualification_name: `玉掛け ${date}`, expiry_date: date });
  }
  for (const [name, date] of [
    ['健診 一', '2024-06-29'],
    ['健診 二', '2024-02-29'],
  ]) {
    ids[`health ${date}`] = await insert('workers', { company_id: company, last_name: name, first_name: '', health_check_date: date });
  }
  await insert('workers', { company_id: company, last_name: '退職', first_name: '者', health_check_date: '2024-06-29', retired_at: '2025-01-01' });
  ids.fiscal3 = await insert('companies', { company_name: '三月決算', fiscal_month: '3' });
  await insert('companies', { company_name: '十三月', fiscal_month: '13' });

  const project = await insert('projects', { project_name: '東工事', end_date: '2025-09-13' });
  const other = await insert('projects', { project_name: '西工事' });
  const done = await insert('projects', { project_name: '完了工事', status: 'completed' });
  const request = async (name: string, due: string, extra: Record<string, string> = {}) => {
    const c = await insert('companies', { company_name: name });
    await insert('project_companies', { project_id: project, company_id: c, role: '1次' });
    return await insert('submission_requests', { request_id: `req-${name}`, project_id: project, company_id: c, due_date: due, request_json: '{}', ...extra });
  };
  ids.req3 = await request('三日', '2025-06-18');
  ids.req4 = await request('四日', '2025-06-19');
  ids.req8 = await request('八日', '2025-06-23');
  ids.reqIncomplete = await request('不足', '2025-07-05', { status: 'incomplete', last_check_json: '{"issues":[1,2],"paperPending":[' });
  ids.receipt = await request('受領', '2025-06-16', { record_kind: 'receipt' });
  ids.reqBad = await request('不正', '2025-02-30');

  const copyCompany = async (name: string, workEnd: string) => {
    const c = await insert('companies', { company_name: name });
    await insert('project_companies', { project_id: project, company_id: c, role: '1次', work_end_date: workEnd });
    await insert('submission_requests', { request_id: `req-${name}`, project_id: project, company_id: c, status: 'complete', request_json: '{}' });
    return `req-${name}`;
  };
  ids.copyMid = await insert('request_attachments', {
    request_id: await copyCompany('写し甲', '2025-09-13'),
    doc_key: 'x',
    file_name: '証券甲.pdf',
    expiry_date: '2025-07-30',
  });
  ids.copyLate = await insert('request_attachments', {
    request_id: await copyCompany('写し乙', '2025-10-13'),
    doc_key: 'x',
    file_name: '証券乙.pdf',
    expiry_date: '2025-09-23',
  });
  ids.copyGreen = await insert('request_attachments', {
    request_id: await copyCompany('写し丙', '2025-08-04'),
    doc_key: 'x',
    file_name: '証券丙.pdf',
    expiry_date: '2025-09-23',
  });

  // Request items: only those still part of the latest check, and the prime's own while they match its assignment.
  const south = await insert('projects', { project_name: '南工事' });
  const prime = await insert('companies', { company_name: '元請建設' });
  await insert('project_companies', { project_id: south, company_id: prime, role: '元請', manager_engineer: '監理', manager_engineer_qual: '1級' });
  const sub = await insert('companies', { company_name: '明細' });
  await insert('project_companies', { project_id: south, company_id: sub, role: '1次' });
  const check = {
    items: [
      { key: 'ins:extra', status: 'received', subject: 'A社\u001f1\u001f2025-07-01' },
      { key: 'doc:license_copy', status: 'received', subject: 'new' },
      { key: 'ins:liability', status: 'waived', subject: '' },
    ],
  };
  await insert('submission_requests', {
    request_id: 'req-items',
    project_id: south,
    company_id: sub,
    status: 'complete',
    request_json: '{}',
    last_check_json: JSON.stringify(check),
  });
  const item = (requestId: string, key: string, subject: string, expiry = '2025-07-01') =>
    insert('request_items', { request_id: requestId, item_key: key, label: key, status: 'received', expiry_date: expiry, subject });
  ids.itemKept = await item('req-items', 'ins:extra', 'A社\u001f1\u001f2025-07-01');
  ids.itemChanged = await item('req-items', 'doc:license_copy', 'old');
  ids.itemWaived = await item('req-items', 'ins:liability', '');
  ids.itemGone = await item('req-items', 'veh:x:inspection', '');
  ids.primeKept = await item(`prime-${south}`, 'prime:engineer', '監理\u001f監理技術者\u001f1級', '2025-08-01');
  ids.primeGone = await item(`prime-${south}`, 'prime:assistant', '補佐');

  for (const p of [project, other, done]) {
    await insert('project_vehicles', { project_id: p, vehicle_name: 'バン', plate_number: '品川 400 あ 12-34', inspection_expiry: '2025-07-01' });
  }
});

afterAll(async () => {
  await host?.stop();
});

function find(alerts: AlertRecord[], id: string): AlertRecord | undefined {
  return alerts.find((a) => a.id === id);
}

describe('collectAlerts on 2025-06-15', () => {
  let alerts: AlertRecord[];
  beforeAll(async () => {
    alerts = await collectAlerts({ today: '2025-06-15' });
  });

  test.each([
    ['2025-06-14', 'red', '1日超過', '資格期限切れ！講習申込を即座に行ってください'],
    ['2025-06-15', 'red', '本日まで', '資格の有効期限は本日までです。更新状況を至急確認してください'],
    ['2025-07-15', 'red', '残り30日', '資格の有効期限が迫っています！講習申込を至急行ってください'],
    ['2025-07-16', 'yellow', '残り31日', '資格更新の講習申込を開始してください（受講まで1〜2ヶ月）'],
    ['2025-09-13', 'yellow', '残り90日', '資格更新の講習申込を開始してください（受講まで1〜2ヶ月）'],
    ['2025-09-14', 'green', '残り91日', '期限に余裕があります。計画的に対応してください'],
  ])('qualification %s → %s, %s', (date, level, label, action) => {
    const a = find(alerts, `qual-${ids[`qual ${date}`]}`)!;
    expect(a).toMatchObject({ target_type: 'qualification', related_name: '山田太郎', alert_level: level, action_required: action, expiry_date: date });
    expect(daysLeftLabel(a)).toBe(label);
  });

  test('an era date is read and normalised; an impossible one is a red invalid-date alert; blank gives none', () => {
    expect(find(alerts, `qual-${ids['qual 令和7年7月16日']}`)).toMatchObject({ alert_level: 'yellow', expiry_date: '2025-07-16' });
    const bad = find(alerts, `qual-${ids['qual 2025-02-30']}`)!;
    expect(bad).toMatchObject({ alert_level: 'red', days_remaining: 0, date_invalid: true, expiry_date: '2025-02-30' });
    expect(bad.action_required).toBe('「2025-02-30」を日付として読めません。作業員の資格（有効期限）で日付を入れ直してください');
    expect(daysLeftLabel(bad)).toBe('日付を確認');
    expect(find(alerts, `qual-${ids['qual  ']}`)).toBeUndefined();
  });

  test('health checks are due a year later less a day; retired workers give none', () => {
    expect(find(alerts, `health-${ids['health 2024-06-29']}`)).toMatchObject({ expiry_date: '2025-06-28', alert_level: 'red', days_remaining: 13 });
    const leap = find(alerts, `health-${ids['health 2024-02-29']}`)!;
    expect(leap).toMatchObject({ expiry_date: '2025-02-28', alert_level: 'red' });
    expect(leap.action_required).toBe('健康診断の期限超過！受診予約を至急行ってください');
    expect(alerts.filter((a) => a.target_type === 'health_check')).toHaveLength(2);
  });

  test('requests: due +3 red, +4 yellow, +8 green; incomplete +20 yellow; receipts none; unreadable due red', () => {
    expect([ids.req3, ids.req4, ids.req8].map((id) => find(alerts, `request-${id}`)!.alert_level)).toEqual(['red', 'yellow', 'green']);
    expect(find(alerts, `request-${ids.req8}`)!.action_required).toBe('返送を待っています');
    const incomplete = find(alerts, `request-${ids.reqIncomplete}`)!;
    // A corrupt last check counts as no issues.
    expect(incomplete).toMatchObject({ alert_level: 'yellow', days_remaining: 20, target_name: '提出依頼（不足あり）' });
    expect(find(alerts, `request-${ids.receipt}`)).toBeUndefined();
    expect(find(alerts, `request-${ids.reqBad}`)).toMatchObject({ target_name: '提出依頼の期限', date_invalid: true, related_name: '不正｜東工事' });
  });

  test('received copies against the end of the work', () => {
    const mid = find(alerts, `copy-${ids.copyMid}`)!;
    expect(mid).toMatchObject({ alert_level: 'yellow', days_remaining: 45, target_name: '写し：証券甲.pdf' });
    expect(mid.action_required).toBe('工期の途中（終了 2025-09-13）で満了します。更新したら写しを出し直してもらってください');
    expect(find(alerts, `copy-${ids.copyLate}`)).toMatchObject({ alert_level: 'yellow' });
    expect(find(alerts, `copy-${ids.copyGreen}`)).toMatchObject({ alert_level: 'green', action_required: '期限に余裕があります' });
  });

  test('request items: kept only while part of the latest check; the prime items while they match', () => {
    expect(find(alerts, `item-${ids.itemKept}`)).toMatchObject({ target_name: '書類：ins:extra', related_name: '明細｜南工事', target_type: 'received_copy' });
    for (const id of [ids.itemChanged, ids.itemWaived, ids.itemGone, ids.primeGone]) expect(find(alerts, `item-${id}`)).toBeUndefined();
    expect(find(alerts, `item-${ids.primeKept}`)).toMatchObject({ related_name: '元請（自社）｜南工事', days_remaining: 47 });
  });

  test('the same vehicle in two active projects gives one alert; fiscal month 3 gives 44 days; month 13 none', () => {
    expect(alerts.filter((a) => a.target_type === 'vehicle')).toHaveLength(1);
    const keizai = alerts.filter((a) => a.target_type === 'keizai_shinsa');
    expect(keizai).toHaveLength(1);
    expect(keizai[0]).toMatchObject({ id: `keizai-${ids.fiscal3}`, days_remaining: 44, alert_level: 'yellow', expiry_date: '2025-07-29' });
  });

  test('sorted by level, then days left, stably', () => {
    const order = alerts.map((a) => [{ red: 0, yellow: 1, green: 2 }[a.alert_level], a.days_remaining]);
    const sorted = [...order].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    expect(order).toEqual(sorted);
  });
});

test.each([
  ['2025-07-29', 0, 'red'],
  ['2025-07-30', null, null],
])('fiscal month 3 on %s', async (today, days, level) => {
  const keizai = (await collectAlerts({ today })).filter((a) => a.target_type === 'keizai_shinsa');
  if (days === null) expect(keizai).toEqual([]);
  else expect(keizai[0]).toMatchObject({ days_remaining: days, alert_level: level });
});

test('effectiveAlertLevel: red once the day has come', () => {
  expect(effectiveAlertLevel({ days_remaining: 0, alert_level: 'yellow' })).toBe('red');
  expect(effectiveAlertLevel({ days_remaining: 5, alert_level: 'green' })).toBe('green');
});

test('the shared profile: its items join the list, a mirrored duplicate is skipped, and its failure does not stop the rest', async () => {
  const own = await insert('companies', { company_name: '自社建設', is_own_company: 1, license_expiry: '2025-12-01' });
  try {
    setProfileExpirySource(async () => ({
      profileName: '共通名',
      items: [
        { kind: 'license', name: '建設業許可', id: 'profile-license', date: '2025-12-01', mirrored: true },
        { kind: 'insurance', name: '労災上乗せ保険', id: 'profile-ins', date: '2025-08-01' },
      ],
    }));
    const alerts = await collectAlerts({ today: '2025-06-15' });
    expect(find(alerts, `license-${own}`)).toBeDefined();
    expect(find(alerts, 'profile-license')).toBeUndefined();
    expect(find(alerts, 'profile-ins')).toMatchObject({ related_name: '共通名（自社情報・共通）', alert_level: 'yellow', days_remaining: 47 });
    setProfileExpirySource(async () => {
      throw new Error('共有フォルダを読めません');
    });
    const rest = await collectAlerts({ today: '2025-06-15' });
    expect(find(rest, `license-${own}`)).toBeDefined();
  } finally {
    setProfileExpirySource(loadedProfileExpiryItems);
    const db = await getDb();
    await db.execute('DELETE FROM companies WHERE id = $1', [own]);
  }
});
