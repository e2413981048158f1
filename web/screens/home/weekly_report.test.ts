import { expect, test } from 'vitest';
import type { AlertRecord } from '../../rules/alerts';
import type { ProjectRecord } from '../../data/records';
import { weeklyReportRows } from './weekly_report';

const alert = (id: string, level: AlertRecord['alert_level'], invalid = false): AlertRecord => ({
  id,
  target_type: 'license',
  target_name: `対象${id}`,
  related_name: `会社${id}`,
  expiry_date: invalid ? '令和x年' : '2026-12-20',
  alert_level: level,
  days_remaining: 3,
  action_required: '更新',
  date_invalid: invalid,
});

test('red keeps the invalid-date flag, yellow does not; green is left out; only active projects, blanks as empty text', () => {
  const projects = [
    { project_name: '進行中A', client_name: null, start_date: '2026-01-01', end_date: undefined, status: 'active' },
    { project_name: '完了B', client_name: '発注者', start_date: '', end_date: '', status: 'completed' },
  ] as unknown as ProjectRecord[];
  const rows = weeklyReportRows([alert('1', 'red', true), alert('2', 'yellow'), alert('3', 'green')], projects);
  expect(rows.red).toEqual([
    { related_name: '会社1', target_name: '対象1', days_remaining: 3, expiry_date: '令和x年', action_required: '更新', date_invalid: true },
  ]);
  expect(rows.yellow).toEqual([{ related_name: '会社2', target_name: '対象2', days_remaining: 3, expiry_date: '2026-12-20', action_required: '更新' }]);
  expect(rows.projects).toEqual([{ project_name: '進行中A', client_name: '', start_date: '2026-01-01', end_date: '', status: 'active' }]);
});
