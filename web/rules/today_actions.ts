// Today's actions: which alerts the home page lists first, and where each
// row's button leads.
import type { AlertRecord } from './alerts';

/** The pages an alert row can open; a subset of the application's page ids. */
export type AlertPage = 'own-profile' | 'workers' | 'companies' | 'projects' | 'calendar';

export interface AlertDestination {
  page: AlertPage;
  label: string;
}

function group(alert: AlertRecord): number {
  if (alert.alert_level === 'red') return 0;
  return alert.target_type === 'submission' ? 2 : 1;
}

/**
 * Red first, then the other yellow alerts, then the yellow submission alerts
 * (the pending-request notices among them); within a group the fewest days
 * first, and otherwise the order of the input. Green alerts are left out.
 */
export function todayActions<T extends AlertRecord>(alerts: readonly T[]): T[] {
  return alerts
    .map((alert, index) => ({ alert, index }))
    .filter(({ alert }) => alert.alert_level !== 'green')
    .sort((a, b) => group(a.alert) - group(b.alert) || a.alert.days_remaining - b.alert.days_remaining || a.index - b.index)
    .map(({ alert }) => alert);
}

/** The first matching rule decides. */
export function alertDestination(alert: Pick<AlertRecord, 'id' | 'target_type' | 'related_name'>): AlertDestination {
  if (alert.id.startsWith('profile-')) return { page: 'own-profile', label: '自社情報を確認' };
  if (alert.id.startsWith('pellumo-copy-')) {
    return alert.related_name.includes('｜') ? { page: 'workers', label: '作業員の写しを確認' } : { page: 'companies', label: '会社の写しを確認' };
  }
  switch (alert.target_type as string) {
    case 'qualification':
    case 'health_check':
    case 'ccus_card':
      return { page: 'workers', label: '作業員を確認' };
    case 'license':
    case 'insurance':
    case 'keizai_shinsa':
      return { page: 'companies', label: '会社を確認' };
    case 'submission':
    case 'received_copy':
      return { page: 'projects', label: '工事の提出を確認' };
    case 'vehicle':
    case 'machine':
      return { page: 'projects', label: '工事の持ち込みを確認' };
    default:
      return { page: 'calendar', label: '期限カレンダーを確認' };
  }
}
