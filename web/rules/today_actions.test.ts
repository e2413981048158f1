import { describe, expect, test } from 'vitest';
import type { AlertRecord } from './alerts';
import { alertDestination, todayActions } from './today_actions';

function alert(id: string, level: AlertRecord['alert_level'], days: number, type: AlertRecord['target_type'] = 'qualification', related = ''): AlertRecord {
  return {
    id,
    target_type: type,
    target_name: id,
    related_name: related,
    expiry_date: '2026-01-01',
    alert_level: level,
    days_remaining: days,
    action_required: '',
    date_invalid: false,
  };
}

describe('todayActions', () => {
  test.each([
    {
      name: 'red by days, then yellow',
      input: [alert('y1', 'yellow', 1), alert('r5', 'red', 5), alert('r-2', 'red', -2)],
      expected: ['r-2', 'r5', 'y1'],
    },
    {
      name: 'yellow submission after any other yellow, whatever the days',
      input: [alert('sub1', 'yellow', 1, 'submission'), alert('q20', 'yellow', 20)],
      expected: ['q20', 'sub1'],
    },
    {
      name: 'a red submission stays with the reds',
      input: [alert('q1', 'yellow', 1), alert('sub-red', 'red', 2, 'submission')],
      expected: ['sub-red', 'q1'],
    },
    {
      name: 'green is dropped',
      input: [alert('g', 'green', 400), alert('y', 'yellow', 50)],
      expected: ['y'],
    },
    {
      name: 'equal group and days keep input order (alerts before the notices)',
      input: [alert('a', 'yellow', 0, 'submission'), alert('request-9', 'yellow', 0, 'submission'), alert('b', 'red', 3), alert('c', 'red', 3)],
      expected: ['b', 'c', 'a', 'request-9'],
    },
    { name: 'nothing in, nothing out', input: [], expected: [] },
  ])('$name', ({ input, expected }) => {
    expect(todayActions(input).map((a) => a.id)).toEqual(expected);
  });

  test('does not reorder its input', () => {
    const input = [alert('y', 'yellow', 1), alert('r', 'red', 1)];
    todayActions(input);
    expect(input.map((a) => a.id)).toEqual(['y', 'r']);
  });
});

describe('alertDestination', () => {
  test.each([
    ['profile-license', 'license', '', 'own-profile', '自社情報を確認'],
    ['pellumo-copy-3', 'received_copy', '見本 太郎｜会社A', 'workers', '作業員の写しを確認'],
    ['pellumo-copy-4', 'received_copy', '会社A', 'companies', '会社の写しを確認'],
    ['qual-1', 'qualification', '', 'workers', '作業員を確認'],
    ['health-1', 'health_check', '', 'workers', '作業員を確認'],
    ['ccus-1', 'ccus_card', '', 'workers', '作業員を確認'],
    ['license-1', 'license', '', 'companies', '会社を確認'],
    ['extra-ins-1', 'insurance', '', 'companies', '会社を確認'],
    ['keizai-1', 'keizai_shinsa', '', 'companies', '会社を確認'],
    ['request-1', 'submission', '', 'projects', '工事の提出を確認'],
    ['vehicle-1-車検', 'vehicle', '', 'projects', '工事の持ち込みを確認'],
    ['machine-1-保険', 'machine', '', 'projects', '工事の持ち込みを確認'],
    ['copy-1', 'received_copy', '', 'projects', '工事の提出を確認'],
    ['item-1', 'received_copy', '', 'projects', '工事の提出を確認'],
    ['other-1', 'unknown', '', 'calendar', '期限カレンダーを確認'],
    // The id prefix wins over the type.
    ['profile-x', 'submission', '', 'own-profile', '自社情報を確認'],
    ['pellumo-copy-5', 'qualification', 'A｜B', 'workers', '作業員の写しを確認'],
  ])('%s (%s, %s) → %s', (id, type, related, page, label) => {
    expect(alertDestination({ id, target_type: type as AlertRecord['target_type'], related_name: related })).toEqual({ page, label });
  });
});
